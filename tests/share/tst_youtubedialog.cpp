// The YouTube dialog against a stand-in service on 127.0.0.1: sign-in over TLS with a test
// certificate, the account across openings, the upload request as a multipart and an XML
// parser read it, and every kind of reply.

#include "share/youtuberequests.h"
#include "share/youtubeuploader.h"

#include "dialogcontrols.h"
#include "httptestserver.h"
#include "testcertificate.h"
#include "testutils.h"

#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The whole text of the success box. The tests compare it exactly, and Yes on it opens the site.
const QString uploaded = QStringLiteral("Upload Sucessfull. \n\n Launch YouTube homepage?");
// The first part of every upload failure box. The detail that follows it differs per row.
const QString authenticationError =
    QStringLiteral("There is some authentication error.\nPlease check your user name and password\n\n");
const QString loginPath = QStringLiteral("/youtube/accounts/ClientLogin");
const QString uploadPath = QStringLiteral("/feeds/api/users/default/uploads");
// Read from the youTubeSite setting. The tests see it only in the URLs the BrowserRecorder
// records.
const QString site = QStringLiteral("https://youtube.example");

// The store where the dialog keeps its account. cleanup clears it, and several tests check that it
// is empty.
QSettings accountSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("YouTube"));
}

// A signed-in account as the dialog saves it. The token is a QByteArray, and after
// refreshAccountState the dialog reports signedIn.
void storeAccount()
{
    QSettings settings = accountSettings();
    settings.setValue(QStringLiteral("username"), QStringLiteral("ann@example.com"));
    settings.setValue(QStringLiteral("password"), QStringLiteral("pw"));
    settings.setValue(QStringLiteral("auth"), QByteArray("T0ken"));
}

// Enabled or not: Authorize, Change Account, Remove Authentication, Authenticate, the two
// account fields, title, description, tags, Upload.
QString controls(QWidget *dialog)
{
    // One character per control, '1' if enabled, in the order listed above.
    QString state;
    for (const char *name : {"newAuthBtn", "changeAuthBtn", "removeAuthBtn", "authBtn", "unameLEdit",
                             "passLEdit", "titleLEdit", "descTEdit", "tagLEdit", "uploadBtn"})
        state += dialog->findChild<QWidget *>(QLatin1String(name))->isEnabled() ? QLatin1Char('1')
                                                                                : QLatin1Char('0');
    return state;
}

// Only Authorize is enabled.
const QString noAccount = QStringLiteral("1000000000");
// Authorize, Authenticate and the two account fields are enabled.
const QString enteringCredentials = QStringLiteral("1001110000");
// Change Account, Remove Authentication, title, description, tags and Upload are enabled.
const QString signedIn = QStringLiteral("0110001111");

} // namespace

// Each test gets a fresh HTTPS server with both routes, and cleanup empties the account store.
class TestYouTubeDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void signIn();
    void signInFailure_data();
    void signInFailure();
    void accountAcrossOpenings();
    void upload();
    void uploadFailure_data();
    void uploadFailure();
    void progress();
    void cancelAndClose();

private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<HttpTestServer> server;
    QTemporaryDir folder;
    QString video;
};

void TestYouTubeDialog::initTestCase()
{
    home = std::make_unique<TestHome>();
    // Writes the certificate files under the "server" base name in folder. The server uses them,
    // and server.pem is trusted before any server starts.
    QVERIFY(makeCertificate(folder.path(), QStringLiteral("server")));
    trustCertificate(folder.filePath(QStringLiteral("server.pem")));
    // The folders are the user's business; only the file name goes out.
    video = folder.filePath(QStringLiteral("My Videos/Été clip.avi"));
    // 11 is coprime to 256, so i*11 % 256 runs through all 256 byte values, CR, LF and '-' among
    // them. The trailing "\r\n--\r\n" looks like the start of a boundary line. The upload test
    // requires all these bytes to come back whole.
    QByteArray bytes;
    for (int i = 0; i < 60000; ++i)
        bytes += char(i * 11 % 256);
    bytes += "\r\n--\r\n";
    QVERIFY(writeFile(video, bytes));
    // The key reaches the upload as the header "X-GData-Key: key=AI39si-dev_KEY".
    setServiceSetting("youTubeSite", site);
    setServiceSetting("youTubeDeveloperKey", QStringLiteral("AI39si-dev_KEY"));
}

