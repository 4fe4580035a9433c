// Letters delivered to a real SMTP server on this computer, and read back with a real MIME
// parser.

#include "share/letter.h"

#include "smtptestserver.h"
#include "testutils.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The one account every SmtpTestServer in this file accepts. The password holds a non-ASCII letter
// and a space, so a login can only succeed if both reach the server unchanged.
const QString login = QStringLiteral("me@example.test");
const QString password = QStringLiteral("pässword 1");

// The test account on the server at `port`.
SmtpAuthData account(const QString &port, bool useSsl, bool startTls = true)
{
    // startTls defaults to true, so callers that leave it out ask for the upgrade. Only the "no
    // encryption, chosen" row of delivers passes false. Login and mail address are both the test
    // login, which delivers compares with the server's recorded login and MAIL FROM.
    SmtpAuthData data;
    data.startTls = startTls;
    data.mailAddress = login;
    data.login = login;
    data.displayName = QStringLiteral("Zoë Sender");
    data.password = password;
    data.port = port;
    data.useSsl = useSsl;
    return data;
}

// The [name, address] shape of each entry in the server's parsed From, Reply-To and To lists. An
// empty name stands for an address written without one, as bob's is in delivers.
QJsonArray pair(const QString &name, const QString &address)
{
    return QJsonArray{name, address};
}

} // namespace

// Each slot starts its own SmtpTestServer on a free port and a Letter that connects to 127.0.0.1.
// It waits for Letter::finished, then checks the single sendingProcessState report and what the
// server recorded. initTestCase must run first: it creates the certificates and the attachment
// that the other slots take from folder.
class TestLetterServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void delivers_data();
    void delivers();
    void untrustedCertificateEndsTheConnection_data();
    void untrustedCertificateEndsTheConnection();
    void noPasswordWithoutTls();
    void hostileReceiversReachNobody_data();
    void hostileReceiversReachNobody();
    void attachmentNamesStayInTheirParameter_data();
    void attachmentNamesStayInTheirParameter();

private:
    // Holds the certificates "trusted" and "stranger" and clip.mp4 for the whole run;
    // QTemporaryDir removes it with the test object.
    QTemporaryDir folder;
    QString clip;
    // The attachment's exact bytes, kept so the server's reported size and SHA-256 can be compared
    // with them.
    QByteArray clipBytes;
};

void TestLetterServer::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/python3")),
             "python3-aiosmtpd is needed (scripts/setup --tests)");
    // Only "trusted" is handed to trustCertificate. "stranger" serves the slots that expect the
    // Letter to refuse the server's certificate.
    QVERIFY(makeCertificate(folder.path(), QStringLiteral("trusted")));
    QVERIFY(makeCertificate(folder.path(), QStringLiteral("stranger")));
    trustCertificate(folder.filePath(QStringLiteral("trusted.pem")));

    // Every byte value, and the line a dot-unstuffing bug would eat, in a file that is not
    // a whole number of base64 lines.
    for (int i = 0; i < 70000; ++i)
        clipBytes += char((i * 7919) & 0xff);
    // A lone dot on its own line ends an SMTP DATA section, so without dot-stuffing the QUIT
    // behind it would reach the server as a command. The file is 70000 + 11 = 70011 bytes, which
    // is not a multiple of the 57 bytes each 76-character base64 line carries, so the encoded
    // attachment ends on a short line.
    clipBytes += "\r\n.\r\nQUIT\r\n";
    // The .mp4 name is what the server's parser must report back as the attachment's filename.
    clip = folder.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(writeFile(clip, clipBytes));
}

void TestLetterServer::delivers_data()
{
    // The server mode is stored as an int and turned back into SmtpTestServer::Mode when the slot
    // starts the server.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("useSsl");
    QTest::addColumn<bool>("startTls");

    // Each row pairs a server mode with the Letter's flags. STARTTLS upgrades a plain connection.
    // Plain with startTls false sends unencrypted because the account asks for it. ImplicitTls
    // speaks TLS from the first byte, so useSsl is true.
    QTest::newRow("STARTTLS") << int(SmtpTestServer::StartTls) << false << true;
    QTest::newRow("no encryption, chosen") << int(SmtpTestServer::Plain) << false << false;
    QTest::newRow("TLS from the first byte") << int(SmtpTestServer::ImplicitTls) << true << true;
}

