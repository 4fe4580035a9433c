#include "core/appfolders.h"
#include "core/platform.h"
#include "library/cimportwidget.h"
#include "library/clibrarylabel.h"
#include "library/xmlparser.h"
#include "libraryfixture.h"
#include "media/cwebcamserver.h"
#include "shell/mainwindow.h"
#include "testutils.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

struct Exchange
{
    bool connected = false;
    // Whether the studio ended the connection (after its answer, or without one).
    bool closed = false;
    QByteArray reply;
};

// One message as the recorder sends it: a connection of its own, the bare bytes, then whatever
// comes back until the studio closes.
Exchange talk(quint16 port, const QByteArray &message, const QHostAddress &address = QHostAddress::LocalHost)
{
    Exchange result;
    QTcpSocket socket;
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(5000))
        return result;
    result.connected = true;
    socket.write(message);
    result.closed = closed.wait(10000);
    result.reply = socket.readAll();
    return result;
}

QStringList libraryFiles(const MainWindow &window)
{
    QStringList names;
    for (CLibraryLabel *tile : window.libraryTileList())
        names << QFileInfo(tile->filePath()).fileName();
    return names;
}

} // namespace

class TestWebcamLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void newerConnectionIsAnswered();
    void messageOfAGoneSenderIsNotActedOn_data();
    void messageOfAGoneSenderIsNotActedOn();
    void listensOnLoopbackOnly();
    void takenPortIsTold();

    void doneImportsTheCameraRoll();
    void cameraRollWithoutVideoIsRemoved();
    void clipThatFailsToImportIsKept();

    void cameraButtonStartsRecorder_data();
    void cameraButtonStartsRecorder();
    void missingRecorderIsTold();

private:
    std::unique_ptr<TestHome> home;
    QTemporaryDir clips;
    QString clip;
};

void TestWebcamLink::initTestCase()
{
    clip = clips.path() + QStringLiteral("/clip.mp4");
    QVERIFY(makeTestClip(clip, 2));
}

void TestWebcamLink::init()
{
    home = std::make_unique<TestHome>();
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    switchOffGettingStartedGuide();
}

void TestWebcamLink::cleanup()
{
    setWindowsVersion(0);
    home.reset();
}

void TestWebcamLink::answers_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("importFinished");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("doneSignals");
    QTest::addColumn<int>("acknowledged");

    QTest::newRow("done") << QByteArray("done") << false << QByteArray("Thanks") << 1 << 0;
    QTest::newRow("done among other bytes")
        << QByteArray("\r\nxxdone?") << false << QByteArray("Thanks") << 1 << 0;
    QTest::newRow("done before status") << QByteArray("statusdone") << true << QByteArray("Thanks") << 1 << 0;
    QTest::newRow("status while importing") << QByteArray("status") << false << QByteArray("wait") << 0 << 0;
    QTest::newRow("status after an import") << QByteArray("status") << true << QByteArray("ok") << 0 << 1;
    QTest::newRow("oversized") << QByteArray("done").append(40, 'x') << true << QByteArray() << 0 << 0;
}

void TestWebcamLink::answers()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, importFinished);
    QFETCH(QByteArray, reply);
    QFETCH(int, doneSignals);
    QFETCH(int, acknowledged);

    CWebcamServer server;
    QVERIFY(server.startWebcamServer(0).ok);
    int asked = 0;
    server.setImportFinishedQuery([&] {
        ++asked;
        return importFinished;
    });
    QSignalSpy done(&server, &CWebcamServer::recordingDone);
    QSignalSpy ok(&server, &CWebcamServer::importAcknowledged);

    const Exchange exchange = talk(server.serverPort(), message);
    QVERIFY(exchange.connected);
    QVERIFY2(exchange.closed, "the studio keeps the connection after its answer");
    QCOMPARE(exchange.reply, reply);
    QCOMPARE(done.size(), doneSignals);
    QCOMPARE(ok.size(), acknowledged);
    // The import's news is only consumed by a "status" that is answered.
    QCOMPARE(asked, reply == "ok" || reply == "wait" ? 1 : 0);

    // Whatever came before, the server goes on listening.
    QCOMPARE(talk(server.serverPort(), "done").reply, QByteArray("Thanks"));
}

