// Publishing to YouTube and PeerTube against stand-ins of their published protocols on
// 127.0.0.1, over HTTPS: the sign-ins (PKCE checked by the stand-in, the password grant),
// renewing tokens, uploads in pieces whose bytes arrive whole, connections dropped midway and
// resumed where the service says, the services' refusals in their own words, revoked tokens,
// and answers made to misdirect the upload.

#include "share/oauth2.h"
#include "share/peertubesignin.h"
#include "share/pendinguploads.h"
#include "share/publishaccount.h"
#include "share/publishjob.h"
#include "share/resumableupload.h"
#include "share/stallguard.h"
#include "share/youtubesignin.h"

#include "publishstandin.h"
#include "testutils.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(PublishService)

namespace {

// 262144 bytes: the piece size uploadInPieces expects in each Content-Range, and the unit files
// here are sized in.
constexpr qint64 piece = 256 * 1024;

// What publish() saw: published with the video's link, or the failure text with the failed
// signal's second argument in signInNeeded; a wait over 30 s also ends as a failure.
struct Result
{
    bool published = false;
    QUrl link;
    QString failure;
    bool signInNeeded = false;
};

} // namespace

// init() builds a fresh home, server, network manager and browser before every test and cleanup()
// tears them down, so no test sees another's tokens, settings or recorded requests.
class TestPublish : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void youTubeSignIn();
    void youTubeSignInRefused_data();
    void youTubeSignInRefused();
    void peerTubeSignIn();
    void peerTubeTwoFactor();
    void peerTubeSignInRefused_data();
    void peerTubeSignInRefused();

    void uploadInPieces_data();
    void uploadInPieces();
    void droppedConnection_data();
    void droppedConnection();
    void renewsTokens_data();
    void renewsTokens();
    void refusals_data();
    void refusals();
    void revokedToken_data();
    void revokedToken();
    void stalledService();
    void misleadingAnswers_data();
    void misleadingAnswers();
    void removeAccount_data();
    void removeAccount();

private:
    // Signs `account` in through the stand-in.
    void signIn(PublishAccount &account);
    // When keep is given it receives the job, so the caller can still query it afterwards, as
    // uploadInPieces reads bytesSent().
    Result publish(PublishAccount &account, const PublishRequest &request, PublishJob **keep = nullptr);
    PublishRequest request(PublishService service, const QString &path) const;
    void addServiceColumns();

    std::unique_ptr<TestHome> home;
    // Its path is handed to PublishStandIn at construction; cleanup() removes it only after
    // standIn is gone.
    std::unique_ptr<QTemporaryDir> certificates;
    std::unique_ptr<PublishStandIn> standIn;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<BrowserStandIn> browser;
};

void TestPublish::initTestCase()
{
    // QSignalSpy needs signal argument types registered with the meta-type system, and signedIn
    // carries OAuth2Tokens, read back with value<OAuth2Tokens>().
    qRegisterMetaType<OAuth2Tokens>();
    // Short waits between ResumableUpload's tries, set once for the whole run, keep the
    // dropped-connection tests quick.
    ResumableUpload::setRetryDelaysMs({50, 100, 200});
}

void TestPublish::init()
{
    home = std::make_unique<TestHome>();
    forgetPublishing();
    certificates = std::make_unique<QTemporaryDir>();
    standIn = std::make_unique<PublishStandIn>(certificates->path());
    QVERIFY(standIn->isRunning());
    standIn->pointStudioHere();
    network = std::make_unique<QNetworkAccessManager>();
    browser = std::make_unique<BrowserStandIn>();
    // Every YouTubeSignIn hands the address it opens to browser->open; the lambda reaches browser
    // through this, so cleanup() clears the hook first.
    YouTubeSignIn::setDefaultBrowser([this](const QUrl &url) { browser->open(url); });
}

void TestPublish::cleanup()
{
    // Cleared before browser is reset, since the hook would otherwise reach a destroyed object.
    YouTubeSignIn::setDefaultBrowser({});
    // Puts back the limit stalledService() lowers, so the next test starts with 0.
    StallGuard::setLimitMs(0);
    browser.reset();
    network.reset();
    // The server goes after the network manager and before the directory holding its certificates,
    // the opposite order of init().
    standIn.reset();
    certificates.reset();
    home.reset();
}

void TestPublish::addServiceColumns()
{
    QTest::addColumn<PublishService>("service");
}

