// The upload services' requests and reply readers, byte for byte, without any dialog: the
// service settings, MySpace's addresses, the Twitter relay's body and verdicts, YouTube's
// sign-in, Atom entry, body and headers.

#include "share/multipart.h"
#include "share/myspacerequests.h"
#include "share/oauth.h"
#include "share/replywait.h"
#include "share/servicesettings.h"
#include "share/twitterrequests.h"
#include "share/youtuberequests.h"

#include "httptestserver.h"
#include "testutils.h"

#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

class TestShareRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serviceSettingsDefaultToHttps();
    void serviceSettingsPointElsewhere();
    void mySpaceAddresses();
    void mySpaceUploadAddress_data();
    void mySpaceUploadAddress();
    void mySpaceUploadRequest();
    void mySpaceReplies_data();
    void mySpaceReplies();
    void mySpaceReplyForms();
    void hostileFileNames_data();
    void hostileFileNames();
    void signatureChecksOutAtTheService_data();
    void signatureChecksOutAtTheService();
    void twitterBody();
    void relayVerdict_data();
    void relayVerdict();
    void youTubeLogin_data();
    void youTubeLogin();
    void clientLoginToken_data();
    void clientLoginToken();
    void youTubeEntryIsXml_data();
    void youTubeEntryIsXml();
    void youTubeBodyAndHeaders();
    void youTubeSlug_data();
    void youTubeSlug();
    void serviceMessage_data();
    void serviceMessage();

private:
    // Owned by the test object for the whole run: the settings checks below expect the services'
    // settings file to sit under this home's path, so it must exist before the first of them.
    std::unique_ptr<TestHome> home;
};

// QtTest calls initTestCase once before the first test function, so every test in the class shares
// this one home.
void TestShareRequests::initTestCase()
{
    home = std::make_unique<TestHome>();
}

// For each setting with a default, checks the scheme and that serviceUrl returns the default
// unchanged. That only holds while nothing is stored, which is why serviceSettingsPointElsewhere,
// declared and so run after this one, clears its overrides at its end.
void TestShareRequests::serviceSettingsDefaultToHttps()
{
    QSet<QString> keys;
    for (const ServiceSetting &setting : serviceSettings()) {
        keys << QLatin1String(setting.key);
        const QString value = QLatin1String(setting.defaultValue);
        // Keys the services issue have no default; every address is HTTPS.
        if (value.isEmpty())
            continue;
        QCOMPARE(QUrl(value).scheme(), QStringLiteral("https"));
        QCOMPARE(serviceUrl(setting.key).toString(), value);
    }
    // A set drops repeats, so equal sizes show that no two settings share a key.
    QCOMPARE(keys.size(), int(serviceSettings().size()));
    // The organisation and application names alone decide the settings file; it is expected under
    // the test home, not the real one.
    QCOMPARE(QSettings(serviceSettingsOrganisation(), serviceSettingsApplication()).fileName(),
             home->path() + QStringLiteral("/.config/orvantis/Services.conf"));
}

void TestShareRequests::serviceSettingsPointElsewhere()
{
    // Overrides go into the same settings file that the defaults test read, so their scope is the
    // settings file rather than this function.
    setServiceSetting("youTubeUploads", QStringLiteral("http://127.0.0.1:8123/"));
    setServiceSetting("twitterRelay", QStringLiteral("https://relay.example.test/prefix/"));
    setServiceSetting("youTubeDeveloperKey", QStringLiteral(" k-e_y \n"));
    QCOMPARE(serviceUrl("youTubeUploads", QStringLiteral("/feeds/x")).toString(),
             QStringLiteral("http://127.0.0.1:8123/feeds/x"));
    // The Host value carries the port when the address names one; the relay address below has
    // none, so its Host is the bare name.
    QCOMPARE(hostHeader(serviceUrl("youTubeUploads")), QByteArray("127.0.0.1:8123"));
    // A base with a path keeps it: "/prefix/" stays in front of "/api/uploadAndPost" instead of
    // being replaced by it.
    QCOMPARE(serviceUrl("twitterRelay", QStringLiteral("/api/uploadAndPost")).toString(),
             QStringLiteral("https://relay.example.test/prefix/api/uploadAndPost"));
    QCOMPARE(hostHeader(serviceUrl("twitterRelay")), QByteArray("relay.example.test"));
    // serviceKey trims surrounding white space and the line end, so " k-e_y \n" comes back as
    // "k-e_y".
    QCOMPARE(serviceKey("youTubeDeveloperKey"), QByteArray("k-e_y"));
    // Clearing the stored values brings back the built-in default. It also leaves no overrides
    // behind for later tests.
    QSettings(serviceSettingsOrganisation(), serviceSettingsApplication()).clear();
    QCOMPARE(serviceUrl("youTubeUploads").toString(), QStringLiteral("https://uploads.gdata.youtube.com"));
}

