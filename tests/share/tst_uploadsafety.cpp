// Every upload service against the stand-in service, one table per fault class: a service
// that takes the request and never answers, a connection that breaks off after the request,
// and file names made to break the request. Each row is one service's real dialog.

#include "share/cfacebook.h"
#include "share/cmyspacewidget.h"
#include "share/ctwitter.h"
#include "share/stallguard.h"
#include "share/youtubeuploader.h"

#include "dialogcontrols.h"
#include "httptestserver.h"
#include "testutils.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

namespace {

// The five dialog steps under test. YouTube has two rows because sign-in and upload each send
// their own request. The tables store the value as int and the tests cast it back with
// Service(...).
enum Service { MySpaceUpload, TwitterUpload, YouTubeSignIn, YouTubeUpload, FacebookUpload };

// The limit the tests set: far below the stand-in's delay, so only the limit can end a wait.
constexpr int stallLimitMs = 400;
constexpr double serverDelaySeconds = 4;

struct Step
{
    QString method;
    QString path;
    QByteArray okReply;
};

// Maps each row's service to the one request its dialog sends. Every enumerator has a case, so the
// empty Step at the end is reached only for an int outside the enum.
Step stepOf(Service service)
{
    switch (service) {
    case MySpaceUpload:
        return {"POST", "/1.0/mediaItems/@me/@self/@videos", "{}"};
    case TwitterUpload:
        return {"POST", "/api/uploadAndPost", "<rsp stat=\"ok\"></rsp>"};
    case YouTubeSignIn:
        return {"POST", "/youtube/accounts/ClientLogin", "SID=s\nAuth=T0ken\n"};
    case YouTubeUpload:
        return {"POST", "/feeds/api/users/default/uploads", "<entry/>"};
    case FacebookUpload:
        return {"POST", "/me/videos", "{\"id\": \"1\"}"};
    }
    return {};
}

} // namespace

// Each data-driven test runs once per row. init gives every row a fresh server, and cleanup wipes
// the stored accounts, so no row sees another row's requests or account.
class TestUploadSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hangs_data();
    void hangs();
    void droppedConnection_data();
    void droppedConnection();
    void hostileFileNames_data();
    void hostileFileNames();

private:
    // The table shared by hangs and droppedConnection. The name column is the word that starts the
    // expected hang message. droppedConnection fetches only the service column.
    void addServiceRows();
    // Points `service` at the stand-in, stores an account for it, opens its dialog on `file`,
    // runs the step, and returns what the message boxes said by the time one has been shown.
    QStringList run(Service service, const QString &file);

    std::unique_ptr<TestHome> home;
    // Rebuilt in init and destroyed in cleanup, so requestCount and the routes start afresh for
    // every row.
    std::unique_ptr<HttpTestServer> server;
    // Holds the 200000-byte clip and every file written under a hostile name. It lives as long as
    // the fixture.
    QTemporaryDir folder;
    QString video;
};

void TestUploadSafety::initTestCase()
{
    home = std::make_unique<TestHome>();
    // The limit is set once, before any dialog is built. The "0.4 s" in the message hangs expects
    // is this 400 ms.
    StallGuard::setLimitMs(stallLimitMs);
    video = folder.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(writeFile(video, QByteArray(200000, 'v')));
}

void TestUploadSafety::init()
{
    // A new server each row; its address goes into every service's setting below.
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->isRunning());
    const QString address = server->address().toString();
    // All five services point at the same address, so one server receives whichever request the
    // row sends. The route set by each test then decides how that path answers.
    for (const char *key :
         {"mySpaceApi", "twitterRelay", "youTubeAccounts", "youTubeUploads", "facebookVideo"})
        setServiceSetting(key, address);
    // The MySpace dialog's consumer key and secret are set for every row as well.
    setServiceSetting("mySpaceConsumerKey", QStringLiteral("ck"));
    setServiceSetting("mySpaceConsumerSecret", QStringLiteral("cs"));
}

void TestUploadSafety::cleanup()
{
    // Clears the settings of all four applications under "orvantis", so the account that run()
    // stores for one row does not carry into the next.
    for (const char *application : {"MySpace", "Twitter", "YouTube", "Facebook"})
        QSettings(QStringLiteral("orvantis"), QLatin1String(application)).clear();
    server.reset();
}

void TestUploadSafety::addServiceRows()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("name");

    QTest::newRow("MySpace upload") << int(MySpaceUpload) << "MySpace";
    QTest::newRow("Twitter upload") << int(TwitterUpload) << "The Twitter relay";
    QTest::newRow("YouTube sign-in") << int(YouTubeSignIn) << "YouTube";
    QTest::newRow("YouTube upload") << int(YouTubeUpload) << "YouTube";
    QTest::newRow("Facebook upload") << int(FacebookUpload) << "Facebook";
}

