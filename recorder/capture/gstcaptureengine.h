#pragma once

#include "captureengine.h"
#include "capturesources.h"
#include "v4l2camera.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstPad GstPad;

// One GStreamer pipeline: the camera feeds a tee; the preview branch draws into the window;
// a recording adds a branch (with the microphone) that ends in an MP4 file and leaves again
// once the file is complete, while the preview goes on.
class GstCaptureEngine : public QObject, public CaptureEngine, public CaptureSource
{
    Q_OBJECT

public:
    explicit GstCaptureEngine(const CaptureSources &sources);
    ~GstCaptureEngine() override;

    HRESULT initialize(CaptureEventCallback *callback) override;
    HRESULT startPreview() override;
    HRESULT startRecord() override;
    HRESULT stopRecord(bool finalize, bool flushUnprocessedSamples) override;
    CaptureSource *source() override { return this; }
    CapturePreviewSink *previewSink() override { return &preview; }
    CaptureRecordSink *recordSink() override { return &record; }

    HRESULT currentDeviceMediaType(SourceStream stream, MediaType *type) override;

    // How long a recording may take to finish its file before it is given up.
    static constexpr int finishLimitMs = 15000;

    // Called by GStreamer on its streaming threads with every message of the pipeline.
    static void busMessage(GstMessage *message, GstCaptureEngine *engine);

private:
    class PreviewPart : public CapturePreviewSink
    {
    public:
        explicit PreviewPart(GstCaptureEngine &engine)
            : engine(engine)
        {
        }
        HRESULT setRenderHandle(quintptr window) override;
        HRESULT addStream(SourceStream stream, const MediaType &type) override;
        HRESULT updateVideo() override;

    private:
        GstCaptureEngine &engine;
    };
    class RecordPart : public CaptureRecordSink
    {
    public:
        explicit RecordPart(GstCaptureEngine &engine)
            : engine(engine)
        {
        }
        HRESULT removeAllStreams() override;
        HRESULT setOutputFileName(const QString &path) override;
        HRESULT addStream(SourceStream stream, const MediaType &type) override;

    private:
        GstCaptureEngine &engine;
    };

    enum class RecordState { Idle, Recording, Stopping, Finished };

    QByteArray cameraDescription() const;
    QByteArray previewDescription() const;
    QByteArray recordDescription() const;
    HRESULT buildPipeline(bool withPreview);
    void destroyPipeline();
    void post(CaptureEvent::Kind kind, HRESULT status = S_OK, const QString &text = QString());
    void handleBusMessage(GstMessage *message, int generation);
    // The record branch has seen its file through to the end.
    void recordFileComplete(int generation);
    void beginStop();
    void finishRecording(HRESULT status, const QString &text);
    QString takeError();

    CaptureSources sources;
    CaptureEventCallback *callback = nullptr;
    PreviewPart preview{*this};
    RecordPart record{*this};

    QString devicePath;
    CameraFormat camera;
    bool initialized = false;
    // The element that records sound, "" without a microphone.
    QByteArray microphoneElement;

    quintptr renderHandle = 0;
    std::optional<MediaType> previewStream;
    bool useXv = false;
    QString outputPath;
    std::optional<MediaType> recordVideo;
    std::optional<MediaType> recordAudio;

    GstElement *pipeline = nullptr;
    GstElement *tee = nullptr;
    GstElement *videoSink = nullptr;
    // Counts pipelines and recordings, so that news from an earlier one is recognised as such.
    std::atomic<int> pipelineGeneration{0};
    std::atomic<int> recordGeneration{0};
    bool previewAnnounced = false;
    // The newest error the pipeline reported, kept for the call that has to say why it failed.
    QMutex errorLock;
    QString lastError;

    GstElement *recordBin = nullptr;
    GstPad *teePad = nullptr;
    RecordState recordState = RecordState::Idle;
    QTimer finishWatchdog;
};