// Each MySpace endpoint is the API base with a fixed path appended.
void TestShareRequests::mySpaceAddresses()
{
    const QUrl api(QStringLiteral("http://127.0.0.1:8080"));
    const QUrl web(QStringLiteral("https://www.example.test"));
    QCOMPARE(mySpaceRequestTokenUrl(api).toString(), QStringLiteral("http://127.0.0.1:8080/request_token"));
    QCOMPARE(mySpaceAccessTokenUrl(api).toString(), QStringLiteral("http://127.0.0.1:8080/access_token"));
    QCOMPARE(mySpaceAlbumsUrl(api).toString(), QStringLiteral("http://127.0.0.1:8080/1.0/albums/@me/@self"));
    QCOMPARE(mySpaceStatusUrl(api).toString(),
             QStringLiteral("http://127.0.0.1:8080/1.0/statusmood/@me/@self"));
    // The request token goes in as the service sent it, still encoded.
    const QUrl authorize = mySpaceAuthorizeUrl(api, web, "ab%2Bc");
    // The callback is the web address followed by "://", and the pipe between the two permissions
    // goes out as %7C.
    QCOMPARE(authorize.toString(QUrl::FullyEncoded),
             QStringLiteral(
                 "http://127.0.0.1:8080/authorize?oauth_callback=https://www.example.test://"
                 "&oauth_token=ab%2Bc&myspaceid.permissions=AddPhotosAlbums%7CAccessToPrivateVideosPhotos"));
    // Decoding the permissions item gives back the literal pipe.
    QCOMPARE(QUrlQuery(authorize).queryItemValue(QStringLiteral("myspaceid.permissions"), QUrl::FullyDecoded),
             QStringLiteral("AddPhotosAlbums|AccessToPrivateVideosPhotos"));
}

// query is the expected fully encoded query string; sentDescription is the description as the
// service receives it, which differs from what was typed only when that is empty.
void TestShareRequests::mySpaceUploadAddress_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sentDescription");

    // The items always come in one order: tags, title, description, then the fixed msCategories=33
    // and type=video.
    QTest::newRow("plain") << "My clip"
                           << "fun"
                           << "A day out"
                           << "tags=fun&title=My%20clip&description=A%20day%20out&msCategories=33&type=video"
                           << "A day out";
    // An empty description is never sent empty: it goes out as three encoded spaces.
    QTest::newRow("empty description is three spaces")
        << "t"
        << "a,b"
        << ""
        << "tags=a%2Cb&title=t&description=%20%20%20&msCategories=33&type=video"
        << "   ";
    // Delimiters typed into a field stay in that field.
    QTest::newRow("delimiters")
        << "Tom & Jerry #1+2=3?"
        << "x"
        << "100%"
        << "tags=x&title=Tom%20%26%20Jerry%20%231%2B2%3D3%3F&description=100%25&msCategories=33&"
           "type=video"
        << "100%";
    // Text beyond ASCII goes out as percent-encoded UTF-8, two hex digits per byte.
    QTest::newRow("beyond ASCII")
        << QStringLiteral("Ёлка é") << "x"
        << "y"
        << "tags=x&title=%D0%81%D0%BB%D0%BA%D0%B0%20%C3%A9&description=y&msCategories=33&"
           "type=video"
        << "y";
}

