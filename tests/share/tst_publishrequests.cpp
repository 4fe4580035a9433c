// The requests and replies of publishing, apart from the network: PKCE, token replies, form
// bodies, the instance a user types, the Range and Location a service answers with, the checks
// of what the user asked for, the JSON sent, and the readers of what comes back. Hostile input
// in every table: nothing a user types or a service answers reaches a header or an address
// unchecked.

#include "share/oauth2.h"
#include "share/publishrequests.h"

#include "testutils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

Q_DECLARE_METATYPE(PublishService)

class TestPublishRequests : public QObject
{
    Q_OBJECT

private slots:
    void pkce();
    void tokenReplies_data();
    void tokenReplies();
    void formBodyEncodesEverything();
    void instanceAddresses_data();
    void instanceAddresses();
    void heldBytes_data();
    void heldBytes();
    void sessionAddresses_data();
    void sessionAddresses();
    void requestChecks_data();
    void requestChecks();
    void videoResourcesCarryTextAsText();
    void replies_data();
    void replies();
    void refusals_data();
    void refusals();
    void pieceSizes_data();
    void pieceSizes();
};

void TestPublishRequests::pkce()
{
    // RFC 7636, appendix B.
    QCOMPARE(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
             QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const QByteArray first = pkceVerifier();
    QCOMPARE(first.size(), 43);
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$"))
                .match(QString::fromLatin1(first))
                .hasMatch());
    QVERIFY(pkceVerifier() != first);
}

void TestPublishRequests::tokenReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("access");
    QTest::addColumn<QByteArray>("refresh");
    QTest::addColumn<int>("expiresIn");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("description");

    QTest::newRow("Google")
        << QByteArray(
               R"({"access_token":"ya29.a0A-b_c","expires_in":3599,"refresh_token":"1//0gX","token_type":"Bearer"})")
        << QByteArray("ya29.a0A-b_c") << QByteArray("1//0gX") << 3599 << ""
        << "";
    QTest::newRow("PeerTube")
        << QByteArray(
               R"({"token_type":"Bearer","access_token":"90286a0b","refresh_token":"2e0d675d","expires_in":14399})")
        << QByteArray("90286a0b") << QByteArray("2e0d675d") << 14399 << ""
        << "";
    QTest::newRow("lifetime as text") << QByteArray(R"({"access_token":"a","expires_in":"60"})")
                                      << QByteArray("a") << QByteArray() << 60 << ""
                                      << "";
    QTest::newRow("no lifetime") << QByteArray(R"({"access_token":"a"})") << QByteArray("a") << QByteArray()
                                 << -1 << ""
                                 << "";
    QTest::newRow("padded token") << QByteArray(R"({"access_token":"YWJj=="})") << QByteArray("YWJj==")
                                  << QByteArray() << -1 << ""
                                  << "";
    QTest::newRow("access token ending its header")
        << QByteArray(R"({"access_token":"a\r\nX-Injected: 1","refresh_token":"r"})") << QByteArray()
        << QByteArray("r") << -1 << "invalid_reply"
        << "The sign-in service sent an access token that cannot be used.";
    QTest::newRow("refresh token with a space") << QByteArray(R"({"access_token":"a","refresh_token":"r r"})")
                                                << QByteArray("a") << QByteArray() << -1 << ""
                                                << "";
    QTest::newRow("token beyond Latin-1") << QByteArray(R"({"access_token":"\u00e9t\u00e9"})") << QByteArray()
                                          << QByteArray() << -1 << "invalid_reply"
                                          << "The sign-in service sent an access token that cannot be used.";
    QTest::newRow("a token as long as a book")
        << ("{\"access_token\":\"" + QByteArray(5000, 'a') + "\"}") << QByteArray() << QByteArray() << -1
        << "invalid_reply"
        << "The sign-in service sent an access token that cannot be used.";
    QTest::newRow("= inside the token")
        << QByteArray(R"({"access_token":"a=b"})") << QByteArray() << QByteArray() << -1 << "invalid_reply"
        << "The sign-in service sent an access token that cannot be used.";
    QTest::newRow("absurd lifetime") << QByteArray(R"({"access_token":"a","expires_in":1e300})")
                                     << QByteArray("a") << QByteArray() << -1 << ""
                                     << "";
    QTest::newRow("OAuth refusal")
        << QByteArray(R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})")
        << QByteArray() << QByteArray() << -1 << "invalid_grant"
        << "Token has been expired or revoked.";
    QTest::newRow("PeerTube refusal")
        << QByteArray(
               R"({"type":"x","detail":"Invalid grant: user credentials are invalid","status":400,"code":"invalid_grant","error":"Invalid grant: user credentials are invalid"})")
        << QByteArray() << QByteArray() << -1 << "invalid_grant"
        << "Invalid grant: user credentials are invalid";
    QTest::newRow("a page, not a token")
        << QByteArray("<html>Bad Gateway</html>") << QByteArray() << QByteArray() << -1 << "invalid_reply"
        << "The sign-in service answered with something that is no token.";
    QTest::newRow("no access token") << QByteArray(R"({"refresh_token":"r"})") << QByteArray()
                                     << QByteArray("r") << -1 << "invalid_reply"
                                     << "The sign-in service sent no access token.";
}