void TestLetterServer::delivers()
{
    QFETCH(int, mode);
    QFETCH(bool, useSsl);
    QFETCH(bool, startTls);

    // The Plain server gets an empty certificate path; the TLS modes present the trusted
    // certificate.
    SmtpTestServer server(SmtpTestServer::Mode(mode), login, password,
                          mode == SmtpTestServer::Plain ? QString()
                                                        : folder.filePath(QStringLiteral("trusted")));
    // An empty port means the server did not start, and nothing after this could pass.
    QVERIFY(!server.port().isEmpty());

    Letter letter(account(server.port(), useSsl, startTls));
    // Both spies are attached before send(), so no early signal is missed.
    QSignalSpy reports(&letter, &Letter::sendingProcessState);
    QSignalSpy finished(&letter, &Letter::finished);
    letter.set_mailDomain(QStringLiteral("example.test"));
    letter.set_plainSmtpHost(true);
    // The TCP connection goes to the local test server.
    letter.setConnectAddress(QStringLiteral("127.0.0.1"));
    // One receiver with a display name and one bare address; both must appear in RCPT TO and in
    // the parsed To list.
    letter.set_receivers(QStringLiteral("Ann Lee <ann@example.test>, bob@example.test"));
    // The blind copy must get an RCPT TO but must appear in no header and nowhere in the raw
    // message.
    letter.set_blindCopyReceivers(QStringLiteral("\"Hidden\" <hidden@example.test>"));
    letter.set_encoding(QStringLiteral("utf-8"));
    // Cyrillic letters and a check mark cannot go into a header as they are; the server's parser
    // must decode them back to this exact subject.
    letter.set_subject(QStringLiteral("Видео: my clip ✓"));
    letter.set_attachments({clip});
    // The lone dot, the leading dots and the QUIT line test dot-stuffing in the body. The literal
    // %1 would be replaced by any QString::arg applied to the text, so it must arrive unchanged.
    const QString text = QStringLiteral("Hello,\n.\n..two dots\nQUIT\nÜber 100%1");
    letter.set_text(text);
    letter.send();

    // 30 s covers the TLS handshake and the roughly 70 KB attachment on a slow machine.
    QVERIFY(finished.wait(30000));
    // Exactly one report. On success its second argument is 3; the failure slots expect 1.
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.at(0).at(0).toString(), QStringLiteral("Mail successfully sent"));
    QCOMPARE(reports.at(0).at(1).toInt(), 3);

    // The server's record of the first message it received, as parsed JSON.
    const QJsonObject message = server.message(1);
    QVERIFY(!message.isEmpty());
    QCOMPARE(message.value("login").toString(), login);
    // A plain connection is upgraded whenever the server offers TLS.
    QCOMPARE(message.value("tls").toBool(), mode != SmtpTestServer::Plain);
    QCOMPARE(message.value("mailFrom").toString(), login);
    QCOMPARE(message.value("rcptTos").toArray(),
             (QJsonArray{"ann@example.test", "bob@example.test", "hidden@example.test"}));
    // The declared SIZE is two bytes more than messageContent(). For example, 1000 bytes of
    // content give SIZE=1002.
    QCOMPARE(message.value("mailOptions").toArray(),
             QJsonArray{QStringLiteral("SIZE=%1").arg(letter.messageContent().size() + 2)});

    QCOMPARE(message.value("subject").toString(), QStringLiteral("Видео: my clip ✓"));
    // A list of one pair: braces around a lone QJsonArray would copy it instead (clang does).
    const QJsonArray sender{QJsonValue(pair(QStringLiteral("Zoë Sender"), login))};
    QCOMPARE(message.value("from").toArray(), sender);
    QCOMPARE(message.value("replyTo").toArray(), sender);
    QCOMPARE(message.value("to").toArray(),
             (QJsonArray{pair("Ann Lee", "ann@example.test"), pair("", "bob@example.test")}));
    const QJsonArray headers = message.value("headers").toArray();
    // Compared case-insensitively, so a "BCC" or "bcc" header would also fail the test.
    for (const QJsonValue header : headers)
        QVERIFY2(header.toString().compare(QLatin1String("Bcc"), Qt::CaseInsensitive) != 0, "a Bcc header");
    // The raw message is checked too, because a hidden address could sit outside any parsed
    // header.
    QVERIFY(!server.rawMessage(1).contains("hidden@example.test"));
    QVERIFY(!message.value("date").isNull());
    // An empty defects list means the parser found the MIME structure well formed.
    QCOMPARE(message.value("defects").toArray(), QJsonArray());

    QCOMPARE(message.value("contentType").toString(), QStringLiteral("multipart/mixed"));
    // The received text is the sent text plus one trailing newline, with the lone dot and the QUIT
    // line intact.
    QCOMPARE(message.value("text").toString(), text + QStringLiteral("\n"));
    const QJsonArray attachments = message.value("attachments").toArray();
    QCOMPARE(attachments.size(), 1);
    const QJsonObject attachment = attachments.at(0).toObject();
    QCOMPARE(attachment.value("filename").toString(), QStringLiteral("clip.mp4"));
    // Size and hash together show that the decoded attachment matches clipBytes byte for byte.
    QCOMPARE(attachment.value("size").toInt(), clipBytes.size());
    QCOMPARE(attachment.value("sha256").toString(),
             QString::fromLatin1(QCryptographicHash::hash(clipBytes, QCryptographicHash::Sha256).toHex()));
}