void TestShareRequests::mySpaceUploadAddress()
{
    QFETCH(QString, title);
    QFETCH(QString, tags);
    QFETCH(QString, description);
    QFETCH(QString, query);
    QFETCH(QString, sentDescription);

    // Only the path and query are checked. The base here has no path of its own, so the path is
    // exactly the media-items one.
    const QUrl url =
        mySpaceUploadUrl(QUrl(QStringLiteral("https://api.example.test")), title, tags, description);
    QCOMPARE(url.path(), QStringLiteral("/1.0/mediaItems/@me/@self/@videos"));
    // Comparing the whole encoded string pins both the order of items and which characters are
    // escaped.
    QCOMPARE(url.query(QUrl::FullyEncoded), query);
    const QUrlQuery items(url);
    QCOMPARE(items.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded), title);
    QCOMPARE(items.queryItemValue(QStringLiteral("tags"), QUrl::FullyDecoded), tags);
    // This is compared with sentDescription, not description, so the empty row expects its three
    // spaces back.
    QCOMPARE(items.queryItemValue(QStringLiteral("description"), QUrl::FullyDecoded), sentDescription);
}

void TestShareRequests::mySpaceUploadRequest()
{
    const QUrl address(QStringLiteral("https://api.example.test/v"));
    // The folder "/a.b" has a dot, but the type still comes from the file's own suffix ".mov",
    // giving "video/mov".
    const QNetworkRequest request =
        ::mySpaceUploadRequest(address, "OAuth x", QStringLiteral("/a.b/clip.mov"), 1234);
    QCOMPARE(request.url(), address);
    QCOMPARE(request.rawHeader("Authorization"), QByteArray("OAuth x"));
    QCOMPARE(request.rawHeader("Content-Type"), QByteArray("video/mov"));
    // Content-Length is the size argument written in decimal: 1234 becomes "1234".
    QCOMPARE(request.rawHeader("Content-Length"), QByteArray("1234"));
}

void TestShareRequests::hostileFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("type");

    // The text after the last dot is "mp4\r\nX-Evil: 1", which is not exactly a known suffix, so
    // the type falls back to octet-stream.
    QTest::newRow("header in the suffix")
        << "clip.mp4\r\nX-Evil: 1" << QByteArray("application/octet-stream");
    // The suffix after the last dot is "mov", so the quote and line breaks earlier in the name do
    // not change the type.
    QTest::newRow("quote and CR LF in the name") << "a\"\r\nX-Evil: 1\r\n.mov" << QByteArray("video/mov");
    QTest::newRow("unknown suffix") << "clip.exe" << QByteArray("application/octet-stream");
    QTest::newRow("no suffix") << "clip" << QByteArray("application/octet-stream");
    // Suffixes match regardless of case: "MP4" gives video/mp4.
    QTest::newRow("capitals") << "CLIP.MP4" << QByteArray("video/mp4");
}

void TestShareRequests::hostileFileNames()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, type);

    // MySpace: the type of the request itself.
    const QNetworkRequest request = ::mySpaceUploadRequest(QUrl(QStringLiteral("https://api.example.test/v")),
                                                           "OAuth x", "/v/" + name, 1);
    QCOMPARE(request.rawHeader("Content-Type"), type);
    // mediaTypeForFile must agree with the request's header for every row.
    QCOMPARE(mediaTypeForFile(name), type);

    // Twitter: the media part's head holds exactly its two lines, whatever the name.
    const QByteArray body =
        twitterUploadBody("/v/" + name, "x", QStringLiteral("me\r\nX: 1"), QStringLiteral("pw"));
    // mid(2) drops the leading CR LF, so the count covers every "--boundary" run. Four means three
    // part openings plus the closing "--boundary--"; a fifth would mean the name or user name had
    // opened a part.
    const QByteArray delimiter = "\r\n--" + twitterBoundary();
    QCOMPARE(body.count(delimiter.mid(2)), 4);
    // The head is everything before the first blank line: the opening delimiter, the disposition
    // line and the type line. That is three lines joined by two CR LFs, so any line break carried
    // in from the name raises the count.
    const QByteArray head = body.mid(0, body.indexOf("\r\n\r\n"));
    QCOMPARE(head.count("\r\n"), 2);
    QVERIFY(head.endsWith("\r\nContent-Type: " + type));
    // The user name's line break is gone: no line of the body starts a part of its own.
    QVERIFY(body.contains("name=\"username\"\r\n\r\nmeX: 1\r\n"));
}

