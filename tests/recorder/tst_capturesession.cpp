#include "capture/capturesession.h"
#include "fakecapture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Collects the engine events that reach it.
class EventWindow : public QObject
{
public:
    QList<CaptureEvent> events;
    Qt::HANDLE thread = nullptr;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == CaptureEngineEvent::eventType) {
            events << static_cast<CaptureEngineEvent *>(event)->event;
            thread = QThread::currentThreadId();
        }
    }
};

QString hex(HRESULT hr)
{
    return hexCode(hr);
}

} // namespace

class TestCaptureSession : public QObject
{
    Q_OBJECT

private slots:
    void resultCodes();
    void notInitialised_data();
    void notInitialised();
    void previewSetsUpOnce();
    void previewFailure();
    void record_data();
    void record();
    void recordWhileRecording();
    void cameraSizeNoVideoHas_data();
    void cameraSizeNoVideoHas();
    void eventsReachTheWindow();
    void newEngineClearsTheState();

private:
    QTemporaryDir folder;
    EventWindow window;
};

void TestCaptureSession::resultCodes()
{
    // Their numbers appear in messages and logs; they must be the customary ones.
    QCOMPARE(hex(MF_E_NOT_INITIALIZED), QStringLiteral("C00D36B6"));
    QCOMPARE(hex(MF_E_INVALIDREQUEST), QStringLiteral("C00D36B2"));
    QCOMPARE(hex(MF_E_INVALIDSTREAMNUMBER), QStringLiteral("C00D36B3"));
    QCOMPARE(hex(MF_E_INVALIDMEDIATYPE), QStringLiteral("C00D36B4"));
    QCOMPARE(hex(E_OUTOFMEMORY), QStringLiteral("8007000E"));
    QVERIFY(FAILED(MF_E_INVALIDREQUEST) && SUCCEEDED(S_OK));
}

void TestCaptureSession::notInitialised_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("never initialised") << QString();
    QTest::newRow("engine not created") << "createEngine";
    QTest::newRow("engine failed to initialise") << "initialize";
}

void TestCaptureSession::notInitialised()
{
    QFETCH(QString, failing);
    FakeCapture fake;
    CaptureSession session(fake, &window, 42);
    if (!failing.isEmpty()) {
        fake.failures[failing] = E_FAIL;
        QCOMPARE(session.initialize(), E_FAIL);
    }
    const QString path = folder.filePath(QStringLiteral("never.mp4"));
    QCOMPARE(session.startPreview(), MF_E_NOT_INITIALIZED);
    QCOMPARE(session.startRecord(path), MF_E_NOT_INITIALIZED);
    QCOMPARE(session.stopRecord(), MF_E_NOT_INITIALIZED);
    QVERIFY(!session.isPreviewing() && !session.isRecording());
    QVERIFY(!QFileInfo::exists(path));
}

void TestCaptureSession::previewSetsUpOnce()
{
    FakeCapture fake;
    CaptureSession session(fake, &window, 42);
    QCOMPARE(fake.powerReason, QStringLiteral("CaptureEngine is recording!"));
    QCOMPARE(session.initialize(), S_OK);
    fake.calls.clear();

    QCOMPARE(session.startPreview(), S_OK);
    QCOMPARE(fake.calls, (QStringList{"setRenderHandle", "currentDeviceMediaType(fffffffa)",
                                      "addPreviewStream", "startPreview", "setPowerRequest"}));
    QCOMPARE(fake.renderHandle, quintptr(42));
    QCOMPARE(fake.previewStreams.size(), 1);
    const auto &[stream, type] = fake.previewStreams.first();
    QCOMPARE(stream, SourceStream::VideoPreview);
    QCOMPARE(type.subtype, QByteArray("RGB32"));
    QCOMPARE(*type.frameSize, QSize(1280, 720));
    QVERIFY(*type.frameRate == (Ratio{30, 1}));
    QCOMPARE(type.allSamplesIndependent, std::optional<bool>(true));
    QVERIFY(!type.avgBitrate);
    QVERIFY(session.isPreviewing() && session.isPowerRequestSet());

    // Running already: nothing is asked of the engine again.
    fake.calls.clear();
    QCOMPARE(session.startPreview(), S_OK);
    QCOMPARE(fake.calls, QStringList());
}

void TestCaptureSession::previewFailure()
{
    FakeCapture fake;
    fake.failures[QStringLiteral("startPreview")] = E_FAIL;
    CaptureSession session(fake, &window, 42);
    QCOMPARE(session.initialize(), S_OK);
    QCOMPARE(session.startPreview(), E_FAIL);
    QVERIFY(!session.isPreviewing());
    QCOMPARE(fake.powerSets, 0);

    // The preview stream is set up once; a second try only starts the engine again.
    fake.failures.clear();
    fake.calls.clear();
    QCOMPARE(session.startPreview(), S_OK);
    QCOMPARE(fake.calls, (QStringList{"startPreview", "setPowerRequest"}));

    // A machine that cannot be kept awake still previews.
    FakeCapture sleepy;
    sleepy.canStayAwake = false;
    CaptureSession other(sleepy, &window, 7);
    QCOMPARE(other.initialize(), S_OK);
    QCOMPARE(other.startPreview(), S_OK);
    QVERIFY(other.isPreviewing() && !other.isPowerRequestSet());
}