void TestYouTubeDialog::init()
{
    // HTTPS, as the password goes out; the test's own certificate is trusted.
    server = std::make_unique<HttpTestServer>(folder.filePath(QStringLiteral("server")));
    QVERIFY(server->isRunning());
    // The sign-in must go to an https address.
    QCOMPARE(server->address().scheme(), QStringLiteral("https"));
    setServiceSetting("youTubeAccounts", server->address().toString());
    setServiceSetting("youTubeUploads", server->address().toString());
    // The Auth line holds a second '=', and signIn expects only "T0ken" to be kept from it.
    server->route("POST", loginPath, 200, "SID=s1d\nLSID=ls1d\nAuth=T0ken=x\n");
    server->route("POST", uploadPath, 201, "<?xml version='1.0'?><entry/>");
}

void TestYouTubeDialog::cleanup()
{
    // Clearing the store keeps one test's account from showing up in the next.
    accountSettings().clear();
    server.reset();
}

void TestYouTubeDialog::form()
{
    YoutubeUploader dialog;
    verifyDialogFrame(&dialog, QStringLiteral("Youtube Uploader"), QSize(538, 412));
    QCOMPARE(control<QLabel>(&dialog, "label_6")->text(),
             QStringLiteral(
                 "  Note: Youtube limits video length. Video length can not exceed 15 minutes.          \n"
                 "  It is recommended that users publish videos in the 3 -5 minutes range."));
    QCOMPARE(control<QLabel>(&dialog, "label_4")->text(), QStringLiteral("Description:"));
    QCOMPARE(line(&dialog, "titleLEdit")->placeholderText(), QStringLiteral("required"));
    QCOMPARE(line(&dialog, "tagLEdit")->placeholderText(), QStringLiteral("Optional"));
    QVERIFY(line(&dialog, "unameLEdit")->placeholderText().contains(QLatin1Char('@')));
    QCOMPARE(line(&dialog, "passLEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(!button(&dialog, "btnFacebook")->icon().isNull());
    QVERIFY(control<QProgressBar>(&dialog, "progressBar")->isHidden());
    // No account has been loaded yet, since refreshAccountState is not called, so the upload
    // fields start disabled.
    QVERIFY(!button(&dialog, "uploadBtn")->isEnabled() && !line(&dialog, "titleLEdit")->isEnabled());

    BrowserRecorder browser;
    // The button named btnFacebook opens site + "/my_videos", and only that.
    button(&dialog, "btnFacebook")->click();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(site + QStringLiteral("/my_videos"))});
}