// Each query string is put into the URL exactly as written, so the signer sees these raw forms.
void TestShareRequests::signatureChecksOutAtTheService_data()
{
    QTest::addColumn<QString>("query");

    // The sub-delimiters ' ( ) * ! and the '+' are left unescaped in the address, so the signer
    // must encode them itself for the base string to match.
    QTest::newRow("sub-delimiters as they stand") << "title=it's+(a)+*clip*!&x=1";
    // Here "a" and "a-b" share a prefix and "x" repeats, so both the name order and the value
    // order within one name are exercised.
    QTest::newRow("names sorted by name, then value") << "a-b=1&a=2&x=b&x=a";
    // Already-encoded names and values, an empty value and a doubly encoded "%253D" test decoding
    // before re-encoding.
    QTest::newRow("encoded items") << "b5=%3D%253D&a3=a&c%40=&a2=r%20b";
}

void TestShareRequests::signatureChecksOutAtTheService()
{
    QFETCH(QString, query);

    // The stand-in verifies the signature the way a service does (RFC 5849 3.4).
    HttpTestServer server;
    QVERIFY(server.isRunning());
    // The server expects token "tok en" with secret "s+cret". The client below gets them from
    // "tok+en" and "s%2Bcret", so the check only passes if parseTokens reads '+' as a space and
    // %2B as a plus. The '&' in the consumer secret must be escaped in the signing key.
    server.expectOAuth(QStringLiteral("ck"), QStringLiteral("c&s"), QJsonObject{{"tok en", "s+cret"}});
    server.route(QStringLiteral("GET"), QStringLiteral("/v"), 200, "ok");
    OAuth oauth;
    oauth.setConsumer("ck", "c&s");
    oauth.parseTokens("oauth_token=tok+en&oauth_token_secret=s%2Bcret");
    QUrl address = server.address();
    address.setPath(QStringLiteral("/v"));
    // setQuery takes the string in its default tolerant mode, so the forms listed in the rows
    // reach the wire largely unchanged.
    address.setQuery(query);
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    // The header is signed for this exact address, query included. Changing the address after
    // signing would break the check.
    request.setRawHeader("Authorization", oauth.authorizationHeader(address, OAuth::GET));
    // The reply is owned here and deleted when the function returns, after the server has recorded
    // the request.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Waits up to 10000 ms; a missing reply fails the row before the recorded request is read.
    QVERIFY(waitForReply(reply.get(), 10000));
    const QJsonObject check = server.request(1).value("oauth").toObject();
    // On failure the message is the base string the server built, so a mismatch can be compared by
    // eye with the client's.
    QVERIFY2(check.value("valid").toBool(), qPrintable(check.value("baseString").toString()));
}

void TestShareRequests::mySpaceReplies_data()
{
    // number is the raw JSON text of the id; id is the expected string, empty where the number
    // must be refused.
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("id");

    // Only a whole number within 64 bits is an id; converting anything else is undefined.
    QTest::newRow("ordinary") << QByteArray("123456789012") << "123456789012";
    QTest::newRow("negative") << QByteArray("-42") << "-42";
    // Rows near 2^53 and 2^63 check that integers beyond a double's exact range still come back
    // digit for digit.
    QTest::newRow("2^53") << QByteArray("9007199254740992") << "9007199254740992";
    // 9223372036854774784 is 2^63 − 1024, the largest double below 2^63.
    QTest::newRow("just below 2^63") << QByteArray("9223372036854774784") << "9223372036854774784";
    // 2^63 is one past the largest qint64 and is refused, while −2^63 below is the smallest qint64
    // and is kept.
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << "";
    QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << "-9223372036854775808";
    // Exponent forms out of range, a value below −2^63 and a fraction are all refused, leaving an
    // empty id.
    QTest::newRow("1.23e34") << QByteArray("1.23e34") << "";
    QTest::newRow("-1e19") << QByteArray("-1e19") << "";
    QTest::newRow("1e308") << QByteArray("1e308") << "";
    QTest::newRow("fraction") << QByteArray("12.5") << "";
}

void TestShareRequests::mySpaceReplies()
{
    QFETCH(QByteArray, number);
    QFETCH(QString, id);
    // The same number is read once as the user id and once as an album id.
    QCOMPARE(mySpaceUserId("{\"userId\": " + number + "}"), id);
    QCOMPARE(
        mySpaceAlbumIds("{\"entry\": [{\"album\": {\"id\": " + number + "}}, {\"album\": {\"id\": 7}}]}"),
        id.isEmpty() ? QStringList{QStringLiteral("7")} : (QStringList{id, QStringLiteral("7")}));
}