void TestCaptureSession::record_data()
{
    QTest::addColumn<QByteArray>("camera");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<HRESULT>("result");
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<QByteArray>("audio");

    QTest::newRow("H.264 camera passed through") << QByteArray("H264") << true << "clip.mp4" << QString()
                                                 << S_OK << QByteArray("H264") << -1 << QByteArray("AAC");
    QTest::newRow("H.264 elementary stream passed through")
        << QByteArray("H264_ES") << true << "clip.mp4" << QString() << S_OK << QByteArray("H264") << -1
        << QByteArray("AAC");
    QTest::newRow("raw camera encoded at 1 Mbit/s")
        << QByteArray("YUY2") << true << "clip.mp4" << QString() << S_OK << QByteArray("H264") << 1000000
        << QByteArray("AAC");
    QTest::newRow("motion JPEG camera encoded") << QByteArray("MJPG") << true << "clip.mp4" << QString()
                                                << S_OK << QByteArray("H264") << 1000000 << QByteArray("AAC");
    QTest::newRow("no microphone: video alone") << QByteArray("YUY2") << false << "clip.mp4" << QString()
                                                << S_OK << QByteArray("H264") << 1000000 << QByteArray();
    QTest::newRow("wmv") << QByteArray("YUY2") << true << "clip.wmv" << QString() << S_OK
                         << QByteArray("WMV3") << 1000000 << QByteArray("WMAudioV9");
    QTest::newRow("wma: sound alone") << QByteArray("YUY2") << true << "clip.wma" << QString() << S_OK
                                      << QByteArray() << -1 << QByteArray("WMAudioV9");
    QTest::newRow("avi refused") << QByteArray("YUY2") << true << "clip.avi" << QString()
                                 << MF_E_INVALIDMEDIATYPE << QByteArray() << -1 << QByteArray();
    QTest::newRow("extension is case-sensitive")
        << QByteArray("YUY2") << true << "clip.MP4" << QString() << MF_E_INVALIDMEDIATYPE << QByteArray()
        << -1 << QByteArray();
    QTest::newRow("no extension") << QByteArray("YUY2") << true << "mp4" << QString() << MF_E_INVALIDMEDIATYPE
                                  << QByteArray() << -1 << QByteArray();
    QTest::newRow("engine refuses the video stream")
        << QByteArray("YUY2") << true << "clip.mp4"
        << "addRecordStream" << E_FAIL << QByteArray() << -1 << QByteArray();
    QTest::newRow("engine fails to start")
        << QByteArray("YUY2") << true << "clip.mp4"
        << "startRecord" << E_FAIL << QByteArray("H264") << 1000000 << QByteArray("AAC");
}

void TestCaptureSession::record()
{
    QFETCH(QByteArray, camera);
    QFETCH(bool, microphone);
    QFETCH(QString, file);
    QFETCH(QString, failing);
    QFETCH(HRESULT, result);
    QFETCH(QByteArray, video);
    QFETCH(int, bitrate);
    QFETCH(QByteArray, audio);

    FakeCapture fake;
    fake.camera.subtype = camera;
    fake.microphone = microphone;
    if (!failing.isEmpty())
        fake.failures[failing] = E_FAIL;
    CaptureSession session(fake, &window, 42);
    QCOMPARE(session.initialize(), S_OK);
    fake.calls.clear();

    const QString path = folder.filePath(file);
    QFile::remove(path);
    QCOMPARE(hex(session.startRecord(path)), hex(result));
    QCOMPARE(session.isRecording(), SUCCEEDED(result));

    if (result == MF_E_INVALIDMEDIATYPE) {
        // Refused before anything was asked of the engine or made on disk.
        QCOMPARE(fake.calls, QStringList());
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    QCOMPARE(fake.calls.mid(0, 2), (QStringList{"removeAllStreams", "setOutputFileName"}));
    QCOMPARE(fake.outputFile, path);

    QByteArray recordedVideo;
    QByteArray recordedAudio;
    for (const auto &[stream, type] : std::as_const(fake.recordStreams)) {
        if (stream == SourceStream::VideoRecord) {
            recordedVideo = type.subtype;
            QCOMPARE(type.majorType, MajorType::Video);
            // The camera's own frame size, rate, aspect and interlacing.
            QCOMPARE(*type.frameSize, QSize(1280, 720));
            QVERIFY(*type.frameRate == (Ratio{30, 1}));
            QVERIFY(*type.pixelAspectRatio == (Ratio{1, 1}));
            QCOMPARE(*type.interlaceMode, InterlaceProgressive);
            QCOMPARE(type.avgBitrate ? int(*type.avgBitrate) : -1, bitrate);
        } else {
            QCOMPARE(stream, SourceStream::Audio);
            recordedAudio = type.subtype;
            // The encoder's first offer.
            QCOMPARE(*type.samplesPerSecond, 48000u);
        }
    }
    QCOMPARE(recordedVideo, video);
    QCOMPARE(recordedAudio, audio);
    if (!video.isEmpty())
        QVERIFY(fake.calls.contains(QStringLiteral("currentDeviceMediaType(fffffff9)")));
    // The first failure ends the call.
    QCOMPARE(fake.calls.last(), failing.isEmpty() ? QStringLiteral("startRecord") : failing);
    QCOMPARE(QFileInfo::exists(path), SUCCEEDED(result));
}

void TestCaptureSession::recordWhileRecording()
{
    FakeCapture fake;
    CaptureSession session(fake, &window, 42);
    QCOMPARE(session.initialize(), S_OK);
    QCOMPARE(session.startRecord(folder.filePath(QStringLiteral("one.mp4"))), S_OK);
    fake.calls.clear();
    QCOMPARE(session.startRecord(folder.filePath(QStringLiteral("two.mp4"))), MF_E_INVALIDREQUEST);
    QCOMPARE(fake.calls, QStringList());
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("two.mp4"))));

    // A camera format that lacks what the recording copies is an error, not a guess.
    FakeCapture odd;
    odd.camera.frameRate.reset();
    CaptureSession other(odd, &window, 42);
    QCOMPARE(other.initialize(), S_OK);
    QCOMPARE(hex(other.startRecord(folder.filePath(QStringLiteral("three.mp4")))),
             hex(MF_E_ATTRIBUTENOTFOUND));
    QVERIFY(!other.isRecording());
}