void TestPublishRequests::tokenReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, access);
    QFETCH(QByteArray, refresh);
    QFETCH(int, expiresIn);
    QFETCH(QString, error);
    QFETCH(QString, description);
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    const OAuth2TokenReply reply = readTokenReply(body, now);
    QCOMPARE(reply.tokens.access, access);
    QCOMPARE(reply.tokens.refresh, refresh);
    QCOMPARE(reply.tokens.expires, expiresIn < 0 ? QDateTime() : now.addSecs(expiresIn));
    QCOMPARE(reply.error, error);
    QCOMPARE(reply.description, description);
    QCOMPARE(bearerHeader(access), access.isEmpty() ? QByteArray() : "Bearer " + access);
}

void TestPublishRequests::formBodyEncodesEverything()
{
    QCOMPARE(formBody({{QStringLiteral("username"), QStringLiteral("ann")},
                       {QStringLiteral("password"), QStringLiteral("p&ss w+rd=%\u00e9\r\n")}}),
             QByteArray("username=ann&password=p%26ss%20w%2Brd%3D%25%C3%A9%0D%0A"));
}

void TestPublishRequests::instanceAddresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("problem");

    QTest::newRow("name alone") << "peertube.example.org"
                                << "https://peertube.example.org"
                                << "";
    QTest::newRow("with spaces around") << "  peertube.example.org "
                                        << "https://peertube.example.org"
                                        << "";
    QTest::newRow("https, port, slash") << "https://video.example.net:8443/"
                                        << "https://video.example.net:8443"
                                        << "";
    QTest::newRow("upper case") << "HTTPS://Video.Example.NET"
                                << "https://video.example.net"
                                << "";
    QTest::newRow("http on this computer") << "http://127.0.0.1:9000"
                                           << "http://127.0.0.1:9000"
                                           << "";
    QTest::newRow("http on localhost") << "http://localhost:9000"
                                       << "http://localhost:9000"
                                       << "";
    QTest::newRow("http on IPv6 loopback") << "http://[::1]:9000"
                                           << "http://[::1]:9000"
                                           << "";
    QTest::newRow("international name") << QString::fromUtf8("пример.рф") << "https://xn--e1afmkfd.xn--p1ai"
                                        << "";
    QTest::newRow("http elsewhere") << "http://video.example.net"
                                    << ""
                                    << "unencrypted";
    QTest::newRow("http on a LAN address") << "http://192.168.1.20"
                                           << ""
                                           << "unencrypted";
    QTest::newRow("another scheme") << "ftp://video.example.net"
                                    << ""
                                    << "not ftp";
    QTest::newRow("script") << "javascript:alert(1)"
                            << ""
                            << "no address of a server";
    QTest::newRow("user and password") << "https://ann:secret@video.example.net"
                                       << ""
                                       << "user name";
    QTest::newRow("a path") << "video.example.net/api/v1"
                            << ""
                            << "without a path";
    QTest::newRow("a query") << "video.example.net?next=evil"
                             << ""
                             << "without a path";
    QTest::newRow("a fragment") << "video.example.net#x"
                                << ""
                                << "without a path";
    QTest::newRow("a line break") << "video.example.net\r\nX-Injected: 1"
                                  << ""
                                  << "control character";
    QTest::newRow("a space inside") << "video example.net"
                                    << ""
                                    << "space";
    QTest::newRow("a tab") << "video.example.net\t"
                           << "https://video.example.net"
                           << "";
    QTest::newRow("bidi override") << QString::fromUtf8("video.example.net\u202e") << ""
                                   << "control character";
    QTest::newRow("empty") << ""
                           << ""
                           << "Type the address";
    QTest::newRow("bad port") << "video.example.net:99999"
                              << ""
                              << "no address of a server";
}

