// The MySpace dialog against a stand-in service on 127.0.0.1 that checks every OAuth
// signature the way the service does: authorisation, uploads, failures, time limits and the
// account across openings.

#include "share/cmyspacewidget.h"
#include "share/oauth.h"

#include "dialogcontrols.h"
#include "httptestserver.h"
#include "testutils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString consumerKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString consumerSecret =
    QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString webHost = QStringLiteral("https://www.myspace.example");
const QString pleasePress =
    QStringLiteral("Press Ok button when you have completed authorization through web browser.");
const QString uploaded =
    QStringLiteral("Upload Sucessfull.\nIt will take some time to update on server,So please keep "
                   "patience. \nLaunch MySpace homepage?");
const QString videosPath = QStringLiteral("/1.0/mediaItems/@me/@self/@videos");

QSettings accountSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("MySpace"));
}

void storeAccount(const QString &token, const QString &secret, const QString &userId)
{
    QSettings settings = accountSettings();
    settings.setValue(QStringLiteral("oauth_token"), token);
    settings.setValue(QStringLiteral("oauth_token_secret"), secret);
    settings.setValue(QStringLiteral("user_id"), userId);
}

// Which account buttons are enabled: Authorize, Change Account, Upload, Remove Authentication.
QString accountButtons(QWidget *dialog)
{
    QString state;
    for (const char *name : {"btnAuth", "btnChangeAccount", "btnUpload", "btnRemoveAuth"})
        state += button(dialog, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return state;
}

QJsonObject oauthOf(const QJsonObject &request)
{
    return request.value("oauth").toObject();
}

QString signedToken(const QJsonObject &request)
{
    return oauthOf(request).value("params").toObject().value("oauth_token").toString();
}

} // namespace

class TestMySpaceDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void authorisation();
    void authorisationFailure_data();
    void authorisationFailure();
    void timedRequests_data();
    void timedRequests();
    void removeAndChangeAccount();
    void upload();
    void uploadFailure_data();
    void uploadFailure();
    void requiredFields_data();
    void requiredFields();
    void stopAndClose();

private:
    // Runs the whole authorisation against the server and returns the dialog's signer state.
    void authorise(CMySpaceWidget &dialog);

    std::unique_ptr<TestHome> home;
    std::unique_ptr<HttpTestServer> server;
    QTemporaryDir folder;
    QString video;
};

void TestMySpaceDialog::initTestCase()
{
    // Settings find their folder once per process: one home for every test here.
    home = std::make_unique<TestHome>();
    // Bytes that look like line ends and delimiters must arrive untouched.
    video = folder.filePath(QStringLiteral("clip.mov"));
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += char(i * 7 % 256);
    bytes += "\r\n--\r\n";
    QVERIFY(writeFile(video, bytes));
}

void TestMySpaceDialog::init()
{
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->isRunning());
    setServiceSetting("mySpaceApi", server->address().toString());
    setServiceSetting("mySpaceWeb", webHost);
    setServiceSetting("mySpaceConsumerKey", consumerKey);
    setServiceSetting("mySpaceConsumerSecret", consumerSecret);
    server->expectOAuth(
        consumerKey, consumerSecret,
        QJsonObject{{"req+token", "req/secret"}, {"acc=token", "acc&secret"}, {"old", "old secret"}});
    server->route("GET", "/request_token", 200,
                  "oauth_token=req%2Btoken&oauth_token_secret=req%2Fsecret&oauth_callback_confirmed=true");
    server->route("GET", "/access_token", 200, "oauth_token_secret=acc%26secret&oauth_token=acc%3Dtoken");
    server->route(
        "GET", "/1.0/albums/@me/@self", 200,
        R"({"entry": [{"album": {"id": 11, "caption": "One"}}, {"album": {"id": 12, "caption": "Two"}}]})");
    server->route("GET", "/1.0/statusmood/@me/@self", 200, R"({"userId": 4242, "status": "fine"})");
    server->route("POST", videosPath, 201, R"({"statusLink": "x"})");
}

void TestMySpaceDialog::cleanup()
{
    accountSettings().clear();
    server.reset();
}