QStringList TestUploadSafety::run(Service service, const QString &file)
{
    // The watcher's argument is the answer given to each box. With No, a closing question such as
    // "Launch YouTube homepage?" is declined.
    ModalWatcher watcher(QMessageBox::No);
    // Polls the event loop for up to 20 s until a box text has been recorded. Only the YouTube
    // cases call it. Their dialog is a local of the case block, so the wait has to happen before
    // the block ends and destroys it. The other cases return straight after click().
    const auto waitForWords = [&watcher] { QTRY_VERIFY_WITH_TIMEOUT(!watcher.texts.isEmpty(), 20000); };
    switch (service) {
    case MySpaceUpload: {
        // sync() writes the account out before the dialog reads it.
        QSettings settings(QStringLiteral("orvantis"), QStringLiteral("MySpace"));
        settings.setValue("oauth_token", "t");
        settings.setValue("oauth_token_secret", "s");
        settings.setValue("user_id", "1");
        settings.sync();
        CMySpaceWidget dialog;
        dialog.setUploadFiles({file});
        dialog.show();
        line(&dialog, "ttlTxt")->setText(QStringLiteral("t"));
        line(&dialog, "tagTxt")->setText(QStringLiteral("x"));
        button(&dialog, "btnUpload")->click();
        break;
    }
    case TwitterUpload: {
        QSettings settings(QStringLiteral("orvantis"), QStringLiteral("Twitter"));
        settings.setValue("Twitter/uname", "ann");
        settings.setValue("Twitter/pass", "pw");
        settings.sync();
        Ctwitter dialog;
        dialog.setUploadFiles({file});
        dialog.show();
        button(&dialog, "btnUpload")->click();
        break;
    }
    // No account is stored here. Authorize unlocks the account fields, and Authenticate sends the
    // sign-in.
    case YouTubeSignIn: {
        YoutubeUploader dialog;
        // refreshAccountState loads whatever account is stored. Here the store was cleared, so the
        // dialog opens without one.
        dialog.refreshAccountState();
        dialog.show();
        button(&dialog, "newAuthBtn")->click();
        line(&dialog, "unameLEdit")->setText(QStringLiteral("ann@example.com"));
        line(&dialog, "passLEdit")->setText(QStringLiteral("pw"));
        button(&dialog, "authBtn")->click();
        waitForWords();
        break;
    }
    case YouTubeUpload: {
        // Upload needs a stored name, password and token. Only after refreshAccountState are the
        // upload fields enabled.
        QSettings settings(QStringLiteral("orvantis"), QStringLiteral("YouTube"));
        settings.setValue("username", "ann@example.com");
        settings.setValue("password", "pw");
        settings.setValue("auth", "T0ken");
        settings.sync();
        YoutubeUploader dialog;
        dialog.refreshAccountState();
        dialog.setUploadFiles({file});
        dialog.show();
        line(&dialog, "titleLEdit")->setText(QStringLiteral("t"));
        button(&dialog, "uploadBtn")->click();
        waitForWords();
        break;
    }
    case FacebookUpload: {
        QSettings settings(QStringLiteral("orvantis"), QStringLiteral("Facebook"));
        settings.setValue("access_token", "T0ken");
        settings.sync();
        CFacebook dialog;
        dialog.setUploadFiles({file});
        dialog.show();
        line(&dialog, "vttlText")->setText(QStringLiteral("t"));
        button(&dialog, "btnUpload")->click();
        break;
    }
    }
    // Whatever the boxes said while this row's dialog was alive.
    return watcher.texts;
}

void TestUploadSafety::hangs_data()
{
    addServiceRows();
}

void TestUploadSafety::hangs()
{
    QFETCH(int, service);
    QFETCH(QString, name);

    // The route answers only after 4 s. The clock measures how long run() takes to report.
    const Step step = stepOf(Service(service));
    server->route(step.method, step.path, 200, step.okReply, serverDelaySeconds);
    QElapsedTimer clock;
    clock.start();
    const QStringList texts = run(Service(service), video);

    // Ended by the limit, long before the service would have answered, and told with the
    // service's name.
    QVERIFY2(clock.elapsed() < qint64(serverDelaySeconds * 1000) - 500,
             qPrintable(QString::number(clock.elapsed())));
    // Example: for the Facebook row the text must contain "Facebook did not respond: nothing was
    // sent or received for 0.4 s.".
    const QString expected =
        name + QStringLiteral(" did not respond: nothing was sent or received for 0.4 s.");
    QVERIFY2(texts.join(QLatin1Char('\n')).contains(expected), qPrintable(texts.join(QStringLiteral(" | "))));
    QCOMPARE(server->requestCount(), 1);
}

void TestUploadSafety::droppedConnection_data()
{
    addServiceRows();
}

