#include "capture/capturesession.h"
#include "capture/gstcaptureplatform.h"
#include "testutils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

namespace {

class EventWindow : public QObject
{
public:
    QList<CaptureEvent> events;

    bool has(CaptureEvent::Kind kind) const
    {
        return std::any_of(events.begin(), events.end(),
                           [kind](const CaptureEvent &event) { return event.kind == kind; });
    }
    CaptureEvent last(CaptureEvent::Kind kind) const
    {
        for (auto event = events.rbegin(); event != events.rend(); ++event) {
            if (event->kind == kind)
                return *event;
        }
        return {};
    }

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == CaptureEngineEvent::eventType)
            events << static_cast<CaptureEngineEvent *>(event)->event;
    }
};

QJsonObject probe(const QString &file)
{
    const QByteArray json = runTool(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_type,codec_name,pix_fmt,width,height:format=duration,start_time"),
         QStringLiteral("-of"), QStringLiteral("json"), file});
    return QJsonDocument::fromJson(json).object();
}

// The key frames of the video stream, as ffprobe lists them.
int keyFrames(const QString &file)
{
    const QByteArray lines =
        runTool(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v"), QStringLiteral("-skip_frame"), QStringLiteral("nokey"),
                 QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), file});
    return int(lines.trimmed().split('\n').size());
}

} // namespace

class TestGstCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void record_data();
    void record();
    void recordingThatCannotStartLeavesThePreview();
    void noCamera_data();
    void noCamera();

private:
    QTemporaryDir folder;
};

void TestGstCapture::initTestCase()
{
    QString why;
    QCOMPARE(GstCapturePlatform::startup(&why), S_OK);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestGstCapture::record_data()
{
    QTest::addColumn<QString>("sources");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("passedThrough");

    QTest::newRow("camera and microphone") << "camera,microphone" << true << false;
    QTest::newRow("no microphone: video alone") << "camera" << false << false;
    QTest::newRow("H.264 camera recorded as it comes") << "h264camera,microphone" << true << true;
}

void TestGstCapture::record()
{
    QFETCH(QString, sources);
    QFETCH(bool, sound);
    QFETCH(bool, passedThrough);

    GstCapturePlatform platform(CaptureSources::testSources(sources));
    EventWindow window;
    CaptureSession session(platform, &window, 0);
    QCOMPARE(session.initialize(), S_OK);
    QCOMPARE(session.startPreview(), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(window.has(CaptureEvent::PreviewStarted), 20000);

    const QString clip = folder.filePath(QTest::currentDataTag() + QStringLiteral(".mp4"));
    QCOMPARE(session.startRecord(clip), S_OK);
    QVERIFY(QFileInfo::exists(clip));
    // The clip's length.
    QTest::qWait(2000);
    QCOMPARE(session.stopRecord(), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(window.has(CaptureEvent::RecordStopped), 20000);
    QCOMPARE(window.last(CaptureEvent::RecordStopped).status, S_OK);
    QVERIFY(!window.has(CaptureEvent::Error) && !window.has(CaptureEvent::RecordError));
    // Asking again changes nothing.
    QCOMPARE(session.stopRecord(), S_OK);

    const QJsonObject found = probe(clip);
    const QJsonArray streams = found.value(QStringLiteral("streams")).toArray();
    QCOMPARE(streams.size(), sound ? 2 : 1);
    QJsonObject video;
    QJsonObject audio;
    for (const QJsonValue &stream : streams) {
        if (stream[QStringLiteral("codec_type")] == QStringLiteral("video"))
            video = stream.toObject();
        else
            audio = stream.toObject();
    }
    QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    QCOMPARE(video.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    QCOMPARE(video.value(QStringLiteral("width")).toInt(), 640);
    QCOMPARE(video.value(QStringLiteral("height")).toInt(), 480);
    if (sound)
        QCOMPARE(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    const QJsonObject format = found.value(QStringLiteral("format")).toObject();
    const double duration = format.value(QStringLiteral("duration")).toString().toDouble();
    const double start = format.value(QStringLiteral("start_time")).toString().toDouble();
    qInfo("%s: %.3f s from %.3f s", qPrintable(QTest::currentDataTag()), duration, start);
    QVERIFY2(duration > 1.6 && duration < 3.0, qPrintable(QString::number(duration)));
    QVERIFY2(std::abs(start) < 0.2, qPrintable(QString::number(start)));

    // The camera's own stream keeps its key frame every half second; our encoder makes one.
    const int keys = keyFrames(clip);
    if (passedThrough)
        QVERIFY2(keys >= 3, qPrintable(QString::number(keys)));
    else
        QCOMPARE(keys, 1);
}

void TestGstCapture::recordingThatCannotStartLeavesThePreview()
{
    GstCapturePlatform platform(CaptureSources::testSources(QStringLiteral("camera,microphone")));
    EventWindow window;
    CaptureSession session(platform, &window, 0);
    QCOMPARE(session.initialize(), S_OK);
    QCOMPARE(session.startPreview(), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(window.has(CaptureEvent::PreviewStarted), 20000);

    const QString nowhere = folder.filePath(QStringLiteral("missing/clip.mp4"));
    QVERIFY(FAILED(session.startRecord(nowhere)));
    QVERIFY(!session.isRecording());
    QVERIFY(!QFileInfo::exists(nowhere));

    // The same session records once the place exists.
    QVERIFY(QDir().mkpath(QFileInfo(nowhere).absolutePath()));
    QCOMPARE(session.startRecord(nowhere), S_OK);
    QTest::qWait(500);
    QCOMPARE(session.stopRecord(), S_OK);
    QTRY_VERIFY_WITH_TIMEOUT(window.has(CaptureEvent::RecordStopped), 20000);
    QCOMPARE(window.last(CaptureEvent::RecordStopped).status, S_OK);
    // What the failed start complained about never reached the window as a camera failure.
    QVERIFY(!window.has(CaptureEvent::Error));
    QCOMPARE(probe(nowhere).value(QStringLiteral("streams")).toArray().size(), 2);
}

void TestGstCapture::noCamera_data()
{
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QString>("device");
    QTest::newRow("test sources without a camera") << "microphone" << QString();
    QTest::newRow("camera named in the settings is missing") << QString() << "/dev/video-none";
}

void TestGstCapture::noCamera()
{
    QFETCH(QString, sources);
    QFETCH(QString, device);
    TestHome home;
    CaptureSources chosen = CaptureSources::testSources(sources);
    if (!device.isEmpty()) {
        qunsetenv("ORVANTIS_WEBCAM_TEST_SOURCES");
        QSettings(QStringLiteral("Orvantis"), QStringLiteral("WebCam"))
            .setValue(QStringLiteral("Camera/device"), device);
        chosen = CaptureSources::fromEnvironment();
        QCOMPARE(chosen.device, device);
    }
    GstCapturePlatform platform(chosen);
    EventWindow window;
    CaptureSession session(platform, &window, 0);
    QCOMPARE(hexCode(session.initialize()), hexCode(MF_E_NO_CAPTURE_DEVICES_AVAILABLE));
    QCOMPARE(session.startRecord(folder.filePath(QStringLiteral("none.mp4"))), MF_E_NOT_INITIALIZED);
}

QTEST_GUILESS_MAIN(TestGstCapture)
#include "tst_gstcapture.moc"