void TestMySpaceDialog::form()
{
    CMySpaceWidget dialog;
    verifyDialogFrame(&dialog, QStringLiteral("MySpace"), QSize(537, 346));
    QCOMPARE(
        control<QLabel>(&dialog, "label_6")->text(),
        QStringLiteral("  Note: MySpace limits video length. Video length can not exceed 100 MB. \n  It is  "
                       "recommended that users publish videos in the 3 -5 minutes range."));
    QCOMPARE(control<QLineEdit>(&dialog, "ttlTxt")->placeholderText(), QStringLiteral("Required*"));
    QCOMPARE(control<QLineEdit>(&dialog, "tagTxt")->placeholderText(), QStringLiteral("Required*"));
    QVERIFY(button(&dialog, "btnMySpace")->styleSheet().contains("icon_myspace_01_hover_32x32.png"));
    QVERIFY(control<QProgressBar>(&dialog, "progressBar")->isHidden());
    QCOMPARE(accountButtons(&dialog), QStringLiteral("1000"));
    QVERIFY(control<QLineEdit>(&dialog, "ttlTxt")->isEnabled());

    BrowserRecorder browser;
    button(&dialog, "btnMySpace")->click();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(webHost)});
}

void TestMySpaceDialog::authorise(CMySpaceWidget &dialog)
{
    ModalWatcher watcher;
    button(&dialog, "btnAuth")->click();
    QCOMPARE(watcher.texts, QStringList{pleasePress});
}

void TestMySpaceDialog::authorisation()
{
    {
        CMySpaceWidget dialog;
        dialog.show();
        BrowserRecorder browser;
        authorise(dialog);

        QCOMPARE(server->requestCount(), 4);
        const QStringList paths{"/request_token", "/access_token", "/1.0/albums/@me/@self",
                                "/1.0/statusmood/@me/@self"};
        const QStringList tokens{"", "req+token", "acc=token", "acc=token"};
        for (int i = 0; i < 4; ++i) {
            const QJsonObject request = server->request(i + 1);
            QCOMPARE(request.value("method").toString(), QStringLiteral("GET"));
            QCOMPARE(request.value("target").toString(), paths.at(i));
            QVERIFY2(oauthOf(request).value("valid").toBool(),
                     qPrintable(oauthOf(request).value("baseString").toString()));
            QCOMPARE(signedToken(request), tokens.at(i));
        }
        // The page where the user lets the studio in, for the request token as it was sent.
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened.at(0).toString(QUrl::FullyEncoded),
                 server->address().toString() +
                     QStringLiteral(
                         "/authorize?oauth_callback=https://www.myspace.example://&oauth_token=req%2Btoken"
                         "&myspaceid.permissions=AddPhotosAlbums%7CAccessToPrivateVideosPhotos"));

        QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
        QCOMPARE(dialog.albums(), (QStringList{"11", "12"}));
        QCOMPARE(dialog.signer()->oauthToken(), QByteArray("acc%3Dtoken"));
        const QSettings settings = accountSettings();
        QCOMPARE(settings.value("oauth_token").toString(), QStringLiteral("acc%3Dtoken"));
        QCOMPARE(settings.value("oauth_token_secret").toString(), QStringLiteral("acc%26secret"));
        QCOMPARE(settings.value("user_id").toString(), QStringLiteral("4242"));
        QVERIFY(ownerOnly(settings.fileName()));
        QVERIFY(!dialog.uploadsStopped());
    }
    // The next opening starts authorised, signing with the stored pair.
    CMySpaceWidget dialog;
    QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
    QCOMPARE(dialog.signer()->oauthToken(), QByteArray("acc%3Dtoken"));
    QCOMPARE(dialog.signer()->oauthTokenSecret(), QByteArray("acc%26secret"));
}