void TestWebcamLink::newerConnectionIsAnswered()
{
    CWebcamServer server;
    QVERIFY(server.startWebcamServer(0).ok);
    server.setImportFinishedQuery([] { return false; });

    // A client that sends something that is no message of the link, and then nothing more...
    QTcpSocket older;
    QSignalSpy olderClosed(&older, &QTcpSocket::disconnected);
    older.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(older.waitForConnected(5000));
    older.write("hello");
    QVERIFY(older.waitForBytesWritten(5000));
    // ...gets no answer, holds nothing up, and is let go when a newer connection comes.
    QCOMPARE(talk(server.serverPort(), "status").reply, QByteArray("wait"));
    QVERIFY(olderClosed.size() == 1 || olderClosed.wait(5000));
    QCOMPARE(older.readAll(), QByteArray());

    // A "status" on the older connection would come too late: the newer one is the target.
    QTcpSocket first;
    QTcpSocket second;
    QSignalSpy firstClosed(&first, &QTcpSocket::disconnected);
    QSignalSpy secondClosed(&second, &QTcpSocket::disconnected);
    first.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(first.waitForConnected(5000));
    second.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(second.waitForConnected(5000));
    QVERIFY(firstClosed.wait(5000));
    second.write("status");
    QVERIFY(secondClosed.wait(5000));
    QCOMPARE(second.readAll(), QByteArray("wait"));
    QCOMPARE(first.readAll(), QByteArray());
}

void TestWebcamLink::messageOfAGoneSenderIsNotActedOn_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("done") << QByteArray("done");
    QTest::newRow("status") << QByteArray("status");
}

// A recorder that waited in vain (the studio was busy) has closed its connection and asks
// again: acting on the message it left would import the clip twice, or use up the news of an
// import that nobody hears.
void TestWebcamLink::messageOfAGoneSenderIsNotActedOn()
{
    QFETCH(QByteArray, message);
    CWebcamServer server;
    QVERIFY(server.startWebcamServer(0).ok);
    int asked = 0;
    server.setImportFinishedQuery([&] {
        ++asked;
        return true;
    });
    QSignalSpy done(&server, &CWebcamServer::recordingDone);
    QSignalSpy ok(&server, &CWebcamServer::importAcknowledged);

    // The studio's thread runs no events until the recorder has sent and gone.
    QTcpSocket gone;
    gone.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(gone.waitForConnected(5000));
    gone.write(message);
    QVERIFY(gone.waitForBytesWritten(5000));
    gone.close();
    QTest::qWait(300);
    QCOMPARE(done.size(), 0);
    QCOMPARE(ok.size(), 0);
    QCOMPARE(asked, 0);

    // The same message from a recorder that waits is acted on and answered.
    QCOMPARE(talk(server.serverPort(), message).reply,
             message == "done" ? QByteArray("Thanks") : QByteArray("ok"));
    QCOMPARE(done.size() + ok.size(), 1);
}

