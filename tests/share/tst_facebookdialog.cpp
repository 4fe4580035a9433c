// The Facebook dialog against a stand-in service on 127.0.0.1 that records every request: the
// account states, uploads byte for byte, two files, Stop, failures told as failures, the
// question after a successful run; and the main window's side: the Facebook button and
// File > Facebook open the one dialog over a paused video, and it uploads the current video.

#include "share/cfacebook.h"
#include "share/httpclient.h"
#include "shell/mainwindow.h"

#include "core/appfolders.h"
#include "core/platform.h"

#include "httptestserver.h"
#include "libraryfixture.h"
#include "testutils.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString question = QStringLiteral("Upload Sucessfull. \n\n Launch Facebook homepage?");
const QString appToken = QStringLiteral("TOKEN&expires_in=0");

QPushButton *button(QWidget *dialog, const char *name)
{
    return childControl<QPushButton>(dialog, name);
}

void storeToken(const QString &token)
{
    QSettings settings = facebookAccountSettings();
    settings.setValue("access_token", token);
    settings.setValue("profile_id", "12345");
    settings.setValue("username", QString());
}

// Which controls are enabled: Authorize, Change Account, Upload, Remove Authentication, title,
// description.
QString controlStates(QWidget *dialog)
{
    QString state;
    for (const char *name : {"btnAuth", "btnChangeAccount", "btnUpload", "btnRemoveAuth"})
        state += button(dialog, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    state += childControl<QLineEdit>(dialog, "vttlText")->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    state +=
        childControl<QPlainTextEdit>(dialog, "vdesText")->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return state;
}

// Seconds from `from` to `to` on the clock, across midnight.
int secondsBetween(const QTime &from, const QTime &to)
{
    return (from.secsTo(to) + 86400) % 86400;
}

} // namespace

class TestFacebookDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void accountStates();
    void upload();
    void twoFiles();
    void stopDuringFirst();
    void failure_data();
    void failure();
    void withoutToken();
    void closing();
    void openingRules();
    void uploadsTheCurrentVideo();

private:
    // Runs an upload of `files` with a title and a description; answers every question and
    // notice with `answer`, and returns what they said.
    QStringList runUpload(CFacebook &dialog, const QStringList &files,
                          QMessageBox::StandardButton answer = QMessageBox::No);

    std::unique_ptr<TestHome> home;
    std::unique_ptr<HttpTestServer> server;
    QTemporaryDir folder;
    QString video;
    QString secondVideo;
    QString clip;
};

void TestFacebookDialog::initTestCase()
{
    QFile::remove(programFolderPath() + QStringLiteral("/mplayer"));
    // Settings find their folder once per process: one home for every test here.
    home = std::make_unique<TestHome>();
    // Bytes that look like line ends and delimiters must arrive untouched.
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += char(i * 7 % 256);
    bytes += "\r\n--\r\n";
    video = folder.filePath(QStringLiteral("clip.mov"));
    QVERIFY(writeFile(video, bytes));
    secondVideo = folder.filePath(QStringLiteral("sea 2.avi"));
    QVERIFY(writeFile(secondVideo, QByteArray(5000, 'v')));

    clip = folder.filePath(QStringLiteral("holiday.avi"));
    QVERIFY(makeTestClip(clip, 1));
    QVERIFY(setUpLibraryWith(clip, QStringLiteral("holiday.avi")));
}

void TestFacebookDialog::init()
{
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->isRunning());
    for (const char *key : {"facebookGraph", "facebookVideo", "facebookWeb"})
        setServiceSetting(key, server->address().toString());
    server->route("POST", "/me/videos", 200, R"({"id": "10150"})");
    facebookAccountSettings().clear();
    storeToken(appToken);
}

void TestFacebookDialog::cleanup()
{
    server.reset();
}