void TestYouTubeDialog::signIn()
{
    YoutubeUploader dialog;
    dialog.refreshAccountState();
    dialog.show();
    QCOMPARE(controls(&dialog), noAccount);
    button(&dialog, "newAuthBtn")->click();
    QCOMPARE(controls(&dialog), enteringCredentials);

    line(&dialog, "unameLEdit")->setText(QStringLiteral("ann.lee@example.com"));
    // The password holds non-ASCII, '&' and '+'. The body must encode them as %C3%A4, %26 and %2B
    // so that they cannot split the form fields.
    line(&dialog, "passLEdit")->setText(QStringLiteral("pä&ss+1"));
    ModalWatcher watcher;
    button(&dialog, "authBtn")->click();
    // While the sign-in is in flight, the dialog locks Authenticate and the fields against a
    // second click.
    QVERIFY(!button(&dialog, "authBtn")->isEnabled() && !line(&dialog, "unameLEdit")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(controls(&dialog), signedIn, 10000);
    // A sign-in that succeeds shows no box.
    QVERIFY(watcher.texts.isEmpty());

    const QJsonObject request = server->request(1);
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(request.value("target").toString(), loginPath);
    QCOMPARE(requestHeader(request, "Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The body fields go in the order Email, Passwd, service, source.
    QCOMPARE(requestBody(request),
             QByteArray("Email=ann.lee@example.com&Passwd=p%C3%A4%26ss%2B1&service=youtube&source=test"));

    // The token is cut at its first further equals sign, as the service's lines are read.
    QCOMPARE(dialog.authToken(), QByteArray("T0ken"));
    const QSettings settings = accountSettings();
    QCOMPARE(settings.value("username").toString(), QStringLiteral("ann.lee@example.com"));
    QCOMPARE(settings.value("password").toString(), QStringLiteral("pä&ss+1"));
    QCOMPARE(settings.value("auth").toByteArray(), QByteArray("T0ken"));
    // This file now holds the password, and ownerOnly must hold for it.
    QVERIFY(ownerOnly(settings.fileName()));
}

void TestYouTubeDialog::signInFailure_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("messageStart");
    QTest::addColumn<QString>("messageEnd");

    // Only the start and end of the box text are compared, so its middle is free.
    QTest::newRow("refused") << true << 403 << QByteArray("Error=BadAuthentication\n") << "Error transferring"
                             << "server replied: Forbidden\n\nError=BadAuthentication";
    // Nothing listens at closedAddress, so the connection is refused.
    QTest::newRow("network error") << false << 0 << QByteArray() << "Connection refused"
                                   << "Connection refused";
    // A 200 reply without an Auth= line is still a failure.
    QTest::newRow("no token line") << true << 200 << QByteArray("Welcome\n")
                                   << "YouTube accepted the sign-in but sent no authorization token."
                                   << "Please try again later.";
}

void TestYouTubeDialog::signInFailure()
{
    QFETCH(bool, reachable);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, messageStart);
    QFETCH(QString, messageEnd);

    if (reachable)
        server->route("POST", loginPath, status, reply);
    else
        setServiceSetting("youTubeAccounts", closedAddress().toString());
    YoutubeUploader dialog;
    dialog.refreshAccountState();
    dialog.show();
    button(&dialog, "newAuthBtn")->click();
    line(&dialog, "unameLEdit")->setText(QStringLiteral("ann@example.com"));
    line(&dialog, "passLEdit")->setText(QStringLiteral("wrong"));
    ModalWatcher watcher;
    button(&dialog, "authBtn")->click();
    // Exactly one box for a failed sign-in.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts.size(), 1, 10000);
    QVERIFY2(watcher.texts.at(0).startsWith(messageStart) && watcher.texts.at(0).endsWith(messageEnd),
             qPrintable(watcher.texts.at(0)));
    // Back to no account, the edits emptied, nothing stored.
    QCOMPARE(controls(&dialog), noAccount);
    QVERIFY(line(&dialog, "unameLEdit")->text().isEmpty() && line(&dialog, "passLEdit")->text().isEmpty());
    // A failed sign-in leaves nothing in the store.
    QVERIFY(accountSettings().allKeys().isEmpty());
}

void TestYouTubeDialog::accountAcrossOpenings()
{
    storeAccount();
    YoutubeUploader dialog;
    dialog.refreshAccountState();
    // refreshAccountState alone sets the controls, so the dialog need not be shown.
    QCOMPARE(controls(&dialog), signedIn);
    QCOMPARE(line(&dialog, "unameLEdit")->text(), QStringLiteral("ann@example.com"));
    QCOMPARE(line(&dialog, "passLEdit")->text(), QStringLiteral("pw"));
    QCOMPARE(dialog.authToken(), QByteArray("T0ken"));

    // Each opening empties title and description; the tags stay.
    line(&dialog, "titleLEdit")->setText(QStringLiteral("t"));
    control<QPlainTextEdit>(&dialog, "descTEdit")->setPlainText(QStringLiteral("d"));
    line(&dialog, "tagLEdit")->setText(QStringLiteral("k"));
    dialog.refreshAccountState();
    QVERIFY(line(&dialog, "titleLEdit")->text().isEmpty());
    QVERIFY(control<QPlainTextEdit>(&dialog, "descTEdit")->toPlainText().isEmpty());
    QCOMPARE(line(&dialog, "tagLEdit")->text(), QStringLiteral("k"));

    // Change Account and Remove Authentication must each clear the store, the title and the
    // account fields. A later refresh must then still find no account.
    for (const char *name : {"changeAuthBtn", "removeAuthBtn"}) {
        storeAccount();
        dialog.refreshAccountState();
        line(&dialog, "titleLEdit")->setText(QStringLiteral("t"));
        button(&dialog, name)->click();
        QCOMPARE(controls(&dialog), noAccount);
        QVERIFY(line(&dialog, "titleLEdit")->text().isEmpty() &&
                line(&dialog, "unameLEdit")->text().isEmpty());
        QVERIFY(accountSettings().allKeys().isEmpty());
        dialog.refreshAccountState();
        QCOMPARE(controls(&dialog), noAccount);
    }

    // Authorize (offered while signed in after a failed upload) clears the store too, and
    // leaves the upload fields as they were.
    storeAccount();
    dialog.refreshAccountState();
    // Authorize is disabled while signed in, as signedIn shows. The test enables it to reach the
    // state that uploadFailure leaves.
    button(&dialog, "newAuthBtn")->setEnabled(true);
    button(&dialog, "newAuthBtn")->click();
    // The credential controls and all four upload fields are enabled.
    QCOMPARE(controls(&dialog), QStringLiteral("1001111111"));
    QVERIFY(accountSettings().allKeys().isEmpty());
}

void TestYouTubeDialog::upload()
{
    storeAccount();
    YoutubeUploader dialog;
    dialog.refreshAccountState();
    dialog.setUploadFiles({video});
    dialog.show();
    // '&' and '<' must be escaped in the XML entry, and the dash, Cyrillic and CJK must survive
    // UTF-8. The parser below checks both.
    const QString title = QStringLiteral("Tom & Jerry <3 – Ёлка 日本");
    line(&dialog, "titleLEdit")->setText(title);
    BrowserRecorder browser;
    ModalWatcher watcher(QMessageBox::Yes);
    button(&dialog, "uploadBtn")->click();
    // The bar shows only while the upload runs; after the reply it is hidden again.
    QVERIFY(control<QProgressBar>(&dialog, "progressBar")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{uploaded}, 10000);
    QVERIFY(control<QProgressBar>(&dialog, "progressBar")->isHidden());
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(site + QStringLiteral("/my_videos"))});

    const QJsonObject request = server->request(1);
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(request.value("target").toString(), uploadPath);
    // The eight headers, in their order, ahead of what the network layer adds of its own.
    const QByteArray bytes = readAll(video);
    // Description and tags were left empty, so the expected entry carries the texts the dialog
    // uses in their place.
    const QByteArray entry =
        youTubeEntry(title, QStringLiteral("Uploaded by Orvantis"), QStringLiteral("Orvantis"));
    const QByteArray body = youTubeUploadBody(entry, bytes);
    const QList<QPair<QByteArray, QByteArray>> expected{
        {"Host", "127.0.0.1:" + QByteArray::number(server->address().port())},
        {"Authorization", "GoogleLogin auth=T0ken"},
        {"GData-Version", "2"},
        {"X-GData-Key", "key=AI39si-dev_KEY"},
        {"Slug", "%C3%89t%C3%A9 clip.avi"},
        {"Content-Type", "multipart/related; boundary=\"c86cddB1\""},
        {"Connection", "close"},
        {"Content-Length", QByteArray::number(body.size())},
    };
    // Only the first eight headers are compared, so headers the network layer appends after them
    // do not matter.
    QCOMPARE(requestHeaders(request).mid(0, expected.size()), expected);
    QVERIFY(requestBody(request) == body);

    // As a multipart parser splits it: the entry, the video, the close delimiter.
    const QList<RecordedPart> parts = multipartParts(request);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts.at(0).headers, QStringList{"Content-Type: application/atom+xml; charset=UTF-8"});
    QCOMPARE(parts.at(1).headers,
             (QStringList{"Content-Type: video/mpeg", "Content-Transfer-Encoding: binary"}));
    QVERIFY(parts.at(1).content == bytes);
    const QJsonObject multipart = request.value("multipart").toObject();
    QVERIFY(multipart.value("closed").toBool());
    // After the close delimiter comes only CR LF. The record stores it in base64.
    QCOMPARE(QByteArray::fromBase64(multipart.value("epilogue").toString().toLatin1()), QByteArray("\r\n"));

    // An XML parser reads the title back whole, markup characters and all.
    QDomDocument document;
    QString problem;
    // true turns on namespace processing, which elementsByTagNameNS needs. problem receives the
    // parser's error, if any.
    QVERIFY2(document.setContent(parts.at(0).content, true, &problem), qPrintable(problem));
    const QString media = QStringLiteral("http://search.yahoo.com/mrss/");
    QCOMPARE(document.elementsByTagNameNS(media, QStringLiteral("title")).at(0).toElement().text(), title);
    QCOMPARE(
        document.elementsByTagNameNS(media, QStringLiteral("description")).at(0).toElement().text().trimmed(),
        QStringLiteral("Uploaded by Orvantis"));
    QCOMPARE(document.elementsByTagNameNS(media, QStringLiteral("keywords")).at(0).toElement().text(),
             QStringLiteral("Orvantis"));

    // An empty title uploads nothing.
    line(&dialog, "titleLEdit")->clear();
    button(&dialog, "uploadBtn")->click();
    // No request is sent, so the count below stays at the first upload's 1.
    QCOMPARE(watcher.texts.last(), QStringLiteral("Please enter title of video"));
    QCOMPARE(server->requestCount(), 1);
}