void TestWebcamLink::listensOnLoopbackOnly()
{
    CWebcamServer server;
    QVERIFY(server.startWebcamServer(0).ok);
    QCOMPARE(server.serverAddress(), QHostAddress(QHostAddress::LocalHost));
    // Another loopback address reaches every socket bound to all addresses, but not this one.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server.serverPort());
    QVERIFY(!socket.waitForConnected(5000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

void TestWebcamLink::takenPortIsTold()
{
    CWebcamServer first;
    QVERIFY(first.startWebcamServer(0).ok);
    const QString port = QString::number(first.serverPort());

    CWebcamServer second;
    const Outcome taken = second.startWebcamServer(first.serverPort());
    QVERIFY(!taken.ok);
    QVERIFY2(taken.message.contains(port), qPrintable(taken.message));

    // A second studio says so once, with its other start-up news.
    qputenv("ORVANTIS_WEBCAM_PORT", port.toLatin1());
    MainWindow window;
    qputenv("ORVANTIS_WEBCAM_PORT", "0");
    QCOMPARE(window.startupProblems(), QStringList{taken.message});
}

void TestWebcamLink::doneImportsTheCameraRoll()
{
    QVERIFY(QDir().mkpath(cameraRollFolderPath()));
    QVERIFY(QFile::copy(clip, cameraRollFolderPath() + QStringLiteral("/WebCamRecord.mp4")));
    MainWindow window;
    const quint16 port = window.webcamLink()->serverPort();
    QVERIFY(port != 0);
    QVERIFY(window.importDialogWidget());

    QCOMPARE(talk(port, "done").reply, QByteArray("Thanks"));
    QTRY_COMPARE_WITH_TIMEOUT(libraryFiles(window), QStringList{QStringLiteral("WebCamRecord.mp4")}, 30000);
    QTRY_VERIFY(!QFileInfo::exists(cameraRollFolderPath()));
    QVERIFY(QFileInfo(window.libraryTileList().first()->filePath()).size() > 0);

    // The finished import is told once; after that the answer is "wait" again.
    auto *loading = window.findChild<QProgressDialog *>();
    QVERIFY(loading);
    loading->show();
    QCOMPARE(talk(port, "status").reply, QByteArray("ok"));
    QVERIFY(!loading->isVisible());
    QCOMPARE(talk(port, "status").reply, QByteArray("wait"));
}

void TestWebcamLink::cameraRollWithoutVideoIsRemoved()
{
    QVERIFY(writeFile(cameraRollFolderPath() + QStringLiteral("/notes.txt"), "no video here"));
    MainWindow window;
    ModalWatcher boxes;
    QCOMPARE(talk(window.webcamLink()->serverPort(), "done").reply, QByteArray("Thanks"));
    QTRY_VERIFY(!QFileInfo::exists(cameraRollFolderPath()));
    QVERIFY(window.libraryTileList().isEmpty());
    QCOMPARE(boxes.texts, QStringList());
}

void TestWebcamLink::clipThatFailsToImportIsKept()
{
    // A clip no tool can read: it is copied, but never enters the library.
    const QString broken = cameraRollFolderPath() + QStringLiteral("/WebCamRecord.mp4");
    QVERIFY(writeFile(broken, QByteArray(4096, 'x')));
    MainWindow window;
    ModalWatcher boxes;
    QCOMPARE(talk(window.webcamLink()->serverPort(), "done").reply, QByteArray("Thanks"));
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), 30000);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("WebCamRecord.mp4")),
             qPrintable(boxes.texts.first()));
    QVERIFY(window.libraryTileList().isEmpty());
    QCOMPARE(readAll(broken), QByteArray(4096, 'x'));
}

void TestWebcamLink::cameraButtonStartsRecorder_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("program");
    QTest::newRow("Linux") << 0 << "WebCam";
    QTest::newRow("Windows 7") << int(Windows7) << "WebCam";
    QTest::newRow("Windows 8") << int(Windows8) << "WebCam8";
}

void TestWebcamLink::cameraButtonStartsRecorder()
{
    QFETCH(int, version);
    QFETCH(QString, program);
    setWindowsVersion(version);
    const QString started = home->path() + QStringLiteral("/started");
    const QString stop = home->path() + QStringLiteral("/stop");
    // A stand-in recorder that notes its start and runs until told to stop.
    StubTool recorder(programFolderPath(), program,
                      QStringLiteral("echo \"$#\" >> '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\n")
                          .arg(started, stop)
                          .toLocal8Bit());

    MainWindow window;
    ModalWatcher boxes;
    auto *button = window.findChild<QPushButton *>(QStringLiteral("webCamBtn"));
    QVERIFY(button);
    button->click();
    QTRY_COMPARE(readAll(started), QByteArray("0\n")); // no arguments
    QVERIFY(window.webCamProcessId() > 0);

    // A second recorder would fight the first over the camera.
    button->click();
    QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("The webcam recorder is already open.")});
    QCOMPARE(readAll(started), QByteArray("0\n"));

    // The recorder does not depend on the studio: it runs on until it ends itself.
    QVERIFY(writeFile(stop, "stop"));
    QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1/stat").arg(window.webCamProcessId())) ||
                readAll(QStringLiteral("/proc/%1/stat").arg(window.webCamProcessId())).contains(") Z "));
    button->click();
    QTRY_COMPARE(readAll(started), QByteArray("0\n0\n"));
    QCOMPARE(boxes.texts.size(), 1);
}

void TestWebcamLink::missingRecorderIsTold()
{
    MainWindow window;
    ModalWatcher boxes;
    window.findChild<QPushButton *>(QStringLiteral("webCamBtn"))->click();
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("The webcam recorder could not be started")),
             qPrintable(boxes.texts.first()));
    QCOMPARE(window.webCamProcessId(), 0);
}

QTEST_MAIN(TestWebcamLink)
#include "tst_webcamlink.moc"