void TestMySpaceDialog::authorisationFailure_data()
{
    QTest::addColumn<QString>("failingPath");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("requests");

    const QString failed = QStringLiteral("MySpace authorization failed.\n\n");
    QTest::newRow("request token refused")
        << "/request_token" << 401 << QByteArray("oauth_problem=signature_invalid")
        << QStringList{failed + "oauth_problem=signature_invalid"} << 1;
    QTest::newRow("access token refused")
        << "/access_token" << 401 << QByteArray("oauth_problem=permission_denied")
        << QStringList{pleasePress, failed + "oauth_problem=permission_denied"} << 2;
    QTest::newRow("no access token") << "/access_token" << 200 << QByteArray("oauth_callback_confirmed=true")
                                     << QStringList{pleasePress, failed + "MySpace sent no access token."}
                                     << 2;
    QTest::newRow("status refused") << "/1.0/statusmood/@me/@self" << 503
                                    << QByteArray(R"({"message": "Try again later"})")
                                    << QStringList{pleasePress, failed + "Try again later"} << 4;
}

void TestMySpaceDialog::authorisationFailure()
{
    QFETCH(QString, failingPath);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, messages);
    QFETCH(int, requests);

    server->route("GET", failingPath, status, body);
    CMySpaceWidget dialog;
    dialog.show();
    BrowserRecorder browser;
    ModalWatcher watcher;
    button(&dialog, "btnAuth")->click();
    QCOMPARE(watcher.texts, messages);
    QCOMPARE(server->requestCount(), requests);
    // Without a request token the browser is not troubled.
    QCOMPARE(browser.opened.size(), requests > 1 ? 1 : 0);
    // An error status is a failure of the dialog's request: uploads of this opening are off.
    QCOMPARE(dialog.uploadsStopped(), status >= 400);
    CMySpaceWidget next;
    QCOMPARE(accountButtons(&next), QStringLiteral("1000"));
}

void TestMySpaceDialog::timedRequests_data()
{
    QTest::addColumn<QString>("slowPath");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("storedToken");

    QTest::newRow("request token") << "/request_token" << QStringList() << 1 << "1000"
                                   << "";
    QTest::newRow("access token") << "/access_token" << QStringList{pleasePress} << 2 << "1000"
                                  << "";
    QTest::newRow("status") << "/1.0/statusmood/@me/@self" << QStringList{pleasePress} << 4 << "0111"
                            << "acc%3Dtoken";
}

void TestMySpaceDialog::timedRequests()
{
    QFETCH(QString, slowPath);
    QFETCH(QStringList, messages);
    QFETCH(int, requests);
    QFETCH(QString, buttons);
    QFETCH(QString, storedToken);

    server->route("GET", slowPath, 200, "oauth_token=late&oauth_token_secret=late", 3);
    {
        CMySpaceWidget dialog;
        dialog.setReplyTimeout(300);
        dialog.show();
        BrowserRecorder browser;
        ModalWatcher watcher;
        QElapsedTimer clock;
        clock.start();
        button(&dialog, "btnAuth")->click();
        QVERIFY(clock.elapsed() < 2500);
        // A step out of time ends silently, and counts as no failure of the dialog.
        QCOMPARE(watcher.texts, messages);
        QCOMPARE(server->requestCount(), requests);
        QCOMPARE(browser.opened.size(), requests > 1 ? 1 : 0);
        QCOMPARE(accountButtons(&dialog), buttons);
        QVERIFY(!dialog.uploadsStopped());
        QCOMPARE(accountSettings().value("oauth_token").toString(), storedToken);
        QVERIFY(!accountSettings().contains("user_id"));
    }
    // Without the user's id the account does not outlast the opening.
    CMySpaceWidget dialog;
    QCOMPARE(accountButtons(&dialog), QStringLiteral("1000"));
}

void TestMySpaceDialog::removeAndChangeAccount()
{
    storeAccount("old", "old%20secret", "7");
    CMySpaceWidget dialog;
    dialog.show();
    QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
    QCOMPARE(dialog.signer()->oauthToken(), QByteArray("old"));

    button(&dialog, "btnRemoveAuth")->click();
    QCOMPARE(accountButtons(&dialog), QStringLiteral("1000"));
    QVERIFY(accountSettings().allKeys().isEmpty());
    QVERIFY(dialog.signer()->oauthToken().isEmpty() && dialog.signer()->oauthTokenSecret().isEmpty());

    // A new authorisation is not signed with the removed account.
    BrowserRecorder browser;
    authorise(dialog);
    QCOMPARE(signedToken(server->request(1)), QString());
    QVERIFY(oauthOf(server->request(1)).value("valid").toBool());
    QCOMPARE(accountSettings().value("user_id").toString(), QStringLiteral("4242"));

    // Change Account: the same, in one press.
    ModalWatcher watcher;
    button(&dialog, "btnChangeAccount")->click();
    QCOMPARE(watcher.texts, QStringList{pleasePress});
    QCOMPARE(server->requestCount(), 8);
    QCOMPARE(signedToken(server->request(5)), QString());
    QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
}