PublishRequest TestPublish::request(PublishService service, const QString &path) const
{
    PublishRequest asked;
    asked.path = path;
    asked.title = QStringLiteral("Harbour at dawn \u00e9t\u00e9");
    asked.description = QStringLiteral("Line one\nLine two");
    asked.tags = {QStringLiteral("boats"), QStringLiteral("sea side")};
    asked.privacy = Privacy::Unlisted;
    asked.channelId = service == PublishService::PeerTube ? testChannelId : 0;
    return asked;
}

void TestPublish::signIn(PublishAccount &account)
{
    // YouTube signs in through the browser hook set in init(); PeerTube by user name and password
    // against the instance standIn serves.
    if (account.service() == PublishService::YouTube) {
        YouTubeSignIn signIn;
        QSignalSpy done(&signIn, &YouTubeSignIn::signedIn);
        QSignalSpy failed(&signIn, &YouTubeSignIn::failed);
        signIn.start();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty() || !failed.isEmpty(), 20000);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        // store() saves the tokens where a later load() finds them.
        account.tokens = done.first().first().value<OAuth2Tokens>();
        account.store();
        return;
    }
    PeerTubeSignIn signIn(network.get());
    QSignalSpy done(&signIn, &PeerTubeSignIn::signedIn);
    QSignalSpy failed(&signIn, &PeerTubeSignIn::failed);
    signIn.start(standIn->peerTubeInstance(), testPeerTubeUser, testPeerTubePassword);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty() || !failed.isEmpty(), 20000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    // The result stores itself into the account, which gets user name and channels as
    // peerTubeSignIn checks.
    done.first().first().value<PeerTubeSignIn::Result>().storeIn(account);
}

Result TestPublish::publish(PublishAccount &account, const PublishRequest &asked, PublishJob **keep)
{
    // Created with new and not deleted here, so with keep the caller can still read the job after
    // the outcome.
    auto *job = new PublishJob(&account, network.get(), &account);
    if (keep)
        *keep = job;
    QSignalSpy published(job, &PublishJob::published);
    QSignalSpy failed(job, &PublishJob::failed);
    job->start(asked);
    // qWaitFor keeps the event loop running, which network replies need to arrive.
    if (!QTest::qWaitFor([&] { return !published.isEmpty() || !failed.isEmpty(); }, 30000))
        return {false, {}, QStringLiteral("no outcome within 30 s"), false};
    if (!published.isEmpty())
        return {true, published.first().first().toUrl(), {}, false};
    // failed carries the message first and whether signing in again is needed second.
    return {false, {}, failed.first().at(0).toString(), failed.first().at(1).toBool()};
}

// ---- Sign-in

void TestPublish::youTubeSignIn()
{
    YouTubeSignIn signIn;
    QSignalSpy done(&signIn, &YouTubeSignIn::signedIn);
    QSignalSpy failed(&signIn, &YouTubeSignIn::failed);
    signIn.start();
    // The loopback address the browser comes back to listens on 127.0.0.1 alone.
    const QUrl redirect = signIn.redirectAddress();
    QCOMPARE(redirect.scheme(), QStringLiteral("http"));
    QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty() || !failed.isEmpty(), 20000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));

    // The authorization page was asked with a PKCE challenge, and the code was exchanged with
    // its verifier: the stand-in gives tokens only when SHA-256 of the one is the other.
    const QList<QJsonObject> pages = standIn->requests("GET", "/o/oauth2/v2/auth");
    QCOMPARE(pages.size(), 1);
    const QMap<QString, QString> asked = requestQuery(pages.first());
    QCOMPARE(asked.value("code_challenge_method"), QStringLiteral("S256"));
    QCOMPARE(asked.value("client_id"), testClientId);
    // The redirect_uri must point at the port the sign-in listens on.
    QCOMPARE(QUrl(asked.value("redirect_uri")).port(), redirect.port());
    const QList<QJsonObject> exchanges = standIn->requests("POST", "/token");
    QCOMPARE(exchanges.size(), 1);
    const QMap<QString, QString> exchange = formFields(exchanges.first());
    QCOMPARE(exchange.value("grant_type"), QStringLiteral("authorization_code"));
    // pkceChallenge derives the S256 challenge from a verifier; equality shows the verifier sent
    // with the exchange belongs to the challenge sent with the page.
    QCOMPARE(pkceChallenge(exchange.value("code_verifier").toLatin1()),
             asked.value("code_challenge").toLatin1());
    QCOMPARE(exchange.value("redirect_uri"), asked.value("redirect_uri"));

    const OAuth2Tokens tokens = done.first().first().value<OAuth2Tokens>();
    QVERIFY(tokens.access.startsWith("ya29."));
    QVERIFY(tokens.refresh.startsWith("1//"));
    // Over 3000 s left, from the expiry the token answer gave.
    QVERIFY(tokens.expires > QDateTime::currentDateTimeUtc().addSecs(3000));
    // The browser was shown the studio's page, and the loopback address closed behind it.
    QTRY_COMPARE(browser->pagesShown, 1);
    QVERIFY(browser->lastPage.contains("go back to Orvantis"));
    // Connecting after sign-in must fail within 2 s, showing the listener is closed.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
    QVERIFY(!late.waitForConnected(2000));

    // Stored, the tokens come back; the refresh token is in no settings file as it stands
    // only when a keyring runs, else in the owner-only file.
    PublishAccount account(PublishService::YouTube, network.get());
    account.tokens = tokens;
    account.store();
    // A second account for the same service reads what was stored; load() finishes asynchronously
    // and then calls back.
    PublishAccount again(PublishService::YouTube, network.get());
    bool loaded = false;
    again.load(this, [&] { loaded = true; });
    QTRY_VERIFY(loaded);
    QCOMPARE(again.tokens.refresh, tokens.refresh);
    // The settings file these tokens go to must be readable by its owner only.
    QVERIFY(
        ownerOnlyFile(QSettings(QStringLiteral("orvantis"), QStringLiteral("PublishYouTube")).fileName()));
}