QStringList TestFacebookDialog::runUpload(CFacebook &dialog, const QStringList &files,
                                          QMessageBox::StandardButton answer)
{
    dialog.setUploadFiles(files);
    childControl<QLineEdit>(&dialog, "vttlText")->setText(QStringLiteral("My holiday video"));
    childControl<QPlainTextEdit>(&dialog, "vdesText")->setPlainText(QStringLiteral("Sea & sun"));
    ModalWatcher watcher(answer);
    button(&dialog, "btnUpload")->click();
    return watcher.texts;
}

void TestFacebookDialog::form()
{
    CFacebook dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Facebook"));
    QCOMPARE(dialog.objectName(), QStringLiteral("this"));
    QCOMPARE(childControl<QLabel>(&dialog, "label_6")->text(),
             QStringLiteral(
                 "  Note: Facebook limits video length. Video length can not exceed 20 minutes.         \n"
                 "  It  is recommended that users publish videos in the 3 -5 minutes range."));
    QCOMPARE(childControl<QLabel>(&dialog, "lblAlbuName")->text(), QStringLiteral("Video Title:"));
    QCOMPARE(childControl<QLabel>(&dialog, "label")->text(), QStringLiteral("Video Details:"));
    QCOMPARE(childControl<QLabel>(&dialog, "lblAlbuName_2")->text(), QStringLiteral("Video Description:"));
    QCOMPARE(button(&dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
    QVERIFY(button(&dialog, "btnFacebook")->styleSheet().contains("icon_facebook_01_hover_32x32.png"));
    QVERIFY(childControl<QProgressBar>(&dialog, "progressBar")->isHidden());

    BrowserRecorder browser;
    button(&dialog, "btnFacebook")->click();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(server->address().toString() + "/login.php")});
}

void TestFacebookDialog::accountStates()
{
    CFacebook dialog;
    QCOMPARE(controlStates(&dialog), QStringLiteral("011111"));
    QCOMPARE(childControl<QLabel>(&dialog, "lblWelcome")->text(), QStringLiteral("Authorized"));

    button(&dialog, "btnRemoveAuth")->click();
    QCOMPARE(controlStates(&dialog), QStringLiteral("100011"));
    QCOMPARE(childControl<QLabel>(&dialog, "lblWelcome")->text(), QString());
    const QSettings settings = facebookAccountSettings();
    QVERIFY(!settings.contains("access_token"));
    QVERIFY(!settings.contains("profile_id"));

    // Opened again without an account, the upload controls stay off.
    dialog.refreshAccountState();
    QCOMPARE(controlStates(&dialog), QStringLiteral("100000"));
    // A refused login changes nothing; a successful one unlocks the account buttons.
    dialog.loginStatusHandler(false);
    QCOMPARE(controlStates(&dialog), QStringLiteral("100000"));
    dialog.loginStatusHandler(true);
    QCOMPARE(controlStates(&dialog), QStringLiteral("011100"));
    QCOMPARE(childControl<QLabel>(&dialog, "lblWelcome")->text(), QStringLiteral("Authorized"));
}