void TestShareRequests::mySpaceReplyForms()
{
    // Other fields in the reply are ignored.
    QCOMPARE(mySpaceUserId(R"({"userId": 123456789012, "mood": "happy"})"), QStringLiteral("123456789012"));
    // An id given as a string is returned as that text.
    QCOMPARE(mySpaceUserId(R"({"userId": "abc"})"), QStringLiteral("abc"));
    QVERIFY(mySpaceUserId(R"({"mood": "happy"})").isEmpty());
    // A reply without userId gives an empty but non-null string; text that is not JSON gives a
    // null one, so callers can tell the two apart.
    QVERIFY(!mySpaceUserId(R"({"mood": "happy"})").isNull());
    QVERIFY(mySpaceUserId("oops").isNull());
    QCOMPARE(mySpaceAlbumIds(R"({"entry": [{"album": {"id": 7, "caption": "a"}},
                                           {"album": {"id": "x8", "caption": "b"}}]})"),
             (QStringList{QStringLiteral("7"), QStringLiteral("x8")}));
    // Empty input yields an empty list rather than a list holding one empty id.
    QVERIFY(mySpaceAlbumIds("").isEmpty());
}

void TestShareRequests::twitterBody()
{
    // The boundary is 47 bytes and starts with exactly 30 dashes, so 17 bytes follow them.
    QCOMPARE(twitterBoundary().size(), 47);
    QVERIFY(twitterBoundary().startsWith(QByteArray(30, '-')) &&
            !twitterBoundary().startsWith(QByteArray(31, '-')));
    // The explicit length 23 keeps the leading NUL from cutting the array short. The payload also
    // holds CR LF, a fake delimiter line and a byte above 0x7F.
    const QByteArray video("\x00\x01\r\n--not a boundary\r\n\xff", 23);
    // The filename field keeps only the text before the first dot ("clip" from "clip.take2.mp4"),
    // while the type follows the last suffix, mp4.
    const QByteArray body = twitterUploadBody(QStringLiteral("/home/me/clip.take2.mp4"), video,
                                              QStringLiteral("josé"), QStringLiteral("p&ss word"));
    const QByteArray delimiter = "--" + twitterBoundary() + "\r\n";
    const QByteArray expected =
        delimiter +                                                                // 1
        "Content-Disposition: form-data; name=\"media\"; filename=\"clip\"\r\n" +  // 2
        "Content-Type: video/mp4\r\n\r\n" +                                        // 3
        video + "\r\n" +                                                           // 4
        delimiter +                                                                // 5
        "Content-Disposition: form-data; name=\"username\"\r\n\r\njos\xe9\r\n" +   // 6
        delimiter +                                                                // 7
        "Content-Disposition: form-data; name=\"password\"\r\n\r\np&ss word\r\n" + // 8
        "--" + twitterBoundary() + "--\r\n";                                       // 9
    // Since the video bytes are copied verbatim, their embedded "--not a boundary" line does not
    // matter; only the real boundary closes a part.
    QCOMPARE(body, expected);

    // The path "/api/uploadAndPost" is appended to the given relay base.
    const QNetworkRequest request = twitterUploadRequest(QUrl(QStringLiteral("http://127.0.0.1:9000")));
    QCOMPARE(request.url().toString(), QStringLiteral("http://127.0.0.1:9000/api/uploadAndPost"));
    QCOMPARE(request.rawHeader("Content-Type"), "multipart/form-data; boundary=" + twitterBoundary());
    QCOMPARE(request.rawHeader("Host"), QByteArray("127.0.0.1:9000"));
    // No Content-Length is set on the request itself.
    QVERIFY(!request.hasRawHeader("Content-Length"));
}