void TestPublish::youTubeSignInRefused_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("deny");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("pageAsked");

    // Without a client id the sign-in fails before any page is asked, naming the setting.
    QTest::newRow("no client set") << "youTubeClientId"
                                   << "" << false << "youTubeClientId" << false;
    // CR LF in the client id is refused before any request goes out.
    QTest::newRow("client id with a line break")
        << "youTubeClientId"
        << "id\r\nX-Injected: 1" << false << "copy them again" << false;
    // A wrong secret passes the page but fails at the exchange, with the service's message and
    // error code in parentheses.
    QTest::newRow("wrong client secret")
        << "youTubeClientSecret"
        << "GOCSPX-other" << false << "The OAuth client was not found. (invalid_client)" << true;
    // No setting changes; the server denies consent, so the page is asked but no token given.
    QTest::newRow("consent denied") << ""
                                    << "" << true << "was not allowed in the browser" << true;
}

void TestPublish::youTubeSignInRefused()
{
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(bool, deny);
    QFETCH(QString, expected);
    QFETCH(bool, pageAsked);
    if (!setting.isEmpty())
        setServiceSetting(setting.toLatin1().constData(), value);
    standIn->set("denyConsent", deny);

    YouTubeSignIn signIn;
    QSignalSpy done(&signIn, &YouTubeSignIn::signedIn);
    QSignalSpy failed(&signIn, &YouTubeSignIn::failed);
    signIn.start();
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty() || !done.isEmpty(), 20000);
    QVERIFY(done.isEmpty());
    QVERIFY2(failed.first().first().toString().contains(expected),
             qPrintable(failed.first().first().toString()));
    QCOMPARE(standIn->requests("GET", "/o/oauth2/v2/auth").size(), pageAsked ? 1 : 0);
    QVERIFY(!signIn.isRunning());
}

void TestPublish::peerTubeSignIn()
{
    PublishAccount account(PublishService::PeerTube, network.get());
    signIn(account);
    QCOMPARE(account.userName, testPeerTubeUser);
    // Both channels the instance reports are kept, with testChannelId chosen.
    QCOMPARE(account.channels.size(), 2);
    QCOMPARE(account.channelId, testChannelId);
    QCOMPARE(account.channelName, QStringLiteral("Ann's videos"));

    // The password went to the instance once, form-encoded, and is kept nowhere.
    const QList<QJsonObject> grants = standIn->requests("POST", "/api/v1/users/token");
    QCOMPARE(grants.size(), 1);
    QCOMPARE(formFields(grants.first()).value("password"), testPeerTubePassword);
    // Every file under this test's home, hidden ones included, is searched for the password raw
    // and percent-encoded.
    QDirIterator files(home->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray content = readAll(files.next());
        QVERIFY2(!content.contains(testPeerTubePassword.toUtf8()), qPrintable(files.filePath()));
        QVERIFY2(!content.contains(QUrl::toPercentEncoding(testPeerTubePassword)),
                 qPrintable(files.filePath()));
    }

    PublishAccount again(PublishService::PeerTube, network.get());
    bool loaded = false;
    again.load(this, [&] { loaded = true; });
    QTRY_VERIFY(loaded);
    QVERIFY(again.isSignedIn());
    QCOMPARE(again.instance, QUrl(standIn->peerTubeInstance()));
    QCOMPARE(again.channels.size(), 2);
}