void TestPublishRequests::instanceAddresses()
{
    QFETCH(QString, typed);
    QFETCH(QString, origin);
    QFETCH(QString, problem);
    const InstanceAddress address = peerTubeInstance(typed);
    QCOMPARE(QString::fromLatin1(address.url.toEncoded()), origin);
    if (problem.isEmpty())
        QVERIFY2(address.problem.isEmpty(), qPrintable(address.problem));
    else
        QVERIFY2(address.problem.contains(problem), qPrintable(address.problem));
    if (!origin.isEmpty())
        QCOMPARE(peerTubeUrl(address.url, QStringLiteral("/api/v1/users/token")).toEncoded(),
                 origin.toLatin1() + "/api/v1/users/token");
}

void TestPublishRequests::heldBytes_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<qint64>("held");

    QTest::newRow("none: nothing yet") << QByteArray() << qint64(0);
    QTest::newRow("one byte") << QByteArray("bytes=0-0") << qint64(1);
    QTest::newRow("a piece") << QByteArray("bytes=0-262143") << qint64(262144);
    QTest::newRow("spaces around") << QByteArray(" bytes=0-9 ") << qint64(10);
    QTest::newRow("not from the start") << QByteArray("bytes=5-10") << qint64(-1);
    QTest::newRow("two ranges") << QByteArray("bytes=0-10,12-14") << qint64(-1);
    QTest::newRow("no unit") << QByteArray("0-10") << qint64(-1);
    QTest::newRow("open end") << QByteArray("bytes=0-") << qint64(-1);
    QTest::newRow("negative") << QByteArray("bytes=0--1") << qint64(-1);
    QTest::newRow("too many digits") << QByteArray("bytes=0-9999999999999999999") << qint64(-1);
    QTest::newRow("a line break") << QByteArray("bytes=0-9\r\nX: 1") << qint64(-1);
}

void TestPublishRequests::heldBytes()
{
    QFETCH(QByteArray, range);
    QFETCH(qint64, held);
    QCOMPARE(::heldBytes(range), held);
}

void TestPublishRequests::sessionAddresses_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("session");

    const QString base = QStringLiteral("https://api.example.org");
    QTest::newRow("absolute") << QByteArray("https://api.example.org/upload/x?upload_id=a1")
                              << base + "/upload/x?upload_id=a1";
    QTest::newRow("protocol-relative")
        << QByteArray("//api.example.org/upload?upload_id=a1") << base + "/upload?upload_id=a1";
    QTest::newRow("path alone") << QByteArray("/upload?upload_id=a1") << base + "/upload?upload_id=a1";
    QTest::newRow("default port written out")
        << QByteArray("https://API.example.org:443/u") << base + ":443/u";
    QTest::newRow("another host") << QByteArray("https://evil.example/upload") << "";
    QTest::newRow("a host that only starts alike")
        << QByteArray("https://api.example.org.evil.example/u") << "";
    QTest::newRow("down to plain http") << QByteArray("http://api.example.org/upload") << "";
    QTest::newRow("another port") << QByteArray("https://api.example.org:8443/upload") << "";
    QTest::newRow("protocol-relative elsewhere") << QByteArray("//evil.example/upload") << "";
    QTest::newRow("user in it") << QByteArray("https://ann@api.example.org/upload") << "";
    QTest::newRow("a line break") << QByteArray("/upload\r\nX-Injected: 1") << "";
    QTest::newRow("a space") << QByteArray("/up load") << "";
    QTest::newRow("none") << QByteArray() << "";
}