void TestFacebookDialog::upload()
{
    CFacebook dialog;
    dialog.show();
    BrowserRecorder browser;
    const QTime before = QTime::currentTime();
    QCOMPARE(runUpload(dialog, {video}, QMessageBox::Yes), QStringList{question});
    const QTime after = QTime::currentTime();
    // Yes opens the service's page.
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(server->address().toString() + "/login.php")});

    QCOMPARE(server->requestCount(), 1);
    const QJsonObject request = server->request(1);
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    // The title's spaces arrive percent-encoded; the token's own parameter stays one.
    QCOMPARE(request.value("target").toString(),
             QStringLiteral("/me/videos?title=My%20holiday%20video&description=Sea%20%26%20sun"
                            "&access_token=TOKEN&expires_in=0"));
    const QMap<QString, QString> query = requestQuery(request);
    QCOMPARE(query.value("title"), QStringLiteral("My holiday video"));
    QCOMPARE(query.value("description"), QStringLiteral("Sea & sun"));
    QCOMPARE(query.value("access_token"), QStringLiteral("TOKEN"));
    QCOMPARE(query.value("expires_in"), QStringLiteral("0"));

    // The boundary is the start time, HH:mm:ss, in base64.
    const QByteArray contentType = requestHeader(request, "Content-Type");
    QVERIFY2(contentType.startsWith("multipart/form-data; boundary="), contentType.constData());
    const QByteArray boundary = contentType.mid(int(qstrlen("multipart/form-data; boundary=")));
    const QTime started =
        QTime::fromString(QString::fromLatin1(QByteArray::fromBase64(boundary)), "HH:mm:ss");
    QVERIFY2(started.isValid(), boundary.constData());
    QCOMPARE(boundary, started.toString("HH:mm:ss").toLatin1().toBase64());
    QVERIFY(secondsBetween(before.addSecs(-1), started) <= secondsBetween(before.addSecs(-1), after));

    const QByteArray body = requestBody(request);
    QCOMPARE(requestHeader(request, "Content-Length"), QByteArray::number(body.size()));
    QCOMPARE(body, "--" + boundary +
                       "\r\nContent-Disposition: form-data; filename=\"clip.mov\"\r\n"
                       "Content-Type: video/mov\r\n\r\n" +
                       readAll(video) + "\r\n--" + boundary + "--\r\n");
    // The service splits it into one part, the video, with no field name.
    const QList<RecordedPart> parts = multipartParts(request);
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.at(0).headers, (QStringList{"Content-Disposition: form-data; filename=\"clip.mov\"",
                                               "Content-Type: video/mov"}));
    QCOMPARE(parts.at(0).content, readAll(video));
    QVERIFY(request.value("multipart").toObject().value("closed").toBool());

    // Done: the controls are back, the texts emptied.
    QVERIFY(childControl<QProgressBar>(&dialog, "progressBar")->isHidden());
    QCOMPARE(button(&dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(controlStates(&dialog), QStringLiteral("011111"));
    QCOMPARE(childControl<QLineEdit>(&dialog, "vttlText")->text(), QString());
    QCOMPARE(childControl<QPlainTextEdit>(&dialog, "vdesText")->toPlainText(), QString());
}

void TestFacebookDialog::twoFiles()
{
    CFacebook dialog;
    dialog.show();
    BrowserRecorder browser;
    QCOMPARE(runUpload(dialog, {video, secondVideo}), QStringList{question});
    QVERIFY(browser.opened.isEmpty());
    QCOMPARE(server->requestCount(), 2);
    const QList<QPair<QString, QString>> expected{{"clip.mov", video}, {"sea 2.avi", secondVideo}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject request = server->request(i + 1);
        const QList<RecordedPart> parts = multipartParts(request);
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.at(0).headers.value(0),
                 QStringLiteral("Content-Disposition: form-data; filename=\"%1\"").arg(expected.at(i).first));
        QCOMPARE(parts.at(0).content, readAll(expected.at(i).second));
        QCOMPARE(requestHeader(request, "Content-Length"), QByteArray::number(requestBody(request).size()));
        QCOMPARE(requestQuery(request).value("title"), QStringLiteral("My holiday video"));
    }
}