void TestPublish::peerTubeTwoFactor()
{
    // The server asks this user for a one-time code and takes only this one.
    standIn->setPeerTube("otp", QJsonObject{{testPeerTubeUser, "314159"}});
    PeerTubeSignIn signIn(network.get());
    QSignalSpy code(&signIn, &PeerTubeSignIn::oneTimeCodeNeeded);
    QSignalSpy done(&signIn, &PeerTubeSignIn::signedIn);
    QSignalSpy failed(&signIn, &PeerTubeSignIn::failed);
    signIn.start(standIn->peerTubeInstance(), testPeerTubeUser, testPeerTubePassword);
    // The first try ends with oneTimeCodeNeeded, not failed.
    QTRY_COMPARE(code.size(), 1);
    QVERIFY(failed.isEmpty());
    // The same object starts again with the code as a fourth argument.
    signIn.start(standIn->peerTubeInstance(), testPeerTubeUser, testPeerTubePassword,
                 QStringLiteral("314159"));
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(requestHeader(standIn->requests("POST", "/api/v1/users/token").last(), "x-peertube-otp"),
             QByteArray("314159"));
}

void TestPublish::peerTubeSignInRefused_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // requests counts what reached the server; <here> is replaced in the test by the instance
    // address.
    QTest::addColumn<int>("requests");

    const QString here = QStringLiteral("<here>");
    // The instance refuses in its own words, after two requests have reached it.
    QTest::newRow("wrong password") << here << "nope"
                                    << ""
                                    << "Invalid grant: user credentials are invalid" << 2;
    QTest::newRow("plain http elsewhere") << "http://192.0.2.7" << testPeerTubePassword << ""
                                          << "unencrypted" << 0;
    QTest::newRow("a path after the address") << here + "/api/v1/evil" << testPeerTubePassword << ""
                                              << "without a path" << 0;
    QTest::newRow("a header in the code") << here << testPeerTubePassword << "1234\r\nX-Evil: 1"
                                          << "authenticator" << 0;
    // Nothing listens on port 1; the failure names the address and no request reaches the server.
    QTest::newRow("nothing listens") << "https://127.0.0.1:1" << testPeerTubePassword << ""
                                     << "127.0.0.1:1" << 0;
}

void TestPublish::peerTubeSignInRefused()
{
    QFETCH(QString, instance);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    // Done at run time because the data rows cannot know the server's address.
    instance.replace(QStringLiteral("<here>"), standIn->peerTubeInstance());

    PeerTubeSignIn signIn(network.get());
    QSignalSpy failed(&signIn, &PeerTubeSignIn::failed);
    signIn.start(instance, testPeerTubeUser, password, code);
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 20000);
    QVERIFY2(failed.first().first().toString().contains(expected),
             qPrintable(failed.first().first().toString()));
    QCOMPARE(standIn->http().requestCount(), requests);
}

// ---- Uploads

void TestPublish::uploadInPieces_data()
{
    addServiceColumns();
    QTest::newRow("YouTube") << PublishService::YouTube;
    QTest::newRow("PeerTube") << PublishService::PeerTube;
}

