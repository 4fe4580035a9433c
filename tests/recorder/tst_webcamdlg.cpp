#include "capture/capturesession.h"
#include "core/appfolders.h"
#include "core/platform.h"
#include "fakecapture.h"
#include "testutils.h"
#include "ui/cpreviewwindow.h"
#include "ui/cwebcamdlg.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// The studio's end of the link, scripted: notes every message and answers from a list
// ("wait" once the list is used up), closing each connection after its answer.
class StudioStub : public QObject
{
public:
    QByteArrayList messages;
    QByteArrayList replies;

    StudioStub()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    messages << socket->readAll();
                    socket->write(replies.isEmpty() ? QByteArray("wait") : replies.takeFirst());
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        qputenv("ORVANTIS_WEBCAM_PORT", QByteArray::number(server.serverPort()));
    }

private:
    QTcpServer server;
};

QLabel *count(CWebCamDlg &dialog, int number)
{
    return dialog.findChild<QLabel *>(QStringLiteral("countLabel%1").arg(number));
}

// Notes when each count label appears, counted from `clock`'s start.
class ShowTimes : public QObject
{
public:
    ShowTimes(const QElapsedTimer &clock)
        : clock(clock)
    {
    }
    QList<qint64> times;
    QList<int> visibleAtShow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            times << clock.elapsed();
            int visible = 0;
            for (QObject *sibling : watched->parent()->children()) {
                auto *label = qobject_cast<QLabel *>(sibling);
                if (label && label != watched && label->isVisible())
                    ++visible;
            }
            visibleAtShow << visible;
        }
        return false;
    }

private:
    const QElapsedTimer &clock;
};

int countOf(const QStringList &calls, const QString &name)
{
    return int(calls.count(name));
}

} // namespace

class TestWebCamDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void countdown();
    void failedStartReturnsToPreview_data();
    void failedStartReturnsToPreview();
    void doneOnlyOnceTheFileIsComplete();
    void handOffPollsUntilThanks();
    void earlierClipIsKept();
    void secondStop_data();
    void secondStop();
    void closingDuringRecordingKeepsTheClip();
    void withoutPicture_data();
    void withoutPicture();
    void engineEvents();
    void failedFinishReturnsToPreview();
    void cameraPluggedInLater();
    void cameraLostDuringCountdown();
    void recordedText_data();
    void recordedText();
    void recordingShowsMarkAndTime();

private:
    // Presses Start Recording and waits through the count until the recording runs.
    void startRecording(CWebCamDlg &dialog);

    std::unique_ptr<TestHome> home;
};

void TestWebCamDlg::init()
{
    home = std::make_unique<TestHome>();
    QVERIFY(setUpDataFolders().ok);
}

void TestWebCamDlg::cleanup()
{
    home.reset();
    qputenv("ORVANTIS_WEBCAM_PORT", "0");
}

void TestWebCamDlg::startRecording(CWebCamDlg &dialog)
{
    QCOMPARE(dialog.recordButton()->text(), QStringLiteral("Start Recording"));
    dialog.setCountdownInterval(10);
    dialog.recordButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog.recordButton()->text(), QStringLiteral("Stop Recording and Import"),
                              10000);
    QVERIFY(dialog.recordButton()->isEnabled());
}

void TestWebCamDlg::layout()
{
    FakeCapture fake;
    CWebCamDlg dialog(fake);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Web Cam"));

    // Dialog units of the dialog's font: a quarter of its average letter width across, an
    // eighth of its height down.
    const QFontMetrics metrics(QFont(QStringLiteral("MS Shell Dlg"), 8));
    const int across =
        (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
             26 +
         1) /
        2;
    const int down = metrics.height();
    const auto x = [&](int units) { return (units * across + 2) / 4; };
    const auto y = [&](int units) { return (units * down + 4) / 8; };
    QCOMPARE(dialog.size(), QSize(x(425), y(367)));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.recordButton()->geometry(),
             QRect(QPoint(x(170), y(306)), QPoint(x(280) - 1, y(320) - 1)));
    const int columns[] = {139, 218, 297};
    for (int number = 1; number <= 3; ++number) {
        QLabel *label = count(dialog, number);
        QVERIFY(label);
        QCOMPARE(label->text(), QString::number(number));
        QVERIFY(label->isHidden());
        QCOMPARE(label->font().family(), QStringLiteral("Arial"));
        QCOMPARE(label->font().pointSize(), 18);
        QVERIFY(label->font().bold());
        QCOMPARE(label->geometry().topLeft(), QPoint(x(columns[number - 1]), y(330)));
    }
    QCOMPARE(dialog.previewWindow()->geometry(), QRect(0, 0, 640, 480));
    QVERIFY(dialog.previewWindow()->testAttribute(Qt::WA_NativeWindow));

    // The session was set up and previews; no X11 window to draw into under this platform.
    QCOMPARE(fake.calls.mid(0, 3), (QStringList{"createPowerRequest", "createEngine", "initialize"}));
    QVERIFY(dialog.captureSession()->isPreviewing());
    QCOMPARE(fake.renderHandle, quintptr(0));
}