void TestUploadSafety::droppedConnection()
{
    QFETCH(int, service);

    const Step step = stepOf(Service(service));
    server->dropConnection(step.method, step.path);
    const QStringList texts = run(Service(service), video);

    // A failure, told; and the request reached the service once, not once more for every
    // connection the network layer could open again.
    const QString words = texts.join(QStringLiteral(" | "));
    // Some text must have been shown, and none of it may be the success text. The success text is
    // matched as the dialogs spell it.
    QVERIFY2(!texts.isEmpty() && !words.contains(QLatin1String("Sucessfull")), qPrintable(words));
    // Waits so that a request sent again would still arrive before the count. Without the wait, a
    // late retry would go unseen.
    QTest::qWait(500);
    QCOMPARE(server->requestCount(), 1);
}

void TestUploadSafety::hostileFileNames_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("name");

    // Each name tries something different in the part's header: a quote that closes filename and
    // adds a name parameter, CR LF with an extra header, CR LF CR LF that ends the headers early,
    // and non-ASCII text with a quote.
    const QStringList names{"a\"; name=\"evil.mp4", "clip.mp4\r\nX-Evil: 1", "b\r\nX-Evil: 1\r\n\r\n.mp4",
                            QStringLiteral("Ёлка \"x\".mov")};
    // YouTube sign-in sends no file, so it has no rows here. That gives 4 services × 4 names = 16
    // rows, tagged like "Twitter, name 2".
    const QList<QPair<Service, const char *>> services{{MySpaceUpload, "MySpace"},
                                                       {TwitterUpload, "Twitter"},
                                                       {YouTubeUpload, "YouTube"},
                                                       {FacebookUpload, "Facebook"}};
    for (const auto &[service, label] : services) {
        for (qsizetype i = 0; i < names.size(); ++i)
            QTest::addRow("%s, name %d", label, int(i + 1)) << int(service) << names.at(i);
    }
}

void TestUploadSafety::hostileFileNames()
{
    QFETCH(int, service);
    QFETCH(QString, name);

    const QString path = folder.filePath(name);
    QVERIFY(writeFile(path, "video bytes"));
    const Step step = stepOf(Service(service));
    // No delay is given, so the reply comes at once.
    server->route(step.method, step.path, 200, step.okReply);
    run(Service(service), path);

    const QJsonObject request = server->request(1);
    QCOMPARE(request.value("path").toString(), step.path);
    QCOMPARE(server->requestCount(), 1);
    // No header of the request, and no header line of any part, comes from the name.
    for (const auto &[header, value] : requestHeaders(request))
        QVERIFY2(header.compare("X-Evil", Qt::CaseInsensitive) != 0 && !value.contains('\r'),
                 header.constData());
    // MySpace sends the video as the raw body, not as a multipart. Its type must be one of three
    // values, and the body must be exactly the file's bytes.
    if (service == MySpaceUpload) {
        const QByteArray type = requestHeader(request, "Content-Type");
        QVERIFY(type == "video/mp4" || type == "video/mov" || type == "application/octet-stream");
        QCOMPARE(requestBody(request), QByteArray("video bytes"));
        return;
    }
    const QList<RecordedPart> parts = multipartParts(request);
    QVERIFY(request.value("multipart").toObject().value("closed").toBool());
    // Part counts: Twitter 3, YouTube 2 (entry first, then video), Facebook 1. The video is part 1
    // for YouTube and part 0 for the others.
    QCOMPARE(parts.size(), service == TwitterUpload ? 3 : service == YouTubeUpload ? 2 : 1);
    const RecordedPart &video = parts.at(service == YouTubeUpload ? 1 : 0);
    QCOMPARE(video.content, QByteArray("video bytes"));
    // YouTube carries the file name in a header of the request, not in a part's disposition, and
    // the header loop has already checked that.
    if (service == YouTubeUpload)
        return;
    // Exactly two part headers, with the disposition first. An injected line would add a third.
    QCOMPARE(video.headers.size(), 2);
    QVERIFY(video.headers.at(0).startsWith(QLatin1String("Content-Disposition: form-data; ")));
    // The name itself travels exactly: in its extended form, or plain when it is plain ASCII.
    const QString disposition = video.headers.at(0);
    // section() takes everything after the first separator. For filename="clip.mp4" that is
    // clip.mp4", and chopped(1) drops the closing quote. The extended form is percent-decoded as
    // UTF-8.
    const QString sent = disposition.contains(QLatin1String("filename*="))
                             ? QUrl::fromPercentEncoding(
                                   disposition.section(QStringLiteral("filename*=UTF-8''"), 1).toLatin1())
                             : disposition.section(QStringLiteral("filename=\""), 1).chopped(1);
    // Twitter is expected to send baseName, which is everything before the first dot. For
    // "clip.mp4\r\nX-Evil: 1" that is "clip". The others send the whole file name.
    QCOMPARE(sent, service == TwitterUpload ? QFileInfo(path).baseName() : QFileInfo(path).fileName());
}

QTEST_MAIN(TestUploadSafety)
#include "tst_uploadsafety.moc"