void TestPublish::uploadInPieces()
{
    QFETCH(PublishService, service);
    const QString video = home->path() + QStringLiteral("/clip.mp4");
    // 4 × 262144 + 12345 = 1060921 bytes: four full pieces and a fifth of 12345.
    QVERIFY(writeNoise(video, 4 * piece + 12345));
    PublishAccount account(service, network.get());
    signIn(account);

    PublishJob *job = nullptr;
    const Result outcome = publish(account, request(service, video), &job);
    QVERIFY2(outcome.published, qPrintable(outcome.failure));

    // Five pieces in order, each where the one before ended, and the bytes arrived whole.
    const QList<QJsonObject> pieces = standIn->pieces();
    QCOMPARE(pieces.size(), 5);
    for (int i = 0; i < pieces.size(); ++i) {
        const qint64 from = i * piece;
        // For the last piece: from 1048576, to min(1310720, 1060921) − 1 = 1060920, so it reads
        // bytes 1048576-1060920/1060921.
        const qint64 to = qMin(from + piece, 4 * piece + 12345) - 1;
        QCOMPARE(requestHeader(pieces.at(i), "Content-Range"),
                 QStringLiteral("bytes %1-%2/%3").arg(from).arg(to).arg(4 * piece + 12345).toLatin1());
    }
    const QList<QJsonObject> uploads = standIn->uploads();
    QCOMPARE(uploads.size(), 1);
    QVERIFY(uploads.first().value("done").toBool());
    // The hash of what the server assembled equals the file's, so the bytes arrived whole and in
    // order.
    QCOMPARE(uploads.first().value("sha256").toString(), fileHash(video));
    QCOMPARE(job->bytesSent(), 4 * piece + 12345);

    // The details as asked, and the page of the video from the service's answer.
    const QJsonObject meta = uploads.first().value("meta").toObject();
    if (service == PublishService::YouTube) {
        QCOMPARE(meta.value("snippet").toObject().value("title").toString(), request(service, video).title);
        QCOMPARE(meta.value("snippet").toObject().value("tags").toArray().size(), 2);
        QCOMPARE(meta.value("status").toObject().value("privacyStatus").toString(),
                 QStringLiteral("unlisted"));
        QCOMPARE(uploads.first().value("type").toString(), QStringLiteral("video/mp4"));
        QCOMPARE(outcome.link.path(), QStringLiteral("/watch"));
        QVERIFY(outcome.link.query().startsWith("v=vid"));
        QCOMPARE(account.userName, QStringLiteral("Ann's Channel"));
    } else {
        QCOMPARE(meta.value("name").toString(), request(service, video).title);
        QCOMPARE(meta.value("channelId").toInt(), testChannelId);
        QCOMPARE(meta.value("privacy").toInt(), 2);
        QCOMPARE(meta.value("filename").toString(), QStringLiteral("clip.mp4"));
        QVERIFY(outcome.link.path().startsWith("/w/pt"));
    }
    QCOMPARE(outcome.link.host(), QStringLiteral("127.0.0.1"));
    // Once it has ended, nothing is kept of it.
    QVERIFY(pendingUploads().isEmpty());
}

void TestPublish::droppedConnection_data()
{
    addServiceColumns();
    QTest::addColumn<qint64>("resumedAt");
    // The piece at 512 KiB breaks off after 300000 bytes. YouTube keeps what arrived in whole
    // 256 KiB units, PeerTube every byte: the upload goes on where each says.
    QTest::newRow("YouTube") << PublishService::YouTube << qint64(512 * 1024 + 256 * 1024);
    // YouTube resumes at 786432, 524288 + 262144, redoing the 37856 bytes past the last whole
    // unit; PeerTube at 524288 + 300000 = 824288.
    QTest::newRow("PeerTube") << PublishService::PeerTube << qint64(512 * 1024 + 300000);
}

void TestPublish::droppedConnection()
{
    QFETCH(PublishService, service);
    QFETCH(qint64, resumedAt);
    // 3 × 524288 + 777 = 1573641 bytes, with the piece size raised to 512 KiB just below.
    const qint64 size = 3 * 512 * 1024 + 777;
    standIn->pointStudioHere(512 * 1024);
    // The piece starting at 524288 breaks off after 300000 of its bytes.
    standIn->set("dropPiece", QJsonObject{{"start", 512 * 1024}, {"after", 300000}});
    const QString video = home->path() + QStringLiteral("/clip.mp4");
    QVERIFY(writeNoise(video, size));
    PublishAccount account(service, network.get());
    signIn(account);

    const Result outcome = publish(account, request(service, video));
    QVERIFY2(outcome.published, qPrintable(outcome.failure));
    const QJsonObject upload = standIn->uploads().value(0);
    QCOMPARE(upload.value("sha256").toString(), fileHash(video));

    // After the piece that broke off: a question, then the next piece from where the service
    // said it stands.
    const QList<QJsonObject> pieces = standIn->pieces();
    // Keeps the last piece that starts at 524288; two requests must follow it.
    int dropped = -1;
    for (int i = 0; i < pieces.size(); ++i) {
        if (requestHeader(pieces.at(i), "Content-Range").startsWith(QByteArray("bytes 524288-")))
            dropped = i;
    }
    QVERIFY(dropped >= 0 && dropped + 2 < pieces.size());
    QCOMPARE(requestHeader(pieces.at(dropped + 1), "Content-Range"), "bytes */" + QByteArray::number(size));
    QVERIFY2(requestHeader(pieces.at(dropped + 2), "Content-Range")
                 .startsWith("bytes " + QByteArray::number(resumedAt) + '-'),
             requestHeader(pieces.at(dropped + 2), "Content-Range").constData());
    // Nothing went twice but what was on its way when the connection broke.
    qint64 received = 0;
    for (const QJsonObject &put : pieces)
        received += requestBody(put).size();
    // The allowance is at most one 512 KiB piece beyond the file's size.
    QVERIFY2(received <= size + 512 * 1024, qPrintable(QString::number(received)));
}