void TestPublishRequests::sessionAddresses()
{
    QFETCH(QByteArray, location);
    QFETCH(QString, session);
    const QUrl start(QStringLiteral("https://api.example.org/upload/youtube/v3/videos?uploadType=resumable"));
    const QUrl address = sessionAddress(start, location);
    QCOMPARE(address.isValid() ? address.toString() : QString(), session);
}

void TestPublishRequests::requestChecks_data()
{
    QTest::addColumn<PublishService>("service");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<qint64>("channel");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QString>("problem");

    const PublishService yt = PublishService::YouTube;
    const PublishService pt = PublishService::PeerTube;
    QTest::newRow("YouTube, all well") << yt << "Harbour"
                                       << "Line\n\tTwo"
                                       << "a, b c" << qint64(0) << 10 << "";
    QTest::newRow("PeerTube, all well") << pt << "Harbour"
                                        << ""
                                        << "boats, sea" << qint64(7) << 10 << "";
    QTest::newRow("no title") << yt << "   "
                              << ""
                              << "" << qint64(0) << 10 << "enter a title";
    QTest::newRow("line break in the title") << yt << "a\nb"
                                             << ""
                                             << "" << qint64(0) << 10 << "line break";
    QTest::newRow("bidi override in the title") << pt << "abc\u202e"
                                                << ""
                                                << "" << qint64(7) << 10 << "control";
    QTest::newRow("escape in the description") << yt << "t"
                                               << "a\x1b[31m"
                                               << "" << qint64(0) << 10 << "description";
    QTest::newRow("control in a tag") << pt << "tit"
                                      << ""
                                      << "ok, b\x07"
                                         "d"
                                      << qint64(7) << 10 << "tag holds";
    QTest::newRow("YouTube, 101 characters") << yt << QString(101, 'x') << ""
                                             << "" << qint64(0) << 10 << "100";
    QTest::newRow("YouTube, markup") << yt << "t"
                                     << "<b>x</b>"
                                     << "" << qint64(0) << 10 << "\"<\"";
    QTest::newRow("YouTube, too many tags")
        << yt << "t"
        << "" << QStringList(60, QString(9, 'x')).join(',') << qint64(0) << 10 << "500 characters";
    QTest::newRow("PeerTube, two characters") << pt << "ab"
                                              << ""
                                              << "" << qint64(7) << 10 << "3 to 120";
    QTest::newRow("PeerTube, six tags") << pt << "title"
                                        << ""
                                        << "aa,bb,cc,dd,ee,ff" << qint64(7) << 10 << "5 tags";
    QTest::newRow("PeerTube, one-letter tag") << pt << "title"
                                              << ""
                                              << "a" << qint64(7) << 10 << "2 to 30";
    QTest::newRow("PeerTube, no channel") << pt << "title"
                                          << ""
                                          << "" << qint64(0) << 10 << "channel";
    QTest::newRow("no video") << yt << "t"
                              << ""
                              << "" << qint64(0) << -1 << "Select a video";
    QTest::newRow("empty video") << pt << "title"
                                 << ""
                                 << "" << qint64(7) << 0 << "is empty";
}

void TestPublishRequests::requestChecks()
{
    QFETCH(PublishService, service);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, tags);
    QFETCH(qint64, channel);
    QFETCH(int, fileSize);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    PublishRequest request;
    request.path = folder.filePath(QStringLiteral("clip.mp4"));
    if (fileSize >= 0)
        QVERIFY(writeFile(request.path, QByteArray(fileSize, 'v')));
    request.title = title;
    request.description = description;
    request.tags = parseTags(tags);
    request.channelId = channel;
    const Outcome checked = checkPublishRequest(service, request);
    QCOMPARE(checked.ok, problem.isEmpty());
    QVERIFY2(checked.message.contains(problem, Qt::CaseInsensitive), qPrintable(checked.message));
}