void TestCaptureSession::cameraSizeNoVideoHas_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("result");
    // A driver's width of 2^31 and more reads as a negative one.
    QTest::newRow("negative width") << QSize(-2147483008, 480) << hex(MF_E_INVALIDMEDIATYPE);
    QTest::newRow("negative height") << QSize(640, -1) << hex(MF_E_INVALIDMEDIATYPE);
    QTest::newRow("no width") << QSize(0, 480) << hex(MF_E_INVALIDMEDIATYPE);
    QTest::newRow("wider than a video") << QSize(912120, 480) << hex(MF_E_INVALIDMEDIATYPE);
    QTest::newRow("largest video") << QSize(16384, 16384) << hex(S_OK);
}

// A size no frame can have is refused for the recording as for the preview, never handed on.
void TestCaptureSession::cameraSizeNoVideoHas()
{
    QFETCH(QSize, size);
    QFETCH(QString, result);
    FakeCapture camera;
    camera.camera.frameSize = size;
    CaptureSession session(camera, &window, 42);
    QCOMPARE(session.initialize(), S_OK);
    QCOMPARE(hex(session.startPreview()), result);
    QCOMPARE(hex(session.startRecord(folder.filePath(QStringLiteral("size.mp4")))), result);
    QCOMPARE(session.isRecording(), result == hex(S_OK));
}

void TestCaptureSession::eventsReachTheWindow()
{
    window.events.clear();
    FakeCapture fake;
    CaptureSession session(fake, &window, 42);
    QCOMPARE(session.initialize(), S_OK);
    QCOMPARE(session.startRecord(folder.filePath(QStringLiteral("events.mp4"))), S_OK);
    QCOMPARE(session.stopRecord(), S_OK);
    fake.report(CaptureEvent::Error, E_FAIL, QStringLiteral("camera unplugged"));
    QTRY_COMPARE(window.events.size(), 2);
    QCOMPARE(window.events.at(0).kind, CaptureEvent::RecordStopped);
    QCOMPARE(window.events.at(1).kind, CaptureEvent::Error);
    QCOMPARE(window.events.at(1).status, E_FAIL);
    QCOMPARE(window.events.at(1).text, QStringLiteral("camera unplugged"));
    QCOMPARE(window.thread, QThread::currentThreadId());
    // Events change none of the session's flags.
    QVERIFY(session.isRecording());
}

void TestCaptureSession::newEngineClearsTheState()
{
    FakeCapture fake;
    CaptureSession session(fake, &window, 42);
    QCOMPARE(session.initialize(), S_OK);
    QCOMPARE(session.startPreview(), S_OK);
    QCOMPARE(session.startRecord(folder.filePath(QStringLiteral("again.mp4"))), S_OK);
    QCOMPARE(session.initialize(), S_OK);
    QVERIFY(!session.isPreviewing() && !session.isRecording());
    fake.calls.clear();
    // A new engine gets its preview stream set up anew.
    QCOMPARE(session.startPreview(), S_OK);
    QVERIFY(fake.calls.contains(QStringLiteral("addPreviewStream")));
}

QTEST_GUILESS_MAIN(TestCaptureSession)
#include "tst_capturesession.moc"