void TestWebCamDlg::countdown()
{
    FakeCapture fake;
    CWebCamDlg dialog(fake);
    dialog.show();
    QElapsedTimer clock;
    ShowTimes shows(clock);
    for (int number = 1; number <= 3; ++number)
        count(dialog, number)->installEventFilter(&shows);
    qint64 recordingAt = -1;
    bool labelsHiddenAtRecording = false;
    fake.onStartRecord = [&] {
        recordingAt = clock.elapsed();
        labelsHiddenAtRecording =
            count(dialog, 1)->isHidden() && count(dialog, 2)->isHidden() && count(dialog, 3)->isHidden();
    };

    clock.start();
    dialog.recordButton()->click();
    QVERIFY(!dialog.recordButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(recordingAt >= 0, 10000);
    QVERIFY(labelsHiddenAtRecording);

    // "1" at 1.0 s, "2" at 1.5 s, "3" at 2.0 s, recording at 2.5 s; each shown alone. Timers
    // never fire early; a busy machine may make them late.
    QCOMPARE(shows.times.size(), 3);
    QCOMPARE(shows.visibleAtShow, (QList<int>{0, 0, 0}));
    const QList<qint64> expected{1000, 1500, 2000, 2500};
    const QList<qint64> measured{shows.times.at(0), shows.times.at(1), shows.times.at(2), recordingAt};
    // Each step is checked against its own time from the click: a step made late by a busy
    // machine may leave a short gap before the next, which is still on time.
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(measured.at(i) >= expected.at(i) - 30 && measured.at(i) < expected.at(i) + 1500,
                 qPrintable(QStringLiteral("step %1 at %2 ms").arg(i + 1).arg(measured.at(i))));
        if (i > 0)
            QVERIFY(measured.at(i) > measured.at(i - 1));
    }
    QTRY_COMPARE(dialog.recordButton()->text(), QStringLiteral("Stop Recording and Import"));
    QVERIFY(dialog.recordButton()->isEnabled());
    QCOMPARE(dialog.recordingPath(), cameraRollFolderPath() + QStringLiteral("/WebCamRecord.mp4"));
    QVERIFY(QFileInfo::exists(dialog.recordingPath()));
}

void TestWebCamDlg::failedStartReturnsToPreview_data()
{
    QTest::addColumn<bool>("engineFails");
    QTest::addColumn<bool>("dataFolder");
    QTest::newRow("engine fails") << true << true;
    // The recorder makes the camera roll, but not the studio's data folder above it.
    QTest::newRow("no data folder") << false << false;
}

void TestWebCamDlg::failedStartReturnsToPreview()
{
    QFETCH(bool, engineFails);
    QFETCH(bool, dataFolder);
    if (!dataFolder)
        QVERIFY(removeFolderTree(dataFolderPath()));
    FakeCapture fake;
    if (engineFails)
        fake.failures[QStringLiteral("startRecord")] = E_FAIL;
    CWebCamDlg dialog(fake);
    dialog.setCountdownInterval(10);
    dialog.show();
    ModalWatcher boxes;

    for (int attempt = 1; attempt <= 2; ++attempt) {
        dialog.recordButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), attempt, 10000);
        QCOMPARE(boxes.texts.last(), QStringLiteral("Recording Failed"));
        QCOMPARE(boxes.titles.last(), QStringLiteral("tst_webcamdlg"));
        QTRY_VERIFY(dialog.recordButton()->isEnabled());
        QCOMPARE(dialog.recordButton()->text(), QStringLiteral("Start Recording"));
        // Every try runs the whole count again.
        QCOMPARE(countOf(fake.calls, QStringLiteral("setOutputFileName")), attempt);
    }
    QVERIFY(!dialog.captureSession()->isRecording());
    QCOMPARE(QFileInfo::exists(cameraRollFolderPath()), dataFolder);
}