void TestPublish::renewsTokens_data()
{
    addServiceColumns();
    QTest::addColumn<bool>("byClock");
    QTest::newRow("YouTube, expired by the clock") << PublishService::YouTube << true;
    QTest::newRow("YouTube, refused by the service") << PublishService::YouTube << false;
    QTest::newRow("PeerTube, expired by the clock") << PublishService::PeerTube << true;
    QTest::newRow("PeerTube, refused by the service") << PublishService::PeerTube << false;
}

void TestPublish::renewsTokens()
{
    QFETCH(PublishService, service);
    QFETCH(bool, byClock);
    const QString video = home->path() + QStringLiteral("/clip.webm");
    QVERIFY(writeNoise(video, piece + 10));
    PublishAccount account(service, network.get());
    signIn(account);
    const QByteArray oldRefresh = account.tokens.refresh;
    if (byClock) {
        // Expired 5 s ago and stored, so the job sees the expiry before sending anything.
        account.tokens.expires = QDateTime::currentDateTimeUtc().addSecs(-5);
        account.store();
    } else {
        // The tokens still look valid locally, but the server refuses them, so the first request
        // fails.
        standIn->expireAccessTokens();
    }

    const Result outcome = publish(account, request(service, video));
    QVERIFY2(outcome.published, qPrintable(outcome.failure));
    const QString tokenPath = service == PublishService::YouTube ? "/token" : "/api/v1/users/token";
    // The last token request is the renewal; the earlier ones were the sign-in.
    const QMap<QString, QString> renewal = formFields(standIn->requests("POST", tokenPath).last());
    QCOMPARE(renewal.value("grant_type"), QStringLiteral("refresh_token"));
    QCOMPARE(renewal.value("refresh_token").toLatin1(), oldRefresh);
    // By the clock the token is renewed before the service sees it; refused, once after.
    const QString openPath =
        service == PublishService::YouTube ? "/upload/youtube/v3/videos" : "/api/v1/videos/upload-resumable";
    QCOMPARE(standIn->requests("POST", openPath).size(), byClock ? 1 : 2);
    // Google keeps its refresh token, PeerTube hands out a new one: both are kept.
    PublishAccount stored(service, network.get());
    bool loaded = false;
    stored.load(this, [&] { loaded = true; });
    QTRY_VERIFY(loaded);
    QCOMPARE(stored.tokens.refresh == oldRefresh, service == PublishService::YouTube);
    QVERIFY(!stored.tokens.refresh.isEmpty());
}

void TestPublish::refusals_data()
{
    addServiceColumns();
    QTest::addColumn<QString>("expected");
    QTest::newRow("YouTube quota")
        << PublishService::YouTube
        << "YouTube refused the video: The request cannot be completed because you have "
           "exceeded your quota. (quotaExceeded)";
    QTest::newRow("PeerTube quota") << PublishService::PeerTube
                                    << "refused the video: User video quota is exceeded with this video. "
                                       "(quota_reached)";
}