void TestYouTubeDialog::uploadFailure_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("detail");

    QTest::newRow("error status") << true << 401
                                  << QByteArray(
                                         "<errors><error><domain>GData</domain><code>Token</code>"
                                         "<internalReason>Token expired</internalReason></error></errors>")
                                  << "GData Token Token expired";
    // Unreachable: the box ends with the network error text instead.
    QTest::newRow("network error") << false << 0 << QByteArray() << "Connection refused";
}

void TestYouTubeDialog::uploadFailure()
{
    QFETCH(bool, reachable);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, detail);

    if (reachable)
        server->route("POST", uploadPath, status, reply);
    else
        setServiceSetting("youTubeUploads", closedAddress().toString());
    storeAccount();
    YoutubeUploader dialog;
    dialog.refreshAccountState();
    dialog.setUploadFiles({video});
    dialog.show();
    line(&dialog, "titleLEdit")->setText(QStringLiteral("t"));
    ModalWatcher watcher(QMessageBox::Yes);
    button(&dialog, "uploadBtn")->click();
    // Exactly one box, and its text is the prefix followed by the detail.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{authenticationError + detail}, 10000);
    // Authorize is offered; the stored account and the upload fields stay.
    QCOMPARE(controls(&dialog), QStringLiteral("1000001111"));
    // A failed upload keeps the stored token.
    QCOMPARE(accountSettings().value("auth").toByteArray(), QByteArray("T0ken"));
    QVERIFY(control<QProgressBar>(&dialog, "progressBar")->isHidden());
}