void TestWebCamDlg::doneOnlyOnceTheFileIsComplete()
{
    StudioStub studio;
    studio.replies = {"Thanks"};
    FakeCapture fake;
    fake.finishOnStop = false;
    CWebCamDlg dialog(fake);
    dialog.show();
    startRecording(dialog);

    dialog.recordButton()->click();
    QCOMPARE(countOf(fake.calls, QStringLiteral("stopRecord")), 1);
    // While the engine still writes the file, the studio hears nothing: a few hand-off
    // periods pass without a message.
    QTest::qWait(5 * CWebCamDlg::handOffIntervalMs);
    QCOMPARE(studio.messages, QByteArrayList());
    QVERIFY(dialog.isVisible());

    fake.report(CaptureEvent::RecordStopped);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
    QCOMPARE(studio.messages, QByteArrayList{"done"});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestWebCamDlg::handOffPollsUntilThanks()
{
    StudioStub studio;
    studio.replies = {"wait", "ok", "Thanks!", "Thanks"};
    FakeCapture fake;
    CWebCamDlg dialog(fake);
    dialog.show();
    startRecording(dialog);
    dialog.recordButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
    // "done" once, then "status" until the reply is exactly "Thanks".
    QCOMPARE(studio.messages, (QByteArrayList{"done", "status", "status", "status"}));
}

void TestWebCamDlg::earlierClipIsKept()
{
    const QString folder = cameraRollFolderPath();
    QVERIFY(writeFile(folder + QStringLiteral("/WebCamRecord.mp4"), "closed during recording"));
    QVERIFY(writeFile(folder + QStringLiteral("/WebCamRecord-2.mp4"), "an even older one"));
    FakeCapture fake;
    CWebCamDlg dialog(fake);
    dialog.show();
    startRecording(dialog);
    QCOMPARE(readAll(folder + QStringLiteral("/WebCamRecord-3.mp4")), QByteArray("closed during recording"));
    QCOMPARE(readAll(folder + QStringLiteral("/WebCamRecord-2.mp4")), QByteArray("an even older one"));
    QCOMPARE(fake.outputFile, folder + QStringLiteral("/WebCamRecord.mp4"));
}

void TestWebCamDlg::secondStop_data()
{
    QTest::addColumn<HRESULT>("second");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("engine stops again") << S_OK << QStringList();
    QTest::newRow("engine fails to stop") << E_FAIL << QStringList{"Failed to stop"};
}

void TestWebCamDlg::secondStop()
{
    QFETCH(HRESULT, second);
    QFETCH(QStringList, boxes);
    StudioStub studio; // answers "wait" and nothing else
    FakeCapture fake;
    fake.stopResults = {S_OK, second};
    CWebCamDlg dialog(fake);
    dialog.show();
    ModalWatcher watcher;
    startRecording(dialog);
    dialog.recordButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(studio.messages.size() >= 2, 10000);

    dialog.recordButton()->click();
    QCOMPARE(countOf(fake.calls, QStringLiteral("stopRecord")), 2);
    QTRY_COMPARE(watcher.texts, boxes);
    // The hand-off goes on either way.
    const int before = int(studio.messages.size());
    QTRY_VERIFY_WITH_TIMEOUT(studio.messages.size() >= before + 2, 10000);
    QCOMPARE(studio.messages.first(), QByteArray("done"));
    QCOMPARE(studio.messages.count("done"), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.recordButton()->text(), QStringLiteral("Stop Recording and Import"));
}

void TestWebCamDlg::closingDuringRecordingKeepsTheClip()
{
    StudioStub studio;
    FakeCapture fake;
    fake.finishOnStop = false;
    CWebCamDlg dialog(fake);
    dialog.show();
    startRecording(dialog);

    dialog.close();
    QCOMPARE(countOf(fake.calls, QStringLiteral("stopRecord")), 1);
    QVERIFY(dialog.isVisible());
    fake.report(CaptureEvent::RecordStopped);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Kept for a later hand-off, not given to the studio now.
    QVERIFY(QFileInfo::exists(dialog.recordingPath()));
    QCOMPARE(studio.messages, QByteArrayList());
}

void TestWebCamDlg::withoutPicture_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<HRESULT>("result");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("no camera") << "initialize" << MF_E_NO_CAPTURE_DEVICES_AVAILABLE << "No camera found"
                               << QStringList();
    QTest::newRow("camera fails to set up")
        << "initialize" << E_FAIL << "Failed to start preview" << QStringList{"Failed to start preview"};
    QTest::newRow("camera fails to start")
        << "startPreview" << E_FAIL << "Failed to start preview" << QStringList{"Failed to start preview"};
}

