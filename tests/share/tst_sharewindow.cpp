// The studio's side of sharing: the MySpace and YouTube buttons and the Twitter action open
// their dialogs over a paused video that plays on when they close, a dialog still waiting for
// a reply is never destroyed under it, and each dialog uploads the current video to a
// compatible endpoint.

#include "share/cmyspacewidget.h"
#include "share/ctwitter.h"
#include "share/youtubeuploader.h"
#include "shell/mainwindow.h"

#include "core/appfolders.h"
#include "core/messageboxes.h"
#include "core/platform.h"
#include "library/xmlparser.h"

#include "dialogcontrols.h"
#include "httptestserver.h"
#include "libraryfixture.h"
#include "testutils.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// A stand-in mplayer beside the program that records everything written to the slave's
// standard input. The size probe, started with other arguments, ends at once.
const QByteArray recordingSlave = "case \" $* \" in *\" -slave \"*) ;; *) exit 0 ;; esac\n"
                                  "exec cat > \"$HOME/slave-input\"\n";

void storeAccounts()
{
    QSettings mySpace(QStringLiteral("orvantis"), QStringLiteral("MySpace"));
    mySpace.setValue(QStringLiteral("oauth_token"), QStringLiteral("acc"));
    mySpace.setValue(QStringLiteral("oauth_token_secret"), QStringLiteral("accsecret"));
    mySpace.setValue(QStringLiteral("user_id"), QStringLiteral("1"));
    QSettings twitter(QStringLiteral("orvantis"), QStringLiteral("Twitter"));
    twitter.setValue(QStringLiteral("Twitter/uname"), QStringLiteral("ann"));
    twitter.setValue(QStringLiteral("Twitter/pass"), QStringLiteral("pw"));
    QSettings youTube(QStringLiteral("orvantis"), QStringLiteral("YouTube"));
    youTube.setValue(QStringLiteral("username"), QStringLiteral("ann@example.com"));
    youTube.setValue(QStringLiteral("password"), QStringLiteral("pw"));
    youTube.setValue(QStringLiteral("auth"), QByteArray("T0ken"));
}

} // namespace

class TestShareWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openingPausesAndClosingResumes_data();
    void openingPausesAndClosingResumes();
    void waitingDialogIsKept_data();
    void waitingDialogIsKept();
    void dialogsOpenOverTheWindow_data();
    void dialogsOpenOverTheWindow();
    void uploadsTheCurrentVideo_data();
    void uploadsTheCurrentVideo();

private:
    // Opens the dialog of `service` the way the user does, and returns it.
    CShareWidget *open(const QString &service);

    std::unique_ptr<TestHome> home;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<HttpTestServer> server;
    QTemporaryDir clips;
    QString clip;
};

void TestShareWindow::initTestCase()
{
    QFile::remove(programFolderPath() + QStringLiteral("/mplayer"));
    clip = clips.filePath(QStringLiteral("clip.avi"));
    QVERIFY(makeTestClip(clip, 1));
    // Settings find their folder once per process: one home for every test here.
    home = std::make_unique<TestHome>();
    switchOffGettingStartedGuide();
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("holiday.avi")).isEmpty());
}

void TestShareWindow::init()
{
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->isRunning());
    for (const char *key : {"mySpaceApi", "twitterRelay", "youTubeUploads"})
        setServiceSetting(key, server->address().toString());
    server->expectOAuth(QString(), QString(), QJsonObject{{"acc", "accsecret"}});
    server->route("POST", "/1.0/mediaItems/@me/@self/@videos", 201, "{}");
    server->route("POST", "/api/uploadAndPost", 200, "<rsp stat=\"ok\"></rsp>");
    server->route("POST", "/feeds/api/users/default/uploads", 201, "<entry/>");
    storeAccounts();
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(!window->currentVideo().isEmpty());
}

void TestShareWindow::cleanup()
{
    window.reset();
    server.reset();
}