void TestFacebookDialog::stopDuringFirst()
{
    server->route("POST", "/me/videos", 200, R"({"id": "1"})", 1.5);
    CFacebook dialog;
    dialog.show();
    QStringList seen;
    QTimer stopper;
    connect(&stopper, &QTimer::timeout, this, [&] {
        if (server->requestCount() != 1)
            return;
        stopper.stop();
        // While it uploads: the busy bar, Stop, and the account and text controls locked.
        QVERIFY(childControl<QProgressBar>(&dialog, "progressBar")->isVisible());
        QCOMPARE(childControl<QProgressBar>(&dialog, "progressBar")->maximum(), 0);
        QCOMPARE(controlStates(&dialog), QStringLiteral("000000"));
        QCOMPARE(button(&dialog, "btnCancel")->text(), QStringLiteral("Stop"));
        QVERIFY(dialog.isWaiting());
        button(&dialog, "btnCancel")->click();
        QVERIFY(dialog.isCancelRequested());
        QVERIFY(dialog.isVisible());
    });
    stopper.start(20);
    seen = runUpload(dialog, {video, secondVideo});
    QVERIFY(!stopper.isActive());

    // The first finished, the second never started, and no success is claimed.
    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(seen, QStringList{"Uploading was stopped: 1 of 2 videos were uploaded."});
    QCOMPARE(button(&dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
    QVERIFY(button(&dialog, "btnCancel")->isEnabled());
    QCOMPARE(controlStates(&dialog), QStringLiteral("011111"));
    QCOMPARE(childControl<QLineEdit>(&dialog, "vttlText")->text(), QStringLiteral("My holiday video"));

    // The Stop belonged to that run: the next one uploads both.
    server->route("POST", "/me/videos", 200, R"({"id": "2"})");
    QCOMPARE(runUpload(dialog, {video, secondVideo}), QStringList{question});
    QCOMPARE(server->requestCount(), 3);
}

void TestFacebookDialog::failure_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");

    QTest::newRow("HTTP error")
        << 400 << QByteArray(R"({"error": {"message": "(#100) Invalid video", "type": "OAuthException"}})")
        << false << "clip.mov"
        << "Upload Failed\n\nclip.mov: (#100) Invalid video" << 1;
    QTest::newRow("server error") << 503 << QByteArray() << false << "clip.mov"
                                  << "Upload Failed\n\nclip.mov: " << 1;
    QTest::newRow("connection refused") << 200 << QByteArray() << true << "clip.mov"
                                        << "Upload Failed\n\nclip.mov: Connection refused" << 0;
    QTest::newRow("file gone") << 200 << QByteArray() << false << "gone.mov"
                               << "Upload Failed\n\ngone.mov: the file is no longer there." << 0;
}

void TestFacebookDialog::failure()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, closedPort);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(int, requests);

    server->route("POST", "/me/videos", status, reply);
    if (closedPort)
        setServiceSetting("facebookVideo", closedAddress().toString());
    CFacebook dialog;
    dialog.show();
    const QStringList seen = runUpload(dialog, {folder.filePath(file)}, QMessageBox::Yes);
    QCOMPARE(seen.size(), 1);
    // The service's message, or the network's own words for what went wrong.
    QVERIFY2(seen.at(0).startsWith(message), qPrintable(seen.at(0)));
    QVERIFY(seen.at(0).size() > message.size() || !message.endsWith(": "));
    QCOMPARE(server->requestCount(), requests);
    // The texts stay for another try; the controls are back.
    QCOMPARE(childControl<QLineEdit>(&dialog, "vttlText")->text(), QStringLiteral("My holiday video"));
    QCOMPARE(controlStates(&dialog), QStringLiteral("011111"));
    QVERIFY(childControl<QProgressBar>(&dialog, "progressBar")->isHidden());
}

void TestFacebookDialog::withoutToken()
{
    facebookAccountSettings().clear();
    CFacebook dialog;
    dialog.show();
    QVERIFY(!button(&dialog, "btnUpload")->isEnabled());
    dialog.setUploadFiles({video});
    ModalWatcher watcher;
    dialog.on_btnUpload_clicked();
    QCOMPARE(watcher.texts, QStringList());
    QCOMPARE(server->requestCount(), 0);
    QVERIFY(childControl<QProgressBar>(&dialog, "progressBar")->isHidden());
}

void TestFacebookDialog::closing()
{
    CFacebook dialog;
    QSignalSpy closed(&dialog, &CFacebook::closeFacebook);
    dialog.show();
    button(&dialog, "btnCancel")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(closed.size(), 1);
    QVERIFY(dialog.isCancelRequested());
    dialog.clearCancelRequest();
    dialog.show();
    dialog.close();
    QCOMPARE(closed.size(), 2);
    QVERIFY(dialog.isCancelRequested());
}

void TestFacebookDialog::openingRules()
{
    QSettings firstUse(QStringLiteral("Varazedi"), QStringLiteral("runningStatus"));
    firstUse.remove("status");
    firstUse.sync();
    setServiceSetting("facebookFirstUseAppId", "543210987654321");
    setServiceSetting("facebookFirstUseRedirect", "https://www.example.com/welcome.html");
    MainWindow window;
    window.show();
    QVERIFY(!window.currentVideo().isEmpty());

    StubTool slave(programFolderPath(), QStringLiteral("mplayer"), slaveInputRecorder);
    const QString input = home->path() + QStringLiteral("/slave-input");
    QFile::remove(input);
    childControl<QPushButton>(&window, "playBtn")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.player()->state(), QProcess::Running, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(input), 5000);

    BrowserRecorder browser;
    childControl<QPushButton>(&window, "facebookBtn")->click();
    // The first opening ever shows the service's page for the studio, once.
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(server->address().toString() +
                                              "/oauth/authorize?client_id=543210987654321"
                                              "&redirect_uri=https://www.example.com/welcome.html")});
    QCOMPARE(QSettings(QStringLiteral("Varazedi"), QStringLiteral("runningStatus")).value("status").toBool(),
             true);

    QPointer<CFacebook> dialog = window.facebookDialogWidget();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->isWindow() && dialog->parent() == &window);
    QVERIFY(
        dialog->windowFlags().testFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(dialog->uploadList(), QStringList{window.currentVideo()});
    // The video pauses on its frame, and plays on when the dialog closes.
    QVERIFY(!window.isPlaying());
    QTRY_COMPARE(slaveCommands(input), QByteArray("screenshot 0\npause\n"));
    dialog->close();
    QVERIFY(dialog->isCancelRequested());
    QVERIFY(window.isPlaying());
    QTRY_COMPARE(slaveCommands(input), QByteArray("screenshot 0\npause\npause\n"));

    // File > Facebook opens the same dialog again, afresh: the account it shows is the stored
    // one, the Stop of the last time is forgotten, and the browser stays shut.
    facebookAccountSettings().clear();
    window.findChild<QAction *>("actionFacebook")->trigger();
    QCOMPARE(window.facebookDialogWidget(), dialog.data());
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isCancelRequested());
    QCOMPARE(controlStates(dialog), QStringLiteral("100000"));
    QCOMPARE(browser.opened.size(), 1);
    QVERIFY(!window.isPlaying());
    dialog->close();
    childControl<QPushButton>(&window, "stopBtn")->click();
}

void TestFacebookDialog::uploadsTheCurrentVideo()
{
    QSettings(QStringLiteral("Varazedi"), QStringLiteral("runningStatus")).setValue("status", true);
    MainWindow window;
    window.show();
    childControl<QPushButton>(&window, "facebookBtn")->click();
    CFacebook *dialog = window.facebookDialogWidget();
    QVERIFY(dialog);
    childControl<QLineEdit>(dialog, "vttlText")->setText(QStringLiteral("Holiday"));
    ModalWatcher watcher(QMessageBox::No);
    button(dialog, "btnUpload")->click();
    QCOMPARE(watcher.texts, QStringList{question});

    const QJsonObject request = server->request(1);
    QCOMPARE(request.value("path").toString(), QStringLiteral("/me/videos"));
    const QList<RecordedPart> parts = multipartParts(request);
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.at(0).headers.value(0),
             QStringLiteral("Content-Disposition: form-data; filename=\"holiday.avi\""));
    const QByteArray current = readAll(window.currentVideo());
    QVERIFY(current.size() > 1000);
    QCOMPARE(parts.at(0).content, current);
}

QTEST_MAIN(TestFacebookDialog)
#include "tst_facebookdialog.moc"
