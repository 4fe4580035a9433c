#pragma once

// A real SMTP server for the mail tests (Debian's aiosmtpd, started from smtpserver.py), which
// serves the certificates of testcertificate.h.

#include "pythonserver.h"
#include "testcertificate.h"
#include "testutils.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QtTest>

class SmtpTestServer
{
public:
    enum Mode { Plain, StartTls, ImplicitTls };

    // Starts a server that takes `login` and `password` with AUTH LOGIN; `certificate` names
    // the .pem/.key pair in the folder of the certificates (TLS modes only).
    SmtpTestServer(Mode mode, const QString &login, const QString &password, const QString &certificate = {})
    {
        static const char *const modes[] = {"plain", "starttls", "tls"};
        QStringList arguments{QStringLiteral(SMTP_SERVER_SCRIPT), QLatin1String(modes[mode]), mail.path(),
                              login, password};
        if (!certificate.isEmpty())
            arguments << certificate + QStringLiteral(".pem") << certificate + QStringLiteral(".key");
        serverPort = QString::fromLatin1(startPythonServer(process, arguments));
    }
    ~SmtpTestServer()
    {
        process.kill();
        process.waitForFinished();
    }
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    // Empty when the server did not start.
    QString port() const { return serverPort; }

    // The `number`th message the server accepted (from 1), as the server's email parser read
    // it, once it is there; an empty object when none came within `timeoutMs`.
    QJsonObject message(int number, int timeoutMs = 30000) const
    {
        const QString path = mail.filePath(QString::number(number) + QStringLiteral(".json"));
        const QDeadlineTimer deadline(timeoutMs);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QTest::qWait(50);
        return QJsonDocument::fromJson(readAll(path)).object();
    }
    // The raw message as the server received it.
    QByteArray rawMessage(int number) const
    {
        return readAll(mail.filePath(QString::number(number) + QStringLiteral(".eml")));
    }
    int messageCount() const { return int(QDir(mail.path()).entryList({QStringLiteral("*.json")}).size()); }

private:
    QTemporaryDir mail;
    QProcess process;
    QString serverPort;
};