CShareWidget *TestShareWindow::open(const QString &service)
{
    if (service == QLatin1String("MySpace")) {
        control<QPushButton>(window.get(), "myspaceBtn")->click();
        return window->mySpaceDialogWidget();
    }
    if (service == QLatin1String("Twitter")) {
        // No button: the action (Ctrl+T) is the way in.
        control<QAction>(window.get(), "actionTwitter")->trigger();
        return window->twitterDialogWidget();
    }
    control<QPushButton>(window.get(), "youtubeBtn")->click();
    return window->youTubeDialogWidget();
}

void TestShareWindow::openingPausesAndClosingResumes_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("kept");

    QTest::newRow("MySpace") << "MySpace" << false;
    QTest::newRow("Twitter") << "Twitter" << false;
    QTest::newRow("YouTube") << "YouTube" << true;
}

void TestShareWindow::openingPausesAndClosingResumes()
{
    QFETCH(QString, service);
    QFETCH(bool, kept);

    StubTool slave(programFolderPath(), QStringLiteral("mplayer"), recordingSlave);
    const QString input = home->path() + QStringLiteral("/slave-input");
    QFile::remove(input);
    control<QPushButton>(window.get(), "playBtn")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window->player()->state(), QProcess::Running, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(input), 5000);

    QPointer<CShareWidget> dialog = open(service);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->isWindow() && dialog->parent() == window.get());
    QVERIFY(
        dialog->windowFlags().testFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(dialog->uploadList(), QStringList{window->currentVideo()});
    // The video pauses on its frame ...
    QVERIFY(!window->isPlaying());
    QTRY_COMPARE(slaveCommands(input), QByteArray("screenshot 0\npause\n"));

    // ... and plays on when the dialog closes.
    dialog->close();
    QVERIFY(window->isPlaying());
    QTRY_COMPARE(slaveCommands(input), QByteArray("screenshot 0\npause\npause\n"));

    // MySpace and Twitter start afresh at each opening; YouTube's dialog is kept.
    QPointer<CShareWidget> again = open(service);
    QVERIFY(again && again->isVisible());
    QCOMPARE(again == dialog, kept);
    QCOMPARE(dialog.isNull(), !kept);
    control<QPushButton>(window.get(), "stopBtn")->click();
}

void TestShareWindow::waitingDialogIsKept_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");

    QTest::newRow("MySpace") << "MySpace"
                             << "/1.0/mediaItems/@me/@self/@videos";
    QTest::newRow("Twitter") << "Twitter"
                             << "/api/uploadAndPost";
}

void TestShareWindow::waitingDialogIsKept()
{
    QFETCH(QString, service);
    QFETCH(QString, path);

    server->route("POST", path, service == QLatin1String("Twitter") ? 200 : 201,
                  service == QLatin1String("Twitter") ? "<rsp stat=\"ok\"></rsp>" : "{}", 1.5);
    QPointer<CShareWidget> first = open(service);
    if (service == QLatin1String("MySpace")) {
        control<QLineEdit>(first, "ttlTxt")->setText(QStringLiteral("t"));
        control<QLineEdit>(first, "tagTxt")->setText(QStringLiteral("x"));
    }
    QPointer<CShareWidget> second;
    QPointer<CShareWidget> third;
    QTimer reopen;
    connect(&reopen, &QTimer::timeout, this, [&] {
        if (server->requestCount() != 1)
            return;
        reopen.stop();
        QVERIFY(first->isWaiting());
        // On screen and waiting: the same dialog comes to the front.
        second = open(service);
        QCOMPARE(second, first);
        QVERIFY(first->isVisible());
        // Closed while it waits: it finishes out of sight, and a new one opens.
        first->close();
        third = open(service);
        QVERIFY(third && third != first);
        QVERIFY(first && first->isHidden());
    });
    reopen.start(20);
    ModalWatcher watcher(QMessageBox::No);
    control<QPushButton>(first, "btnUpload")->click();
    QVERIFY(third);
    // Its upload done, the old dialog goes.
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000);
    QCOMPARE(server->requestCount(), 1);
    QVERIFY(third->isVisible());
}