void TestShareRequests::relayVerdict_data()
{
    QTest::addColumn<QByteArray>("body");
    // refusal is the text the reader returns; empty means the relay accepted the upload.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("ok") << QByteArray(
                               "<?xml version=\"1.0\"?>\n<rsp stat=\"ok\">\n<mediaid>x</mediaid></rsp>")
                        << "";
    QTest::newRow("refused with a message")
        << QByteArray(
               "<rsp stat=\"fail\">\r\n<err code=\"1001\" msg=\"Invalid twitter username or password\" "
               "/>\r\n</rsp>")
        << "Invalid twitter username or password";
    // A status value split by CR LF is not taken as ok, and the err message is still found.
    QTest::newRow("status broken across lines")
        << QByteArray("<rsp stat=\"fa\r\nil\"><err a=\"b\" msg=\"Nope\"/></rsp>") << "Nope";
    // With several err elements, the message of the last one is returned.
    QTest::newRow("greedy: the last message")
        << QByteArray("<rsp stat=\"fail\"><err msg=\"one\" /><err c=\"2\" "
                      "msg=\"two\" /></rsp>")
        << "two";
    // A failure with no message falls back to the text "fail", so a refusal is never empty.
    QTest::newRow("refused without a reason") << QByteArray("<rsp stat=\"fail\"></rsp>") << "fail";
    // A body with no rsp status counts as no refusal.
    QTest::newRow("no status element") << QByteArray("Thanks!") << "";
}

void TestShareRequests::relayVerdict()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, refusal);
    QCOMPARE(relayRefusal(body), refusal);
}

void TestShareRequests::youTubeLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("body");

    // '@' and '.' stay as they are; "service=youtube&source=test" is always appended.
    QTest::newRow("ordinary account, as typed")
        << "me.name@example.com"
        << "Secret99" << QByteArray("Email=me.name@example.com&Passwd=Secret99&service=youtube&source=test");
    // Each form delimiter is percent-encoded, and the space becomes %20 rather than '+'.
    QTest::newRow("form delimiters in the password")
        << "me@example.com"
        << "a&b+c=d%e f"
        << QByteArray("Email=me@example.com&Passwd=a%26b%2Bc%3Dd%25e%20f&service=youtube&source=test");
    // Non-ASCII characters are sent as percent-encoded UTF-8.
    QTest::newRow("beyond ASCII")
        << "me@example.com" << QStringLiteral("pässwörd")
        << QByteArray("Email=me@example.com&Passwd=p%C3%A4ssw%C3%B6rd&service=youtube&source=test");
    // Empty fields still appear as "Email=" and "Passwd=".
    QTest::newRow("empty") << ""
                           << "" << QByteArray("Email=&Passwd=&service=youtube&source=test");
}

void TestShareRequests::youTubeLogin()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, body);
    QCOMPARE(youTubeLoginBody(user, password), body);
    // What a form parser reads back is what was typed.
    const QUrlQuery form(QString::fromLatin1(body));
    QCOMPARE(form.queryItemValue(QStringLiteral("Passwd"), QUrl::FullyDecoded), password);

    // The ClientLogin path is appended to the accounts base.
    const QNetworkRequest request =
        youTubeLoginRequest(QUrl(QStringLiteral("https://accounts.example.test")));
    QCOMPARE(request.url().toString(),
             QStringLiteral("https://accounts.example.test/youtube/accounts/ClientLogin"));
    QCOMPARE(request.rawHeader("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
}

void TestShareRequests::clientLoginToken_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("token");

    QTest::newRow("SID, LSID, Auth") << QByteArray("SID=s1\nLSID=l2\nAuth=tok3n\n") << QByteArray("tok3n");
    // The value ends at the next '=': "Auth=ab=cd" yields "ab".
    QTest::newRow("equals sign in the value") << QByteArray("SID=s\nAuth=ab=cd\n") << QByteArray("ab");
    // A last line with no line break is still read.
    QTest::newRow("no final line break") << QByteArray("SID=s\nAuth=tok") << QByteArray("tok");
    // The CR before each LF is not part of the value.
    QTest::newRow("CR LF") << QByteArray("SID=s\r\nAuth=tok\r\n") << QByteArray("tok");
    // Without an Auth line the result is a null array.
    QTest::newRow("empty reply") << QByteArray("") << QByteArray();
    QTest::newRow("no equals sign") << QByteArray("SID=s\nwelcome\n") << QByteArray();
    // The token goes into the Authorization header: a value that could end or extend that
    // header is no token.
    QTest::newRow("inner CR") << QByteArray("SID=s\nAuth=abc\rX-Evil: 1\n") << QByteArray();
    // A space, a quote or a NUL inside the value rejects the whole token, as the CR does.
    QTest::newRow("space") << QByteArray("Auth=ab cd\n") << QByteArray();
    QTest::newRow("quote") << QByteArray("Auth=ab\"cd\n") << QByteArray();
    QTest::newRow("NUL") << (QByteArray("Auth=ab") + '\0' + "cd\n") << QByteArray();
    // Letters, digits and the marks - . _ ~ + / are kept as a token.
    QTest::newRow("token68 characters") << QByteArray("Auth=aZ09-._~+/\n") << QByteArray("aZ09-._~+/");
}