void TestMySpaceDialog::upload()
{
    storeAccount("acc%3Dtoken", "acc%26secret", "4242");
    CMySpaceWidget dialog;
    dialog.setUploadFiles({video});
    dialog.show();
    control<QLineEdit>(&dialog, "ttlTxt")->setText(QStringLiteral("Tom & Jerry #1 – Ёлка"));
    control<QLineEdit>(&dialog, "tagTxt")->setText(QStringLiteral("cats,fun"));
    BrowserRecorder browser;
    ModalWatcher watcher(QMessageBox::Yes);
    QTimer::singleShot(0, &dialog, [&dialog] {
        // While the file goes up: a busy bar, Stop, and the fields locked.
        QVERIFY(control<QProgressBar>(&dialog, "progressBar")->isVisible());
        QCOMPARE(control<QProgressBar>(&dialog, "progressBar")->maximum(), 0);
        QCOMPARE(button(&dialog, "btnCancel")->text(), QStringLiteral("Stop"));
        QCOMPARE(accountButtons(&dialog), QStringLiteral("0000"));
        QVERIFY(!control<QLineEdit>(&dialog, "ttlTxt")->isEnabled());
    });
    button(&dialog, "btnUpload")->click();
    QCOMPARE(watcher.texts, QStringList{uploaded});

    QCOMPARE(server->requestCount(), 1);
    const QJsonObject request = server->request(1);
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(request.value("path").toString(), videosPath);
    const QMap<QString, QString> query = requestQuery(request);
    QCOMPARE(query.value("tags"), QStringLiteral("cats,fun"));
    QCOMPARE(query.value("title"), QStringLiteral("Tom & Jerry #1 – Ёлка"));
    QCOMPARE(query.value("description"), QStringLiteral("   "));
    QCOMPARE(query.value("msCategories"), QStringLiteral("33"));
    QCOMPARE(query.value("type"), QStringLiteral("video"));
    QCOMPARE(query.size(), 5);
    QCOMPARE(requestHeader(request, "Content-Type"), QByteArray("video/mov"));
    const QByteArray bytes = readAll(video);
    QCOMPARE(requestHeader(request, "Content-Length"), QByteArray::number(bytes.size()));
    QVERIFY(requestBody(request) == bytes);
    QVERIFY2(oauthOf(request).value("valid").toBool(),
             qPrintable(oauthOf(request).value("baseString").toString()));
    QCOMPARE(signedToken(request), QStringLiteral("acc=token"));

    // Yes opens the user's videos; the form is ready for the next one.
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(webHost + QStringLiteral("/my/videos"))});
    QVERIFY(control<QProgressBar>(&dialog, "progressBar")->isHidden());
    QCOMPARE(button(&dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
    QVERIFY(control<QLineEdit>(&dialog, "ttlTxt")->text().isEmpty());
    QVERIFY(control<QLineEdit>(&dialog, "ttlTxt")->isEnabled());
    QVERIFY(control<QLineEdit>(&dialog, "tagTxt")->text().isEmpty());

    // A description goes as typed.
    control<QLineEdit>(&dialog, "ttlTxt")->setText(QStringLiteral("t"));
    control<QLineEdit>(&dialog, "tagTxt")->setText(QStringLiteral("x"));
    control<QPlainTextEdit>(&dialog, "descTxt")->setPlainText(QStringLiteral("Line one\nline two & more"));
    button(&dialog, "btnUpload")->click();
    QCOMPARE(requestQuery(server->request(2)).value("description"),
             QStringLiteral("Line one\nline two & more"));
    QVERIFY(oauthOf(server->request(2)).value("valid").toBool());
}

void TestMySpaceDialog::uploadFailure_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("error status") << true << 413 << "Upload Failed\n\nVideo too large";
    QTest::newRow("network error") << false << 0 << "Upload Failed\n\nConnection refused";
}