void TestShareWindow::dialogsOpenOverTheWindow_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("MySpace") << "MySpace";
    QTest::newRow("Twitter") << "Twitter";
    QTest::newRow("YouTube") << "YouTube";
}

// A dialog opens over the middle of the main window, wherever that stands, and its messages
// over the dialog, not at the screen's edge or middle.
void TestShareWindow::dialogsOpenOverTheWindow()
{
    QFETCH(QString, service);
    window->move(40, 30);
    QTRY_COMPARE(window->pos(), QPoint(40, 30));
    const QPoint middle = window->frameGeometry().center();
    QPointer<CShareWidget> dialog = open(service);
    QVERIFY(dialog && dialog->isVisible());
    // Over the window's middle, unless the screen's edge holds it back (the test's screen is
    // narrower than the window).
    const QRect frame = dialog->frameGeometry();
    const QRect screen = dialog->screen()->availableGeometry();
    QVERIFY(screen.contains(frame));
    QVERIFY(qAbs(frame.center().y() - middle.y()) <= 2);
    QVERIFY2(qAbs(frame.center().x() - middle.x()) <= 2 || frame.right() == screen.right(),
             qPrintable(QStringLiteral("dialog at %1,%2, window's middle at %3,%4")
                            .arg(frame.center().x())
                            .arg(frame.center().y())
                            .arg(middle.x())
                            .arg(middle.y())));

    // The user works in the dialog.
    QApplication::setActiveWindow(dialog);
    QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
    QPoint boxMiddle;
    QTimer::singleShot(0, this, [&boxMiddle] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        boxMiddle = box->frameGeometry().center();
        box->buttons().first()->click();
    });
    showNotice(QStringLiteral("Something about this upload"));
    QVERIFY2((boxMiddle - dialog->frameGeometry().center()).manhattanLength() <= 4,
             qPrintable(QStringLiteral("message at %1,%2").arg(boxMiddle.x()).arg(boxMiddle.y())));
    dialog->close();
}

void TestShareWindow::uploadsTheCurrentVideo_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("question");

    QTest::newRow("MySpace")
        << "MySpace"
        << "/1.0/mediaItems/@me/@self/@videos"
        << "Upload Sucessfull.\nIt will take some time to update on server,So please keep "
           "patience. \nLaunch MySpace homepage?";
    QTest::newRow("Twitter") << "Twitter"
                             << "/api/uploadAndPost"
                             << "Upload Sucessfull. \n\n Launch Twitter homepage?";
    QTest::newRow("YouTube") << "YouTube"
                             << "/feeds/api/users/default/uploads"
                             << "Upload Sucessfull. \n\n Launch YouTube homepage?";
}

void TestShareWindow::uploadsTheCurrentVideo()
{
    QFETCH(QString, service);
    QFETCH(QString, path);
    QFETCH(QString, question);

    CShareWidget *dialog = open(service);
    const char *uploadButton = "btnUpload";
    if (service == QLatin1String("MySpace")) {
        control<QLineEdit>(dialog, "ttlTxt")->setText(QStringLiteral("Holiday"));
        control<QLineEdit>(dialog, "tagTxt")->setText(QStringLiteral("sea"));
    } else if (service == QLatin1String("YouTube")) {
        control<QLineEdit>(dialog, "titleLEdit")->setText(QStringLiteral("Holiday"));
        uploadButton = "uploadBtn";
    }
    ModalWatcher watcher(QMessageBox::No);
    control<QPushButton>(dialog, uploadButton)->click();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{question}, 10000);

    const QJsonObject request = server->request(1);
    QCOMPARE(request.value("path").toString(), path);
    const QByteArray video = readAll(window->currentVideo());
    QVERIFY(video.size() > 1000);
    QVERIFY(requestBody(request).contains(video));
    if (service == QLatin1String("MySpace"))
        QVERIFY(request.value("oauth").toObject().value("valid").toBool());
}

QTEST_MAIN(TestShareWindow)
#include "tst_sharewindow.moc"