void TestYouTubeDialog::progress()
{
    YoutubeUploader dialog;
    auto *bar = control<QProgressBar>(&dialog, "progressBar");
    // 3 of 7 is 42.857 %. The bar shows 42, so the fraction is dropped.
    dialog.updateProgressBar(3, 7);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 42);
    // Sizes beyond 32 bits, truncated.
    dialog.updateProgressBar(qint64(3) << 40, qint64(4) << 40);
    // Both sizes overflow 32 bits, yet their ratio of 3 to 4 still gives 75.
    QCOMPARE(bar->value(), 75);
    // A total of zero leaves the bar at its last value, 75, rather than dividing by zero.
    dialog.updateProgressBar(10, 0);
    QCOMPARE(bar->value(), 75);
}

void TestYouTubeDialog::cancelAndClose()
{
    // The reply waits 0.5 s, so the upload is still pending when Cancel is clicked.
    server->route("POST", uploadPath, 201, "<entry/>", 0.5);
    storeAccount();
    YoutubeUploader dialog;
    dialog.refreshAccountState();
    dialog.setUploadFiles({video});
    dialog.show();
    QSignalSpy closed(&dialog, &YoutubeUploader::closeYoutube);
    // No is the answer given if a box asks whether to launch the site.
    ModalWatcher watcher(QMessageBox::No);

    // Cancel: the upload runs to its end unseen.
    line(&dialog, "titleLEdit")->setText(QStringLiteral("t"));
    button(&dialog, "uploadBtn")->click();
    // Cancel hides the dialog and emits closeYoutube once, but the upload carries on.
    button(&dialog, "cancelBtn")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(closed.size(), 1);
    // The pending upload's reply is a child of the dialog. There is exactly one, as only one
    // upload was started.
    const QList<QNetworkReply *> replies = dialog.findChildren<QNetworkReply *>();
    QCOMPARE(replies.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(replies.at(0)->isFinished(), 10000);
    // Lets the reply's finished handling run before the test checks that no box appeared.
    QCoreApplication::processEvents();
    QVERIFY(watcher.texts.isEmpty());
    QCOMPARE(server->requestCount(), 1);

    // The close button: the upload still reports, even after Change Account.
    dialog.show();
    line(&dialog, "titleLEdit")->setText(QStringLiteral("t"));
    button(&dialog, "uploadBtn")->click();
    button(&dialog, "changeAuthBtn")->click();
    // Change Account disables Upload even while an upload is still in flight.
    QVERIFY(!button(&dialog, "uploadBtn")->isEnabled());
    dialog.close();
    // Closing the window emits closeYoutube a second time.
    QCOMPARE(closed.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{uploaded}, 10000);
}

QTEST_MAIN(TestYouTubeDialog)
#include "tst_youtubedialog.moc"