void TestPublish::refusals()
{
    QFETCH(PublishService, service);
    QFETCH(QString, expected);
    // Both switches are set on every row, so whichever service a row uses refuses; PeerTube's
    // quota of 1000 is below the 262144-byte file.
    standIn->set("quotaExceeded", true);
    standIn->setPeerTube("quota", 1000);
    const QString video = home->path() + QStringLiteral("/clip.mp4");
    QVERIFY(writeNoise(video, piece));
    PublishAccount account(service, network.get());
    signIn(account);

    const Result outcome = publish(account, request(service, video));
    QVERIFY(!outcome.published);
    QVERIFY2(outcome.failure.contains(expected), qPrintable(outcome.failure));
    // The refusal keeps the service's words but no markup.
    QVERIFY(!outcome.failure.contains(QLatin1Char('<')));
    QVERIFY(!outcome.signInNeeded);
    QVERIFY(standIn->pieces().isEmpty());
    // A refusal needs no new sign-in: nothing was uploaded and the account stays signed in.
    QVERIFY(account.isSignedIn());
}

void TestPublish::revokedToken_data()
{
    addServiceColumns();
    QTest::newRow("YouTube") << PublishService::YouTube;
    QTest::newRow("PeerTube") << PublishService::PeerTube;
}

void TestPublish::revokedToken()
{
    QFETCH(PublishService, service);
    const QString video = home->path() + QStringLiteral("/clip.mp4");
    QVERIFY(writeNoise(video, 3 * piece));
    PublishAccount account(service, network.get());
    signIn(account);
    // Revoked at the service (in the account's security settings, say) after the first piece.
    standIn->set("pieceDelay", 0.5);
    // Run here rather than through publish() so tokens can be revoked while the job is still
    // slowed by pieceDelay.
    PublishJob job(&account, network.get());
    QSignalSpy failed(&job, &PublishJob::failed);
    QSignalSpy progress(&job, &PublishJob::progress);
    job.start(request(service, video));
    // Waits until the server holds some of the upload.
    QTRY_VERIFY_WITH_TIMEOUT(
        !standIn->uploads().isEmpty() && standIn->uploads().first().value("held").toInt() > 0, 20000);
    standIn->revokeTokens();
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 20000);
    // The second argument of failed asks for a new sign-in.
    QVERIFY(failed.first().at(1).toBool());
    QVERIFY2(failed.first().at(0).toString().contains("Sign in again"),
             qPrintable(failed.first().at(0).toString()));
    QVERIFY(!account.isSignedIn());
    // The upload is kept: signed in again, it goes on where it stopped.
    QCOMPARE(pendingUploads().size(), 1);
    standIn->set("pieceDelay", 0);
    signIn(account);
    // What the server already holds, read before resuming.
    const qint64 held = standIn->uploads().first().value("held").toInteger();
    const Result outcome = publish(account, request(service, video));
    QVERIFY2(outcome.published, qPrintable(outcome.failure));
    // Still one upload on the server: the job resumed it rather than opening another.
    QCOMPARE(standIn->uploads().size(), 1);
    QCOMPARE(standIn->uploads().first().value("sha256").toString(), fileHash(video));
    QVERIFY(held > 0);
}

void TestPublish::stalledService()
{
    // StallGuard ends a connection on which nothing moves for 400 ms, far under the pieceDelay of
    // 4.
    StallGuard::setLimitMs(400);
    standIn->set("pieceDelay", 4);
    const QString video = home->path() + QStringLiteral("/clip.mp4");
    QVERIFY(writeNoise(video, piece + 1));
    PublishAccount account(PublishService::PeerTube, network.get());
    signIn(account);
    QElapsedTimer clock;
    clock.start();
    const Result outcome = publish(account, request(PublishService::PeerTube, video));
    QVERIFY(!outcome.published);
    // 400 ms appears as 0.4 s, after the instance's host and port from authority().
    QVERIFY2(outcome.failure.startsWith(
                 QStringLiteral("PeerTube (%1) did not respond: nothing was sent or received for "
                                "0.4 s.")
                     .arg(QUrl(standIn->peerTubeInstance()).authority())),
             qPrintable(outcome.failure));
    QVERIFY(clock.elapsed() < 3500);
    // Kept for the next start of the studio.
    QCOMPARE(pendingUploads().size(), 1);
    // False because the guard stopped the upload, not the user.
    QVERIFY(!pendingUploads().first().stoppedByUser);
}