void TestWebCamDlg::withoutPicture()
{
    QFETCH(QString, failing);
    QFETCH(HRESULT, result);
    QFETCH(QString, shown);
    QFETCH(QStringList, boxes);
    FakeCapture fake;
    fake.failures[failing] = result;
    ModalWatcher watcher;
    CWebCamDlg dialog(fake);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_COMPARE(watcher.texts, boxes);
    QCOMPARE(dialog.previewWindow()->message(), shown);
    QVERIFY(!dialog.previewWindow()->isVideoShown());
    // Start Recording could only end in "Recording Failed": it cannot be pressed, and its
    // tip says why.
    QVERIFY(!dialog.recordButton()->isEnabled());
    QCOMPARE(dialog.recordButton()->toolTip(), shown);

    // The picture says it all: white words on black.
    const QImage drawn = dialog.previewWindow()->grab().toImage();
    QCOMPARE(drawn.pixelColor(5, 5), QColor(Qt::black));
    bool words = false;
    for (int x = 0; x < drawn.width() && !words; ++x)
        words = qGray(drawn.pixel(x, drawn.height() / 2)) > 200;
    QVERIFY(words);
}

void TestWebCamDlg::engineEvents()
{
    FakeCapture fake;
    CWebCamDlg dialog(fake);
    dialog.show();
    ModalWatcher watcher;
    fake.report(CaptureEvent::PreviewStarted);
    QTRY_VERIFY(dialog.previewWindow()->isVideoShown());
    QVERIFY(dialog.previewWindow()->testAttribute(Qt::WA_PaintOnScreen));

    // The camera gives up: the window says so where the picture was.
    fake.report(CaptureEvent::Error, E_FAIL, QStringLiteral("Could not read from resource."));
    QTRY_VERIFY(!dialog.previewWindow()->isVideoShown());
    QCOMPARE(dialog.previewWindow()->message(),
             QStringLiteral("The camera stopped: Could not read from resource."));
    QCOMPARE(watcher.texts, QStringList());
    QVERIFY(!dialog.recordButton()->isEnabled());
    QCOMPARE(dialog.recordButton()->toolTip(), dialog.previewWindow()->message());

    // A recording the engine had to end by itself is kept, and the user hears why.
    StudioStub studio;
    studio.replies = {"Thanks"};
    CWebCamDlg recorder(fake);
    recorder.show();
    startRecording(recorder);
    fake.report(CaptureEvent::RecordError, E_FAIL, QStringLiteral("No space left on device."));
    fake.report(CaptureEvent::RecordStopped);
    QTRY_COMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().contains(QStringLiteral("No space left on device.")),
             qPrintable(watcher.texts.first()));
    recorder.recordButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.isVisible(), 10000);
    QCOMPARE(studio.messages, QByteArrayList{"done"});
}

void TestWebCamDlg::failedFinishReturnsToPreview()
{
    StudioStub studio;
    FakeCapture fake;
    fake.finishStatus = E_FAIL;
    CWebCamDlg dialog(fake);
    dialog.show();
    ModalWatcher watcher;
    startRecording(dialog);
    dialog.recordButton()->click();
    QTRY_COMPARE(watcher.texts, QStringList{"Recording Failed"});
    QTRY_COMPARE(dialog.recordButton()->text(), QStringLiteral("Start Recording"));
    QVERIFY(dialog.recordButton()->isEnabled());
    // Nothing usable was handed over, and a fresh engine previews again.
    QCOMPARE(studio.messages, QByteArrayList());
    QCOMPARE(countOf(fake.calls, QStringLiteral("initialize")), 2);
    QVERIFY(dialog.captureSession()->isPreviewing());
    QVERIFY(!dialog.captureSession()->isRecording());
}