void TestPublishRequests::videoResourcesCarryTextAsText()
{
    PublishRequest request;
    request.path = QStringLiteral("/videos/June/\"evil\"\r\n.mp4");
    // A title made to close the string and add a field of its own.
    request.title = QStringLiteral("  x\", \"status\": {\"privacyStatus\": \"public\"}, \"y\": \"  ");
    request.description = QStringLiteral("\u00e9t\u00e9 \\ </script>");
    request.tags = parseTags(QStringLiteral(" boats ,, sea side,"));
    request.privacy = Privacy::Private;
    request.channelId = 7;

    const QJsonObject youTube = QJsonDocument::fromJson(youTubeVideoResource(request)).object();
    QCOMPARE(youTube.value("snippet").toObject().value("title").toString(), request.title.trimmed());
    QCOMPARE(youTube.value("snippet").toObject().value("description").toString(), request.description);
    QCOMPARE(youTube.value("snippet").toObject().value("tags").toArray(), (QJsonArray{"boats", "sea side"}));
    QCOMPARE(youTube.value("status").toObject().value("privacyStatus").toString(), QStringLiteral("private"));
    QCOMPARE(youTube.keys(), (QStringList{"snippet", "status"}));

    const QJsonObject peerTube = QJsonDocument::fromJson(peerTubeVideoResource(request)).object();
    QCOMPARE(peerTube.value("name").toString(), request.title.trimmed());
    QCOMPARE(peerTube.value("filename").toString(), QStringLiteral("\"evil\"\r\n.mp4"));
    QCOMPARE(peerTube.value("channelId").toInt(), 7);
    QCOMPARE(peerTube.value("privacy").toInt(), 3);
    request.privacy = Privacy::Public;
    QCOMPARE(QJsonDocument::fromJson(peerTubeVideoResource(request)).object().value("privacy").toInt(), 1);
    request.privacy = Privacy::Unlisted;
    QCOMPARE(QJsonDocument::fromJson(youTubeVideoResource(request))
                 .object()
                 .value("status")
                 .toObject()
                 .value("privacyStatus"),
             QJsonValue("unlisted"));
}

void TestPublishRequests::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("youTubeId");
    QTest::addColumn<QString>("peerTubePage");

    QTest::newRow("YouTube video") << QByteArray(R"({"kind":"youtube#video","id":"dQw4w9WgXcQ"})")
                                   << "dQw4w9WgXcQ"
                                   << "";
    QTest::newRow("YouTube id with a path") << QByteArray(R"({"id":"../../evil"})") << ""
                                            << "";
    QTest::newRow("YouTube id with a query") << QByteArray(R"({"id":"a?b=c"})") << ""
                                             << "";
    QTest::newRow("PeerTube short id")
        << QByteArray(R"({"video":{"id":12,"shortUUID":"kLx3","uuid":"9c9d-1"}})") << ""
        << "https://v.example.org/w/kLx3";
    QTest::newRow("PeerTube short id with a path")
        << QByteArray(R"({"video":{"id":12,"shortUUID":"../evil","uuid":"9c9de5e8-0a1b"}})") << ""
        << "https://v.example.org/w/9c9de5e8-0a1b";
    QTest::newRow("PeerTube number alone") << QByteArray(R"({"video":{"id":12}})") << ""
                                           << "https://v.example.org/w/12";
    QTest::newRow("PeerTube nothing usable") << QByteArray(R"({"video":{"id":-3,"shortUUID":"a b"}})") << ""
                                             << "";
    QTest::newRow("not JSON") << QByteArray("<html/>") << ""
                              << "";
}

