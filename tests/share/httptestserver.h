#pragma once

// The stand-in for the upload services: a small HTTP server on 127.0.0.1 (httpserver.py, run
// by Debian's Python) that records every request it receives and answers from a table of
// routes. Helpers point the studio's service settings at it and catch what the dialogs open in
// the browser.

#include "share/servicesettings.h"

#include "pythonserver.h"
#include "testutils.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

class HttpTestServer
{
public:
    // Plain HTTP, or HTTPS with the certificate pair `certificate` + ".pem" / ".key".
    explicit HttpTestServer(const QString &certificate = {})
        : tls(!certificate.isEmpty())
    {
        QStringList arguments{QStringLiteral(HTTP_SERVER_SCRIPT), folder.path()};
        if (tls)
            arguments << certificate + QStringLiteral(".pem") << certificate + QStringLiteral(".key");
        serverPort = startPythonServer(process, arguments).toInt();
    }
    ~HttpTestServer()
    {
        process.kill();
        process.waitForFinished();
    }
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    bool isRunning() const { return serverPort > 0; }
    QUrl address() const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(tls ? "https" : "http").arg(serverPort));
    }

    // Answers `method` `path` (no query) with `status` and `body`, after `delaySeconds`.
    void route(const QString &method, const QString &path, int status, const QByteArray &body,
               double delaySeconds = 0)
    {
        QJsonObject reply{{"status", status}, {"body", QString::fromUtf8(body)}, {"delay", delaySeconds}};
        QJsonObject routes = config.value("routes").toObject();
        routes.insert(method + QLatin1Char(' ') + path, reply);
        config.insert("routes", routes);
        save();
    }
    // As route(), with the reply's Content-Type and further header lines (a Location, say).
    void routeWith(const QString &method, const QString &path, int status, const QByteArray &body,
                   const QString &contentType, const QJsonObject &headers = {})
    {
        route(method, path, status, body);
        QJsonObject routes = config.value("routes").toObject();
        QJsonObject reply = routes.value(method + QLatin1Char(' ') + path).toObject();
        reply.insert("contentType", contentType);
        reply.insert("headers", headers);
        routes.insert(method + QLatin1Char(' ') + path, reply);
        config.insert("routes", routes);
        save();
    }
    // Reads `method` `path` whole and then closes the connection without a word.
    void dropConnection(const QString &method, const QString &path)
    {
        route(method, path, 200, {});
        QJsonObject routes = config.value("routes").toObject();
        QJsonObject reply = routes.value(method + QLatin1Char(' ') + path).toObject();
        reply.insert("drop", true);
        routes.insert(method + QLatin1Char(' ') + path, reply);
        config.insert("routes", routes);
        save();
    }
    // Verifies OAuth signatures with this consumer pair and these token secrets (keyed by the
    // decoded token).
    void expectOAuth(const QString &consumerKey, const QString &consumerSecret,
                     const QJsonObject &tokenSecrets)
    {
        config.insert("oauth", QJsonObject{{"consumerKey", consumerKey},
                                           {"consumerSecret", consumerSecret},
                                           {"tokens", tokenSecrets}});
        save();
    }

    int requestCount() const
    {
        return int(QDir(folder.path())
                       .entryList({QStringLiteral("*.json")})
                       .filter(QRegularExpression(QStringLiteral("^\\d+\\.json$")))
                       .size());
    }
    // The `number`th request (from 1) once it is there; an empty object when none came within
    // `timeoutMs`.
    QJsonObject request(int number, int timeoutMs = 30000) const
    {
        const QString path = folder.filePath(QString::number(number) + QStringLiteral(".json"));
        const QDeadlineTimer deadline(timeoutMs);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QTest::qWait(20);
        return QJsonDocument::fromJson(readAll(path)).object();
    }

private:
    void save()
    {
        writeFile(folder.filePath(QStringLiteral("replies.json")), QJsonDocument(config).toJson());
    }

    QTemporaryDir folder;
    QProcess process;
    QJsonObject config;
    int serverPort = 0;
    bool tls = false;
};

// The parts of a recorded request.
inline QByteArray requestBody(const QJsonObject &request)
{
    return QByteArray::fromBase64(request.value("body").toString().toLatin1());
}

inline QList<QPair<QByteArray, QByteArray>> requestHeaders(const QJsonObject &request)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QJsonValue &header : request.value("headers").toArray())
        headers.append(
            {header.toArray().at(0).toString().toUtf8(), header.toArray().at(1).toString().toUtf8()});
    return headers;
}

inline QByteArray requestHeader(const QJsonObject &request, const QByteArray &name)
{
    for (const auto &[key, value] : requestHeaders(request)) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The decoded query items of a recorded request, by name.
inline QMap<QString, QString> requestQuery(const QJsonObject &request)
{
    QMap<QString, QString> items;
    for (const QJsonValue &item : request.value("query").toArray())
        items.insert(item.toArray().at(0).toString(), item.toArray().at(1).toString());
    return items;
}

// The parts of a recorded multipart body: each part's header lines and content.
struct RecordedPart
{
    QStringList headers;
    QByteArray content;
};

inline QList<RecordedPart> multipartParts(const QJsonObject &request)
{
    QList<RecordedPart> parts;
    for (const QJsonValue &part : request.value("multipart").toObject().value("parts").toArray()) {
        QStringList headers;
        for (const QJsonValue &header : part.toObject().value("headers").toArray())
            headers << header.toString();
        parts.append(
            {headers, QByteArray::fromBase64(part.toObject().value("content").toString().toLatin1())});
    }
    return parts;
}

// Stores `value` as the service setting `key`.
inline void setServiceSetting(const char *key, const QString &value)
{
    QSettings settings(serviceSettingsOrganisation(), serviceSettingsApplication());
    settings.beginGroup(serviceSettingsGroup());
    settings.setValue(QLatin1String(key), value);
    settings.sync();
}

// A port on 127.0.0.1 where nothing listens.
inline QUrl closedAddress()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
}

// Catches what the dialogs open in the system browser while it lives.
class BrowserRecorder : public QObject
{
    Q_OBJECT

public:
    BrowserRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~BrowserRecorder() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};