void TestWebCamDlg::cameraPluggedInLater()
{
    FakeCapture fake;
    fake.failures[QStringLiteral("initialize")] = MF_E_NO_CAPTURE_DEVICES_AVAILABLE;
    ModalWatcher watcher;
    CWebCamDlg dialog(fake);
    dialog.show();
    QVERIFY(!dialog.recordButton()->isEnabled());

    // The recorder keeps looking; once the camera is there it shows it and can record.
    fake.failures.remove(QStringLiteral("initialize"));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.captureSession()->isPreviewing(), 3 * CWebCamDlg::cameraCheckIntervalMs);
    QVERIFY(dialog.recordButton()->isEnabled());
    QCOMPARE(dialog.recordButton()->toolTip(), QString());
    QCOMPARE(dialog.previewWindow()->message(), QString());
    const int looks = countOf(fake.calls, QStringLiteral("initialize"));
    QTest::qWait(CWebCamDlg::cameraCheckIntervalMs + 500);
    QCOMPARE(countOf(fake.calls, QStringLiteral("initialize")), looks);
    startRecording(dialog);
    QCOMPARE(watcher.texts, QStringList());
}

void TestWebCamDlg::cameraLostDuringCountdown()
{
    FakeCapture fake;
    CWebCamDlg dialog(fake);
    dialog.show();
    ModalWatcher watcher;
    fake.report(CaptureEvent::PreviewStarted);
    QTRY_VERIFY(dialog.previewWindow()->isVideoShown());
    dialog.recordButton()->click();
    QTRY_VERIFY(count(dialog, 1)->isVisible());

    fake.report(CaptureEvent::Error, E_FAIL, QStringLiteral("Device disconnected."));
    QTRY_VERIFY(!dialog.previewWindow()->isVideoShown());
    // The count stops where it was: no recording is tried, no "Recording Failed".
    QTest::qWait(4 * CWebCamDlg::countdownIntervalMs);
    QCOMPARE(countOf(fake.calls, QStringLiteral("startRecord")), 0);
    for (int number = 1; number <= 3; ++number)
        QVERIFY(count(dialog, number)->isHidden());
    QVERIFY(!dialog.recordButton()->isEnabled());
    QCOMPARE(dialog.recordButton()->toolTip(), QStringLiteral("The camera stopped: Device disconnected."));
    QCOMPARE(watcher.texts, QStringList());
}

void TestWebCamDlg::recordedText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "00:00:00";
    QTest::newRow("minute and seconds") << qint64(65) << "00:01:05";
    QTest::newRow("hours") << qint64(3 * 3600 + 59 * 60 + 59) << "03:59:59";
    QTest::newRow("past a day") << qint64(25 * 3600 + 1) << "25:00:01";
}

void TestWebCamDlg::recordedText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(CWebCamDlg::recordedText(seconds), text);
}

void TestWebCamDlg::recordingShowsMarkAndTime()
{
    StudioStub studio;
    studio.replies = {"Thanks"};
    FakeCapture fake;
    fake.finishOnStop = false;
    CWebCamDlg dialog(fake);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *indicator = dialog.recordingIndicator();
    QVERIFY(indicator->isHidden());

    dialog.setCountdownInterval(10);
    dialog.recordButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!fake.outputFile.isEmpty(), 10000);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY(indicator->isVisible());
    QCOMPARE(dialog.recordingTime()->text(), QStringLiteral("00:00:00"));

    // A red mark beside the time, clear of the button.
    QVERIFY(!indicator->geometry().intersects(dialog.recordButton()->geometry()));
    QVERIFY(!indicator->geometry().intersects(dialog.previewWindow()->geometry()));
    QVERIFY(indicator->geometry().bottom() < dialog.height());
    const QImage dot = dialog.recordingMark()->grab().toImage();
    const QColor centre = dot.pixelColor(dot.width() / 2, dot.height() / 2);
    QVERIFY2(centre.red() > 180 && centre.green() < 80 && centre.blue() < 80, qPrintable(centre.name()));

    // The time goes on second by second, never ahead of the clock.
    for (const char *text : {"00:00:01", "00:00:02"}) {
        QTRY_COMPARE_WITH_TIMEOUT(dialog.recordingTime()->text(), QLatin1String(text), 3000);
        const qint64 second = QByteArray(text).right(2).toInt();
        QVERIFY2(clock.elapsed() >= second * 1000 - 50, qPrintable(QString::number(clock.elapsed())));
    }

    // Stop: the mark goes while the file is being finished and handed over.
    dialog.recordButton()->click();
    QVERIFY(indicator->isHidden());
    fake.report(CaptureEvent::RecordStopped);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
    QVERIFY(indicator->isHidden());
}

QTEST_MAIN(TestWebCamDlg)
#include "tst_webcamdlg.moc"