void TestPublishRequests::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, youTubeId);
    QFETCH(QString, peerTubePage);
    QCOMPARE(youTubeVideoId(reply), youTubeId);
    const QUrl page = peerTubeWatchUrl(QUrl(QStringLiteral("https://v.example.org")), reply);
    QCOMPARE(page.isValid() ? page.toString() : QString(), peerTubePage);
}

void TestPublishRequests::refusals_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");

    QTest::newRow("YouTube quota")
        << QByteArray(
               R"({"error":{"code":403,"message":"The request cannot be completed because you have exceeded your <a href=\"/youtube/v3/getting-started#quota\">quota</a>.","errors":[{"message":"x","domain":"youtube.quota","reason":"quotaExceeded"}]}})")
        << "quotaExceeded"
        << "The request cannot be completed because you have exceeded your quota.";
    QTest::newRow("Google status only")
        << QByteArray(R"({"error":{"code":401,"message":"Invalid Credentials","status":"UNAUTHENTICATED"}})")
        << "UNAUTHENTICATED"
        << "Invalid Credentials";
    QTest::newRow("PeerTube problem")
        << QByteArray(
               R"({"detail":"User video quota is exceeded with this video.","code":"quota_reached","status":413})")
        << "quota_reached"
        << "User video quota is exceeded with this video.";
    QTest::newRow("PeerTube file too large")
        << QByteArray(R"({"error":"File too large","code":"max_file_size_reached"})")
        << "max_file_size_reached"
        << "File too large";
    QTest::newRow("OAuth refusal")
        << QByteArray(R"({"error":"invalid_client","error_description":"The OAuth client was not found."})")
        << "invalid_client"
        << "The OAuth client was not found.";
    QTest::newRow("reason that is no code") << QByteArray(R"({"code":"quota\r\nX: 1","detail":"Full"})") << ""
                                            << "Full";
    QTest::newRow("control characters in the words")
        << QByteArray(R"({"code":"x","detail":"a\u0007b\u202ec\nd"})") << "x"
        << "abc d";
    QTest::newRow("an HTML page") << QByteArray("<html><body><h1>502</h1> Bad <b>Gateway</b></body></html>")
                                  << ""
                                  << "502 Bad Gateway";
    QTest::newRow("a novel") << ("{\"code\":\"x\",\"detail\":\"" + QByteArray(2000, 'w') + "\"}") << "x"
                             << QString(400, 'w');
}

void TestPublishRequests::refusals()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    const ServiceRefusal refusal = serviceRefusal(body);
    QCOMPARE(refusal.reason, reason);
    QCOMPARE(refusal.message, message);
}

void TestPublishRequests::pieceSizes_data()
{
    QTest::addColumn<PublishService>("service");
    QTest::addColumn<qint64>("configured");
    QTest::addColumn<qint64>("piece");

    QTest::newRow("YouTube, the usual 8 MiB")
        << PublishService::YouTube << qint64(8 << 20) << qint64(8 << 20);
    QTest::newRow("YouTube, rounded down to 256 KiB")
        << PublishService::YouTube << qint64(300000) << qint64(262144);
    QTest::newRow("YouTube, at least 256 KiB") << PublishService::YouTube << qint64(1000) << qint64(262144);
    QTest::newRow("YouTube, nothing set") << PublishService::YouTube << qint64(0) << qint64(262144);
    QTest::newRow("PeerTube, as set") << PublishService::PeerTube << qint64(300000) << qint64(300000);
    QTest::newRow("PeerTube, at least 1 KiB") << PublishService::PeerTube << qint64(-5) << qint64(1024);
    QTest::newRow("PeerTube, one byte") << PublishService::PeerTube << qint64(1) << qint64(1024);
    QTest::newRow("PeerTube, far too much")
        << PublishService::PeerTube << (qint64(1) << 40) << (qint64(1) << 30);
}

void TestPublishRequests::pieceSizes()
{
    QFETCH(PublishService, service);
    QFETCH(qint64, configured);
    QFETCH(qint64, piece);
    QCOMPARE(pieceSize(service, configured), piece);
}

QTEST_GUILESS_MAIN(TestPublishRequests)
#include "tst_publishrequests.moc"
