#include "capture/gstcaptureplatform.h"
#include "core/appfolders.h"
#include "testutils.h"
#include "ui/cpreviewwindow.h"
#include "ui/cwebcamdlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {

// What the screen shows where the preview window is.
QImage screenOver(QWidget *widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Each channel of `colour` clearly on or off, as a mask of red 4, green 2, blue 1; -1 for a shade
// in between.
int channels(QRgb colour)
{
    int mask = 0;
    for (const auto &[value, bit] :
         {std::pair{qRed(colour), 4}, std::pair{qGreen(colour), 2}, std::pair{qBlue(colour), 1}}) {
        if (value > 150)
            mask |= bit;
        else if (value > 80)
            return -1;
    }
    return mask;
}

} // namespace

class TestWebCamPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void testPatternOnScreen();
    void noCameraSaysSo();
    void recordingMarkOnScreen();
    void startupFailureIsShown();
};

void TestWebCamPreview::initTestCase()
{
    QString why;
    QCOMPARE(GstCapturePlatform::startup(&why), S_OK);
}

void TestWebCamPreview::testPatternOnScreen()
{
    TestHome home;
    GstCapturePlatform platform(CaptureSources::testSources(QStringLiteral("camera")));
    CWebCamDlg dialog(platform);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.previewWindow()->isVideoShown(), 20000);

    // The colour bars of the test pattern, left to right: white, yellow, cyan, green, magenta,
    // red, blue, sampled a third of the way down. The sink draws in its own time: wait for them.
    const QList<int> bars{7, 6, 3, 2, 5, 4, 1};
    QList<int> seen;
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 shot = screenOver(dialog.previewWindow());
                                 seen.clear();
                                 for (int bar = 0; bar < 7; ++bar)
                                     seen << channels(
                                         shot.pixel(shot.width() * (2 * bar + 1) / 14, shot.height() / 3));
                                 return seen == bars;
                             }()),
                             20000);
    // And it moves on: the picture is live, not a single frame.
    QVERIFY(dialog.captureSession()->isPreviewing());
}

void TestWebCamPreview::noCameraSaysSo()
{
    TestHome home;
    GstCapturePlatform platform(CaptureSources::testSources(QStringLiteral("microphone")));
    CWebCamDlg dialog(platform);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.previewWindow()->message(), QStringLiteral("No camera found"));
    QVERIFY(!dialog.recordButton()->isEnabled());
    QCOMPARE(dialog.recordButton()->toolTip(), QStringLiteral("No camera found"));

    // Black, with light words across the middle.
    QImage shot;
    QTRY_VERIFY(([&] {
        shot = screenOver(dialog.previewWindow());
        return channels(shot.pixel(10, 10)) == 0;
    }()));
    int light = 0;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = shot.height() / 2 - 15; y < shot.height() / 2 + 15; ++y)
            light += qGray(shot.pixel(x, y)) > 200 ? 1 : 0;
    }
    QVERIFY2(light > 50, qPrintable(QString::number(light)));
}

void TestWebCamPreview::recordingMarkOnScreen()
{
    TestHome home;
    QVERIFY(setUpDataFolders().ok);
    GstCapturePlatform platform(CaptureSources::testSources(QStringLiteral("camera")));
    CWebCamDlg dialog(platform);
    dialog.setCountdownInterval(10);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.previewWindow()->isVideoShown(), 20000);
    dialog.recordButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.recordingIndicator()->isVisible(), 20000);

    // Red on the screen where the mark is, and the time going on.
    QLabel *mark = dialog.recordingMark();
    QTRY_VERIFY(([&] {
        const QImage shot = screenOver(mark);
        return channels(shot.pixel(shot.width() / 2, shot.height() / 2)) == 4;
    }()));
    QTRY_COMPARE_WITH_TIMEOUT(dialog.recordingTime()->text(), QStringLiteral("00:00:01"), 5000);

    // Closing finishes the file first.
    dialog.reject();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QVERIFY(dialog.recordingIndicator()->isHidden());
    QVERIFY(QFileInfo(dialog.recordingPath()).size() > 0);
}

void TestWebCamPreview::startupFailureIsShown()
{
    // GStreamer without its plugins: the recorder cannot work and says so before anything else.
    QTemporaryDir gst;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), gst.filePath(QStringLiteral("none")));
    environment.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), gst.filePath(QStringLiteral("none")));
    environment.insert(QStringLiteral("GST_REGISTRY_1_0"), gst.filePath(QStringLiteral("registry.bin")));
    QProcess recorder;
    recorder.setProcessEnvironment(environment);
    recorder.start(QStringLiteral(WEBCAM_PROGRAM), {});
    QVERIFY(recorder.waitForStarted());

    QString box;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(box = QString::fromLatin1(
              runTool(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^WebCam$")}, 5000)
                  .trimmed()))
             .isEmpty(),
        20000);
    QVERIFY(recorder.state() == QProcess::Running);
    // The user's OK ends the program.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box,
                                        QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(recorder.waitForFinished(20000));
    QCOMPARE(recorder.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(recorder.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("Failed to start application (hr = 0x80004005)")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("x264enc")), qPrintable(said));
}

QTEST_MAIN(TestWebCamPreview)
#include "tst_webcampreview.moc"