void TestPublish::misleadingAnswers_data()
{
    addServiceColumns();
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("headerName");
    QTest::addColumn<QString>("headerValue");
    // Each row replaces the server's answer to method and path with its status, body and one
    // header; expected is a substring of the failure.
    QTest::addColumn<QString>("expected");

    const QString youTubeOpen = QStringLiteral("/upload/youtube/v3/videos");
    const QString peerTubeOpen = QStringLiteral("/api/v1/videos/upload-resumable");
    // The session address is on another host, so it is refused before any byte is sent.
    QTest::newRow("YouTube session on another host")
        << PublishService::YouTube << "POST" << youTubeOpen << 200 << QByteArray() << "Location"
        << "https://127.0.0.2:1/upload/youtube/v3/videos?upload_id=x"
        << "without an upload address on its own server";
    QTest::newRow("PeerTube session on another host")
        << PublishService::PeerTube << "POST" << peerTubeOpen << 201 << QByteArray() << "Location"
        << "//127.0.0.2:1/api/v1/videos/upload-resumable?upload_id=x"
        << "without an upload address on its own server";
    QTest::newRow("session over plain http")
        << PublishService::YouTube << "POST" << youTubeOpen << 200 << QByteArray() << "Location"
        << "http://127.0.0.1/upload?upload_id=x"
        << "without an upload address";
    QTest::newRow("no session at all")
        << PublishService::PeerTube << "POST" << peerTubeOpen << 201 << QByteArray() << "X-Other"
        << "1"
        << "without an upload address";
    // Removing every <...> tag from the message leaves "Bad xtitle"; the CR LF in the reason must
    // not reach the failure text, per the check below.
    QTest::newRow("YouTube error page with markup")
        << PublishService::YouTube << "POST" << youTubeOpen << 400
        << QByteArray("{\"error\":{\"code\":400,\"message\":\"<b>Bad</b> "
                      "<script>x</script>title\",\"errors\":[{\"reason\":"
                      "\"invalid\\r\\nTitle\"}]}}")
        << "X-Other"
        << "1"
        << "refused the video: Bad xtitle";
}

void TestPublish::misleadingAnswers()
{
    QFETCH(PublishService, service);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, headerName);
    QFETCH(QString, headerValue);
    QFETCH(QString, expected);
    const QString video = home->path() + QStringLiteral("/clip.mp4");
    QVERIFY(writeNoise(video, piece));
    PublishAccount account(service, network.get());
    signIn(account);
    standIn->http().routeWith(method, path, status, body, "application/json",
                              QJsonObject{{headerName, headerValue}});

    const Result outcome = publish(account, request(service, video));
    QVERIFY(!outcome.published);
    QVERIFY2(outcome.failure.contains(expected), qPrintable(outcome.failure));
    QVERIFY(!outcome.failure.contains(QLatin1Char('\r')) && !outcome.failure.contains(QLatin1Char('<')));
    // Not one byte of the video went anywhere.
    QVERIFY(standIn->pieces().isEmpty());
}

void TestPublish::removeAccount_data()
{
    addServiceColumns();
    QTest::addColumn<QString>("revokePath");
    QTest::newRow("YouTube") << PublishService::YouTube << "/revoke";
    QTest::newRow("PeerTube") << PublishService::PeerTube << "/api/v1/users/revoke-token";
}

void TestPublish::removeAccount()
{
    QFETCH(PublishService, service);
    QFETCH(QString, revokePath);
    PublishAccount account(service, network.get());
    signIn(account);
    const QByteArray refresh = account.tokens.refresh;
    const QString clientSecret = account.clientSecret;
    QString failure = QStringLiteral("not yet");
    // The callback gets an empty string on success or the reason it failed; "not yet" marks that
    // it has not run.
    account.revoke([&](const QString &said) { failure = said; });
    QTRY_VERIFY(failure != QLatin1String("not yet"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(standIn->requests("POST", revokePath).size(), 1);
    // For YouTube the revoke request sends the refresh token as the form field token.
    if (service == PublishService::YouTube)
        QCOMPARE(formFields(standIn->requests("POST", revokePath).first()).value("token").toLatin1(),
                 refresh);
    QVERIFY(!account.isSignedIn());
    // The service no longer takes the refresh token.
    account.tokens.refresh = refresh;
    // With the refresh token put back above, the old client secret is restored too, so
    // renewAccessToken sends credentials the service must now refuse.
    account.clientSecret = clientSecret;
    PublishAccount::Access access;
    bool renewed = false;
    account.renewAccessToken([&](const PublishAccount::Access &result) {
        access = result;
        renewed = true;
    });
    QTRY_VERIFY(renewed);
    QVERIFY(access.signInNeeded);
}

QTEST_MAIN(TestPublish)
#include "tst_publish.moc"