void TestShareRequests::clientLoginToken()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, token);
    QCOMPARE(::clientLoginToken(reply), token);
}

void TestShareRequests::youTubeEntryIsXml_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("tags");

    QTest::newRow("plain") << "My clip"
                           << "A day out"
                           << "fun, sea";
    // The parse below only succeeds, and the text only reads back equal, if '&', '<', '>' and '"'
    // are escaped in the entry.
    QTest::newRow("markup characters") << "Tom & Jerry <3"
                                       << "a < b && c > d \"quoted\""
                                       << "x&y";
    // An emoji outside the Basic Multilingual Plane and a line break inside the description are
    // included here.
    QTest::newRow("beyond Latin-1") << QStringLiteral("Праздник 🎉 – 日本")
                                    << QStringLiteral("Ελληνικά\nsecond line") << QStringLiteral("ünï, 中文");
}

void TestShareRequests::youTubeEntryIsXml()
{
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, tags);

    const QByteArray entry = youTubeEntry(title, description, tags);
    // The entry opens with an XML declaration and an Atom-namespaced root element.
    QVERIFY(entry.startsWith("<?xml version=\"1.0\"?>\r\n<entry xmlns=\"http://www.w3.org/2005/Atom\"\r\n"));
    QVERIFY(entry.endsWith("</media:group>\r\n</entry>\r\n"));
    // Fourteen lines; a line break typed into the description is the text's own.
    QCOMPARE(entry.count("\r\n"), 14);

    // An XML parser reads the entry back, line ends as it normalises them.
    QDomDocument document;
    QString problem;
    // The true argument makes the parse namespace-aware, so the namespace URIs below are filled
    // in. The parser's message is shown on failure.
    QVERIFY2(document.setContent(entry, true, &problem), qPrintable(problem));
    const QString media = QStringLiteral("http://search.yahoo.com/mrss/");
    const QDomElement root = document.documentElement();
    QCOMPARE(root.localName(), QStringLiteral("entry"));
    QCOMPARE(root.namespaceURI(), QStringLiteral("http://www.w3.org/2005/Atom"));
    // The root's first child element is the media group.
    const QDomElement group = root.firstChildElement();
    QCOMPARE(group.namespaceURI(), media);
    QCOMPARE(group.elementsByTagNameNS(media, QStringLiteral("title")).at(0).toElement().text(), title);
    QCOMPARE(group.elementsByTagNameNS(media, QStringLiteral("title")).at(0).toElement().attribute("type"),
             QStringLiteral("plain"));
    // The description sits on its own line inside its element, so the parsed text has a line feed
    // before and after it; the parser turns CR LF into LF.
    QCOMPARE(group.elementsByTagNameNS(media, QStringLiteral("description")).at(0).toElement().text(),
             QStringLiteral("\n") + description + QStringLiteral("\n"));
    QCOMPARE(group.elementsByTagNameNS(media, QStringLiteral("keywords")).at(0).toElement().text(), tags);
    const QDomElement category =
        group.elementsByTagNameNS(media, QStringLiteral("category")).at(0).toElement();
    QCOMPARE(category.attribute(QStringLiteral("scheme")),
             QStringLiteral("http://gdata.youtube.com/schemas/2007/categories.cat"));
    // The category text is followed by a line break inside its element.
    QCOMPARE(category.text(), QStringLiteral("People\n"));
}