// Only the two TLS modes: a Plain server has no certificate to refuse.
void TestLetterServer::untrustedCertificateEndsTheConnection_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("useSsl");

    QTest::newRow("STARTTLS") << int(SmtpTestServer::StartTls) << false;
    QTest::newRow("TLS from the first byte") << int(SmtpTestServer::ImplicitTls) << true;
}

void TestLetterServer::untrustedCertificateEndsTheConnection()
{
    QFETCH(int, mode);
    QFETCH(bool, useSsl);

    // The server presents "stranger", which was never passed to trustCertificate.
    SmtpTestServer server(SmtpTestServer::Mode(mode), login, password,
                          folder.filePath(QStringLiteral("stranger")));
    QVERIFY(!server.port().isEmpty());

    Letter letter(account(server.port(), useSsl));
    QSignalSpy reports(&letter, &Letter::sendingProcessState);
    QSignalSpy finished(&letter, &Letter::finished);
    letter.setConnectAddress(QStringLiteral("127.0.0.1"));
    letter.set_receivers(QStringLiteral("ann@example.test"));
    letter.set_text(QStringLiteral("text"));
    letter.send();

    QVERIFY(finished.wait(30000));
    QCOMPARE(reports.size(), 1);
    const QString report = reports.at(0).at(0).toString();
    // Only the "Error: " prefix and the word "certificate" are fixed. The rest of the text is
    // shown if the check fails.
    QVERIFY2(report.startsWith(QLatin1String("Error: ")) && report.contains(QLatin1String("certificate")),
             qPrintable(report));
    QCOMPARE(reports.at(0).at(1).toInt(), 1);
    // The state the Letter stopped in. A STARTTLS server fails after the upgrade was asked for, so
    // the Letter is in RequestState_StartTls. Implicit TLS fails before any SMTP exchange, so the
    // Letter is still in RequestState_Init.
    QCOMPARE(letter.state(),
             mode == SmtpTestServer::StartTls ? Letter::RequestState_StartTls : Letter::RequestState_Init);
    QCOMPARE(server.messageCount(), 0);
}

void TestLetterServer::noPasswordWithoutTls()
{
    // A server that offers no STARTTLS (or one whose offer an attacker removed): the letter
    // stops before AUTH, and the server gets neither the password nor a message.
    SmtpTestServer server(SmtpTestServer::Plain, login, password);
    QVERIFY(!server.port().isEmpty());
    Letter letter(account(server.port(), false));
    QSignalSpy reports(&letter, &Letter::sendingProcessState);
    QSignalSpy finished(&letter, &Letter::finished);
    letter.setConnectAddress(QStringLiteral("127.0.0.1"));
    letter.set_receivers(QStringLiteral("ann@example.test"));
    letter.set_text(QStringLiteral("text"));
    letter.send();

    QVERIFY(finished.wait(30000));
    QCOMPARE(reports.size(), 1);
    // The exact text names the address and port that refused encryption.
    QCOMPARE(reports.at(0).at(0).toString(),
             QStringLiteral("Error: 127.0.0.1:%1 does not offer STARTTLS, so the password was not sent. The "
                            "server, or someone between it and you, refuses encryption.")
                 .arg(server.port()));
    // The Letter stopped in RequestState_Hello, before any AUTH exchange.
    QCOMPARE(letter.state(), Letter::RequestState_Hello);
    QCOMPARE(server.messageCount(), 0);
}

void TestLetterServer::hostileReceiversReachNobody_data()
{
    // Each row hides CR LF or a bare LF, followed by SMTP commands or a header, inside a receiver
    // field.
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("bcc");

    QTest::newRow("extra RCPT TO") << "Ann <ann@example.test\r\nRCPT TO:<other@example.test>"
                                   << "";
    // This row closes the address early, then carries DATA, a forged body, the end dot and a whole
    // new MAIL FROM/RCPT TO.
    QTest::newRow("a second message") << "ann@example.test>\r\nDATA\r\nSubject: "
                                         "forged\r\n\r\nforged\r\n.\r\nMAIL FROM:<me@example.test>\r\n"
                                         "RCPT TO:<other@example.test"
                                      << "";
    // A Bcc header hidden inside the display name.
    QTest::newRow("extra header") << "Ann\r\nBcc: other@example.test <ann@example.test>"
                                  << "";
    // A bare LF in the blind copies, with the To field left valid.
    QTest::newRow("in the blind copies") << "ann@example.test"
                                         << "hidden@example.test>\nRCPT TO:<other@example.test";
}

