// The Facebook login's end decided from the pages it reaches, and the upload's address, body
// and headers byte for byte, without any dialog.

#include "share/facebookrequests.h"
#include "share/httpclient.h"
#include "share/servicesettings.h"

#include "testutils.h"

#include <QUrlQuery>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

const QString successPage = QStringLiteral("https://www.facebook.com/connect/login_success.html");
const QString deniedQuery = QStringLiteral(
    "?error_reason=user_denied&error=access_denied&error_description=The+user+denied+your+request.");

} // namespace

class TestFacebookRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void finishedNetWorkSlot_data();
    void finishedNetWorkSlot();
    void tokenSettingsOwnerOnly();
    void loginAddresses();
    void uploadAddress_data();
    void uploadAddress();
    void boundary();
    void uploadBody_data();
    void uploadBody();
    void uploadRequest();

private:
    std::unique_ptr<TestHome> home;
    QTemporaryDir folder;
};

void TestFacebookRequests::initTestCase()
{
    // Settings find their folder once per process: one home for every test here.
    home = std::make_unique<TestHome>();
}

void TestFacebookRequests::init()
{
    facebookAccountSettings().clear();
}

void TestFacebookRequests::finishedNetWorkSlot_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<int>("networkError");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("loginFlag");
    // Null: the key was not written.
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("profileId");

    const int none = QNetworkReply::NoError;
    const QString html = QStringLiteral("text/html; charset=utf-8");
    QTest::newRow("token, further parameters kept")
        << QUrl(successPage + "#access_token=TOKEN&expires_in=0") << none << html << true << true
        << "TOKEN&expires_in=0" << QString();
    QTest::newRow("token with profile id")
        << QUrl(successPage + "#access_token=AAA|ABC-12345|xyz&expires_in=0") << none << html << true << true
        << "AAA|ABC-12345|xyz&expires_in=0"
        << "12345";
    QTest::newRow("bars as the view hands them over")
        << QUrl::fromEncoded(successPage.toLatin1() + "#access_token=AAA%7CABC-12345%7Cxyz") << none << html
        << true << true << "AAA|ABC-12345|xyz"
        << "12345";
    QTest::newRow("empty piece between bars") << QUrl(successPage + "#access_token=AAA||ABC-1") << none
                                              << html << true << true << "AAA||ABC-1" << QString();
    QTest::newRow("piece without dash") << QUrl(successPage + "#access_token=AAA|ABC|x") << none << html
                                        << true << true << "AAA|ABC|x" << QString();
    // Only the redirect address itself may hand over a token: a page anywhere else that
    // names it, or that looks like it, is just a page.
    const QStringList impostors{
        "http://127.0.0.1:8080/connect/login_success.html#access_token=T",
        "http://www.facebook.com/connect/login_success.html#access_token=T",
        "https://www.facebook.com:8443/connect/login_success.html#access_token=T",
        "https://www.facebook.com.example.net/connect/login_success.html#access_token=T",
        "https://www.facebook.com/evil/connect/login_success.html#access_token=T",
        "https://www.facebook.com/connect/login_success.html.evil#access_token=T",
        "https://evil.example.net/?next=login_success.html#access_token=T",
        "https://evil.example.net/login_success.html#access_token=T",
        "https://me@www.facebook.com/connect/login_success.html#access_token=T",
    };
    for (const QString &impostor : impostors)
        QTest::newRow(qPrintable("not the redirect page: " + impostor))
            << QUrl(impostor) << none << html << false << false << QString() << QString();
    QTest::newRow("usual port written out")
        << QUrl("https://WWW.facebook.com:443/connect/login_success.html#access_token=T") << none << html
        << true << true << "T" << QString();
    QTest::newRow("token holding a line break")
        << QUrl::fromEncoded(successPage.toLatin1() + "#access_token=T%0D%0ASet-Cookie:x") << none << html
        << false << false << QString() << QString();
    QTest::newRow("token holding a space")
        << QUrl::fromEncoded(successPage.toLatin1() + "#access_token=T%20x") << none << html << false << false
        << QString() << QString();
    QTest::newRow("empty token") << QUrl(successPage + "#access_token=") << none << html << false << false
                                 << QString() << QString();
    QTest::newRow("denied, plain HTTP")
        << QUrl("http://www.facebook.com/connect/login_success.html" + deniedQuery) << none << html << true
        << false << QString() << QString();
    QTest::newRow("denied, HTTPS") << QUrl(successPage + deniedQuery) << none << html << true << false
                                   << QString() << QString();
    QTest::newRow("login form") << QUrl("https://www.facebook.com/login.php?api_key=1") << none << html
                                << false << false << QString() << QString();
    QTest::newRow("redirect page without token")
        << QUrl(successPage + "#error=x") << none << html << false << false << QString() << QString();
    QTest::newRow("token marker without value")
        << QUrl(successPage + "#access_tokens") << none << html << false << false << QString() << QString();
    QTest::newRow("token in a picture") << QUrl(successPage + "#access_token=T") << none << "image/png"
                                        << false << false << QString() << QString();
    QTest::newRow("token page failed")
        << QUrl(successPage + "#access_token=T") << int(QNetworkReply::ContentNotFoundError) << html << false
        << false << QString() << QString();
    QTest::newRow("connection refused")
        << QUrl("https://graph.facebook.com/oauth/authorize") << int(QNetworkReply::ConnectionRefusedError)
        << html << false << false << QString() << QString();
    QTest::newRow("host not found") << QUrl("https://graph.facebook.com/oauth/authorize")
                                    << int(QNetworkReply::HostNotFoundError) << html << false << false
                                    << QString() << QString();
}