void TestShareRequests::youTubeBodyAndHeaders()
{
    const QByteArray entry = youTubeEntry(QStringLiteral("t"), QStringLiteral("d"), QStringLiteral("k"));
    // The video deliberately contains the multipart delimiter itself. The expected body shows it
    // is copied byte for byte, with the explicit length 20 keeping the NUL.
    const QByteArray video("\x00video\r\n--c86cddB1\r\n", 20);
    // The entry already ends with CR LF, so the video part's delimiter follows it directly. The
    // video gets a CR LF before the closing delimiter.
    QCOMPARE(youTubeUploadBody(entry, video),
             "--c86cddB1\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n" + entry +
                 "--c86cddB1\r\nContent-Type: video/mpeg\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                 video + "\r\n--c86cddB1--\r\n");

    const QNetworkRequest request =
        youTubeUploadRequest(QUrl(QStringLiteral("https://uploads.example.test")), "T0ken", "DevKey",
                             QStringLiteral("/home/ann/Videos/clip.avi"), 4321);
    QCOMPARE(request.url().toString(),
             QStringLiteral("https://uploads.example.test/feeds/api/users/default/uploads"));
    // rawHeaderList keeps the order the headers were set in, so this comparison fixes the order as
    // well as the set.
    const QList<QByteArray> names{"Host", "Authorization", "GData-Version", "X-GData-Key",
                                  "Slug", "Content-Type",  "Connection",    "Content-Length"};
    QCOMPARE(request.rawHeaderList(), names);
    // The Host has no port because the https address names none. Slug is the bare file name, and
    // Content-Length is the decimal size argument.
    const QList<QByteArray> values{"uploads.example.test",
                                   "GoogleLogin auth=T0ken",
                                   "2",
                                   "key=DevKey",
                                   "clip.avi",
                                   "multipart/related; boundary=\"c86cddB1\"",
                                   "close",
                                   "4321"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(request.rawHeader(names.at(i)), values.at(i));

    // A token or key from a tampered settings file never ends its header line.
    const QNetworkRequest tampered =
        youTubeUploadRequest(QUrl(QStringLiteral("https://uploads.example.test")), "T0\r\nX-Evil: 1",
                             "Dev\nKey", QStringLiteral("clip.avi"), 1);
    // A token or key containing CR or LF is dropped whole, leaving only the fixed prefix. The
    // Twitter user name, by contrast, only loses the break characters.
    QCOMPARE(tampered.rawHeader("Authorization"), QByteArray("GoogleLogin auth="));
    QCOMPARE(tampered.rawHeader("X-GData-Key"), QByteArray("key="));
}

void TestShareRequests::youTubeSlug_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("slug");

    // Folders are dropped and spaces stay unencoded.
    QTest::newRow("folders left out") << "/home/ann/My Videos/clip one.mp4" << QByteArray("clip one.mp4");
    QTest::newRow("beyond ASCII") << QStringLiteral("/tmp/Été 日.avi")
                                  << QByteArray("%C3%89t%C3%A9 %E6%97%A5.avi");
    // '%' itself becomes %25, so decoding gives back exactly the file name.
    QTest::newRow("percent sign") << "/tmp/100%.avi" << QByteArray("100%25.avi");
}

void TestShareRequests::youTubeSlug()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, slug);
    QCOMPARE(::youTubeSlug(path), slug);
    // Decoding the slug as UTF-8 must give QFileInfo's file name for every row.
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(slug)), QFileInfo(path).fileName());
}

void TestShareRequests::serviceMessage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    QTest::newRow("JSON message") << QByteArray(R"({"code": 413, "message": "Video too large"})")
                                  << "Video too large";
    QTest::newRow("JSON error object")
        << QByteArray(R"({"error": {"message": "Bad token", "code": 1}})") << "Bad token";
    // From XML, the code and internalReason texts are joined by a single space.
    QTest::newRow("XML") << QByteArray("<?xml version='1.0'?><errors><error><code>invalid</code>"
                                       "<internalReason>Title too long</internalReason></error></errors>")
                         << "invalid Title too long";
    // Plain text is returned without its trailing line break.
    QTest::newRow("text") << QByteArray("Error=BadAuthentication\n") << "Error=BadAuthentication";
    // A body of white space alone yields an empty message.
    QTest::newRow("nothing") << QByteArray(" \n") << "";
}

void TestShareRequests::serviceMessage()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QCOMPARE(::serviceMessage(body), message);
}

// The main needs no GUI application object. The .moc include is required because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestShareRequests)
#include "tst_sharerequests.moc"