void TestLetterServer::hostileReceiversReachNobody()
{
    QFETCH(QString, to);
    QFETCH(QString, bcc);

    // Implicit TLS with the trusted certificate, so the connection succeeds and only the receiver
    // fields decide the outcome.
    SmtpTestServer server(SmtpTestServer::ImplicitTls, login, password,
                          folder.filePath(QStringLiteral("trusted")));
    QVERIFY(!server.port().isEmpty());
    Letter letter(account(server.port(), true));
    QSignalSpy reports(&letter, &Letter::sendingProcessState);
    QSignalSpy finished(&letter, &Letter::finished);
    letter.setConnectAddress(QStringLiteral("127.0.0.1"));
    letter.set_receivers(to);
    // The blind copies are set only when the row has one, so the To rows leave them at the
    // Letter's default.
    if (!bcc.isEmpty())
        letter.set_blindCopyReceivers(bcc);
    letter.set_text(QStringLiteral("text"));
    letter.send();

    QVERIFY(finished.wait(30000));
    QCOMPARE(reports.size(), 1);
    const QString report = reports.at(0).at(0).toString();
    // The report names the field that holds the bad value: "Error: To: " when bcc is empty,
    // "Error: BCc: " otherwise.
    QVERIFY2(report.startsWith(bcc.isEmpty() ? QLatin1String("Error: To: ") : QLatin1String("Error: BCc: ")),
             qPrintable(report));
    // No message for anyone, not even for the receivers that were fine.
    QTest::qWait(300);
    // The 300 ms wait gives the server time to record any message that might still arrive after
    // finished.
    QCOMPARE(server.messageCount(), 0);
}

void TestLetterServer::attachmentNamesStayInTheirParameter_data()
{
    // Names that try to leave a quoted filename parameter, or to look like MIME syntax.
    QTest::addColumn<QString>("name");

    QTest::newRow("quotes") << "say \"hi\".mp4";
    QTest::newRow("line break and a header") << "clip.mp4\r\nContent-Type: text-html; x=\"";
    // A line shaped like a multipart boundary delimiter, which could split the message if it
    // escaped the parameter.
    QTest::newRow("a boundary line") << "a\r\n------------A4D921C2D10D666--\r\n.mp4";
    QTest::newRow("beyond ASCII") << QStringLiteral("Ёлка ✓.mp4");
    // Looks like an encoded word; the parser must report it literally as the file's name.
    QTest::newRow("encoded word look-alike") << "=?utf-8?B?PHNjcmlwdD4=?=.mp4";
}

void TestLetterServer::attachmentNamesStayInTheirParameter()
{
    QFETCH(QString, name);

    // A fresh folder for each row, because the row's name is the real file name on disk.
    QTemporaryDir files;
    const QString path = files.filePath(name);
    // "video bytes" is 11 bytes, the size checked at the end.
    QVERIFY(writeFile(path, "video bytes"));
    SmtpTestServer server(SmtpTestServer::ImplicitTls, login, password,
                          folder.filePath(QStringLiteral("trusted")));
    QVERIFY(!server.port().isEmpty());
    Letter letter(account(server.port(), true));
    QSignalSpy finished(&letter, &Letter::finished);
    QSignalSpy reports(&letter, &Letter::sendingProcessState);
    letter.setConnectAddress(QStringLiteral("127.0.0.1"));
    letter.set_receivers(QStringLiteral("ann@example.test"));
    letter.set_encoding(QStringLiteral("utf-8"));
    letter.set_attachments({path});
    letter.set_text(QStringLiteral("text"));
    letter.send();
    QVERIFY(finished.wait(30000));
    // The send must succeed before the parsed result means anything.
    QCOMPARE(reports.at(0).at(0).toString(), QStringLiteral("Mail successfully sent"));

    // A real MIME parser reads one attachment under exactly the user's name, and nothing else.
    const QJsonObject message = server.message(1);
    QCOMPARE(message.value("defects").toArray(), QJsonArray());
    const QJsonArray attachments = message.value("attachments").toArray();
    QCOMPARE(attachments.size(), 1);
    // The filename must equal the file's name on disk exactly, quotes, line breaks and non-ASCII
    // letters included.
    QCOMPARE(attachments.at(0).toObject().value("filename").toString(), name);
    QCOMPARE(attachments.at(0).toObject().value("size").toInt(), 11);
    // The text part must still be intact after the attachment, plus its trailing newline.
    QCOMPARE(message.value("text").toString(), QStringLiteral("text\n"));
}

// These slots create no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestLetterServer)
#include "tst_letterserver.moc"