void TestMySpaceDialog::uploadFailure()
{
    QFETCH(bool, reachable);
    QFETCH(int, status);
    QFETCH(QString, message);

    if (reachable)
        server->route("POST", videosPath, status, R"({"message": "Video too large"})");
    else
        setServiceSetting("mySpaceApi", closedAddress().toString());
    storeAccount("acc%3Dtoken", "acc%26secret", "4242");
    CMySpaceWidget dialog;
    dialog.setUploadFiles({video});
    dialog.show();
    control<QLineEdit>(&dialog, "ttlTxt")->setText(QStringLiteral("t"));
    control<QLineEdit>(&dialog, "tagTxt")->setText(QStringLiteral("x"));
    ModalWatcher watcher(QMessageBox::Yes);
    button(&dialog, "btnUpload")->click();
    QCOMPARE(watcher.texts, QStringList{message});
    QCOMPARE(server->requestCount(), reachable ? 1 : 0);
    QVERIFY(dialog.uploadsStopped());
    QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));

    // Later runs of this opening send nothing, and say so instead of claiming success.
    control<QLineEdit>(&dialog, "ttlTxt")->setText(QStringLiteral("t"));
    control<QLineEdit>(&dialog, "tagTxt")->setText(QStringLiteral("x"));
    button(&dialog, "btnUpload")->click();
    QCOMPARE(watcher.texts.size(), 2);
    QVERIFY(watcher.texts.at(1).startsWith(QStringLiteral("Upload Failed\n\nUploading was stopped")));
    QCOMPARE(server->requestCount(), reachable ? 1 : 0);
}

void TestMySpaceDialog::requiredFields_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tags");

    QTest::newRow("no title") << ""
                              << "x";
    QTest::newRow("no tags") << "t"
                             << "";
}

void TestMySpaceDialog::requiredFields()
{
    QFETCH(QString, title);
    QFETCH(QString, tags);

    storeAccount("acc%3Dtoken", "acc%26secret", "4242");
    CMySpaceWidget dialog;
    dialog.setUploadFiles({video});
    control<QLineEdit>(&dialog, "ttlTxt")->setText(title);
    control<QLineEdit>(&dialog, "tagTxt")->setText(tags);
    ModalWatcher watcher;
    button(&dialog, "btnUpload")->click();
    QCOMPARE(watcher.texts, QStringList{QStringLiteral("Please fill the entire required field")});
    QCOMPARE(server->requestCount(), 0);
    QCOMPARE(control<QLineEdit>(&dialog, "ttlTxt")->text(), title);
}

void TestMySpaceDialog::stopAndClose()
{
    // Stop lets the file under way finish and starts no other.
    server->route("POST", videosPath, 201, "{}", 1);
    storeAccount("acc%3Dtoken", "acc%26secret", "4242");
    CMySpaceWidget dialog;
    dialog.setUploadFiles({video, QString(), video});
    dialog.show();
    control<QLineEdit>(&dialog, "ttlTxt")->setText(QStringLiteral("t"));
    control<QLineEdit>(&dialog, "tagTxt")->setText(QStringLiteral("x"));
    QTimer stopper;
    connect(&stopper, &QTimer::timeout, &dialog, [&] {
        if (server->requestCount() == 1 && button(&dialog, "btnCancel")->text() == QLatin1String("Stop")) {
            QVERIFY(dialog.isWaiting());
            button(&dialog, "btnCancel")->click();
            stopper.stop();
        }
    });
    stopper.start(20);
    ModalWatcher watcher(QMessageBox::No);
    button(&dialog, "btnUpload")->click();
    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(watcher.texts, QStringList{uploaded});
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isWaiting());

    // Cancel closes; any close tells the main window.
    QSignalSpy closed(&dialog, &CMySpaceWidget::closeMyspace);
    button(&dialog, "btnCancel")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(closed.size(), 1);
    dialog.show();
    dialog.close();
    QCOMPARE(closed.size(), 2);
}

QTEST_MAIN(TestMySpaceDialog)
#include "tst_myspacedialog.moc"