void TestFacebookRequests::finishedNetWorkSlot()
{
    QFETCH(QUrl, address);
    QFETCH(int, networkError);
    QFETCH(QString, contentType);
    QFETCH(bool, ended);
    QFETCH(bool, loginFlag);
    QFETCH(QString, token);
    QFETCH(QString, profileId);

    HttpClient *client = HttpClient::instance();
    client->clearLoginFlag();
    int error = -1;
    const LoginPage page{address, QNetworkReply::NetworkError(networkError), contentType};
    QCOMPARE(client->finishedNetWorkSlot(page, error), ended);
    QCOMPARE(error, networkError);
    QCOMPARE(client->loginFlag(), loginFlag);

    const QSettings settings = facebookAccountSettings();
    QCOMPARE(settings.value("access_token").toString(), token);
    QCOMPARE(settings.value("profile_id").toString(), profileId);
    QCOMPARE(settings.contains("profile_id"), !profileId.isNull());
    // A captured token comes with an empty user name.
    QCOMPARE(settings.contains("username"), !token.isNull());
    QCOMPARE(settings.value("username").toString(), QString());
}

void TestFacebookRequests::tokenSettingsOwnerOnly()
{
    int error = 0;
    QVERIFY(HttpClient::instance()->finishedNetWorkSlot({QUrl(successPage + "#access_token=T")}, error));
    const QString path = facebookAccountSettings().fileName();
    QCOMPARE(path, home->path() + "/.config/orvantis/Facebook.conf");
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    HttpClient::instance()->clearLoginFlag();
}

void TestFacebookRequests::loginAddresses()
{
    const QUrl graph("https://graph.example.com/prefix/");
    const QUrl redirect = facebookRedirectPage(QUrl("http://127.0.0.1:8080"));
    QCOMPARE(redirect.toString(), QStringLiteral("http://127.0.0.1:8080/connect/login_success.html"));
    QCOMPARE(facebookLoginUrl(graph, "123456789012345", redirect).toEncoded(),
             QByteArray("https://graph.example.com/prefix/oauth/authorize?client_id=123456789012345"
                        "&redirect_uri=http://127.0.0.1:8080/connect/login_success.html"
                        "&type=user_agent&display=popup&scope=user_photos,user_videos,user_activities,"
                        "user_groups,user_interests,user_likes,user_notes,user_online_presence,user_status,"
                        "read_friendlists,read_requests,offline_access,friends_activities,friends_events,"
                        "friends_groups,friends_likes,friends_notes,friends_online_presence,publish_stream,"
                        "read_mailbox"));
    QCOMPARE(facebookFirstUseUrl(graph, "543210987654321", QUrl("https://www.example.com/welcome.html"))
                 .toEncoded(),
             QByteArray("https://graph.example.com/prefix/oauth/authorize?client_id=543210987654321"
                        "&redirect_uri=https://www.example.com/welcome.html"));
}

void TestFacebookRequests::uploadAddress_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("query");

    QTest::newRow("spaces") << "My holiday video"
                            << "Sea and sun"
                            << QByteArray(
                                   "title=My%20holiday%20video&description=Sea%20and%20sun&access_token=TOKEN"
                                   "&expires_in=0");
    QTest::newRow("empty") << ""
                           << "" << QByteArray("title=&description=&access_token=TOKEN&expires_in=0");
    // These would otherwise end the title early, add parameters, or cut off the token.
    QTest::newRow("delimiters") << "Tom & Jerry #1"
                                << "a+b=c 100%"
                                << QByteArray("title=Tom%20%26%20Jerry%20%231&description=a%2Bb%3Dc%20100%25"
                                              "&access_token=TOKEN&expires_in=0");
    QTest::newRow("beyond ASCII") << QStringLiteral("Été") << QStringLiteral("line\nbreak")
                                  << QByteArray("title=%C3%89t%C3%A9&description=line%0Abreak"
                                                "&access_token=TOKEN&expires_in=0");
}

void TestFacebookRequests::uploadAddress()
{
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QByteArray, query);

    const QUrl url = facebookUploadUrl(QUrl("https://graph-video.example.com"), title, description,
                                       QStringLiteral("TOKEN&expires_in=0"));
    QCOMPARE(url.toEncoded(), "https://graph-video.example.com/me/videos?" + query);
    const QUrlQuery items(url);
    QCOMPARE(items.queryItemValue("title", QUrl::FullyDecoded), title);
    QCOMPARE(items.queryItemValue("description", QUrl::FullyDecoded), description);
    QCOMPARE(items.queryItemValue("access_token"), QStringLiteral("TOKEN"));
    QCOMPARE(items.queryItemValue("expires_in"), QStringLiteral("0"));
}

void TestFacebookRequests::boundary()
{
    QCOMPARE(facebookBoundary(QTime(9, 5, 7)), QByteArray("MDk6MDU6MDc="));
    QCOMPARE(facebookBoundary(QTime(23, 59, 59, 999)), QByteArray("MjM6NTk6NTk="));
}

void TestFacebookRequests::uploadBody_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("head");

    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char(i * 13 % 256);
    bytes += "\r\n--MDk6MDU6MDc=\r\n";
    QTest::newRow("video")
        << "clip.avi" << bytes
        << QByteArray("--MDk6MDU6MDc=\r\nContent-Disposition: form-data; filename=\"clip.avi\"\r\n"
                      "Content-Type: video/avi\r\n\r\n");
    QTest::newRow("empty file") << "holiday 2.mov" << QByteArray()
                                << QByteArray(
                                       "--MDk6MDU6MDc=\r\nContent-Disposition: form-data; filename=\"holiday "
                                       "2.mov\"\r\nContent-Type: video/mov\r\n\r\n");
    // The name is the user's: a plain form that cannot end its quotes or its line, and the
    // name itself encoded the RFC 6266 way.
    QTest::newRow("quote in name") << "say \"hi\".mp4" << QByteArray("x")
                                   << QByteArray(
                                          "--MDk6MDU6MDc=\r\nContent-Disposition: form-data; filename=\"say "
                                          "_hi_.mp4\"; filename*=UTF-8''say%20%22hi%22.mp4\r\n"
                                          "Content-Type: video/mp4\r\n\r\n");
    QTest::newRow("line break and header in name")
        << "a\r\nContent-Type: text-html\r\n.mp4" << QByteArray("x")
        << QByteArray("--MDk6MDU6MDc=\r\nContent-Disposition: form-data; filename=\"a__Content-Type: "
                      "text-html__.mp4\"; filename*=UTF-8''a%0D%0AContent-Type%3A%20text-html%0D%0A.mp4\r\n"
                      "Content-Type: video/mp4\r\n\r\n");
    QTest::newRow("suffix with a header") << "clip.mp4\r\nX-Evil: 1" << QByteArray("x")
                                          << QByteArray("--MDk6MDU6MDc=\r\nContent-Disposition: form-data; "
                                                        "filename=\"clip.mp4__X-Evil: 1\"; "
                                                        "filename*=UTF-8''clip.mp4%0D%0AX-Evil%3A%201\r\n"
                                                        "Content-Type: application/octet-stream\r\n\r\n");
    QTest::newRow("beyond ASCII, suffix in capitals")
        << QStringLiteral("Ёлка.MOV") << QByteArray("x")
        << QByteArray("--MDk6MDU6MDc=\r\nContent-Disposition: form-data; filename=\"____.MOV\"; "
                      "filename*=UTF-8''%D0%81%D0%BB%D0%BA%D0%B0.MOV\r\nContent-Type: video/mov\r\n\r\n");
}

void TestFacebookRequests::uploadBody()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, head);

    const QString path = folder.filePath(name);
    QVERIFY(writeFile(path, content));
    const QByteArray tail("\r\n--MDk6MDU6MDc=--\r\n");
    QCOMPARE(facebookUploadBody("MDk6MDU6MDc=", path), head + content + tail);
    // A file that cannot be read adds no bytes.
    QCOMPARE(facebookUploadBody("MDk6MDU6MDc=", folder.filePath("missing.avi")),
             QByteArray("--MDk6MDU6MDc=\r\nContent-Disposition: form-data; filename=\"missing.avi\"\r\n"
                        "Content-Type: video/avi\r\n\r\n") +
                 tail);
}

void TestFacebookRequests::uploadRequest()
{
    const QUrl address("https://graph-video.example.com/me/videos?title=a&access_token=T");
    const QNetworkRequest request = facebookUploadRequest(address, "MDk6MDU6MDc=", 70123);
    QCOMPARE(request.url(), address);
    QCOMPARE(request.rawHeaderList(), (QList<QByteArray>{"Content-Type", "Content-Length"}));
    QCOMPARE(request.rawHeader("Content-Type"), QByteArray("multipart/form-data; boundary=MDk6MDU6MDc="));
    QCOMPARE(request.rawHeader("Content-Length"), QByteArray("70123"));
}

QTEST_GUILESS_MAIN(TestFacebookRequests)
#include "tst_facebookrequests.moc"
