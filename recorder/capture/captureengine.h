#pragma once

#include "captureresult.h"
#include "mediatype.h"

#include <QList>
#include <QSize>
#include <QString>

#include <memory>

// The capture platform the session drives: an engine that previews the camera into a window
// and records camera and microphone into a file. The program runs it on GStreamer; tests run
// the session on a stand-in.

// Which of the source's streams a sink stream is fed from.
enum class SourceStream : quint32 {
    VideoPreview = 0xFFFFFFFA,
    VideoRecord = 0xFFFFFFF9,
    Audio = 0xFFFFFFF7,
};

// The size of the window the preview is drawn into.
constexpr QSize previewWindowSize(640, 480);

// What the engine reports as it works.
struct CaptureEvent
{
    enum Kind {
        Initialized,
        PreviewStarted,
        RecordStarted,
        // The file is complete and closed (status S_OK), or could not be finished.
        RecordStopped,
        // The camera or the preview failed: no more pictures come.
        Error,
        // The recording failed; the preview goes on. The engine finishes the file as far as
        // it can, and RecordStopped follows.
        RecordError,
    };
    Kind kind = Error;
    HRESULT status = S_OK;
    QString text;
};

// Receives the engine's events. The engine may call it on any of its threads.
class CaptureEventCallback
{
public:
    virtual ~CaptureEventCallback() = default;
    virtual void onEvent(const CaptureEvent &event) = 0;
};

class CaptureSource
{
public:
    virtual ~CaptureSource() = default;
    // The format the device delivers on `stream` as it is set now.
    virtual HRESULT currentDeviceMediaType(SourceStream stream, MediaType *type) = 0;
};

class CapturePreviewSink
{
public:
    virtual ~CapturePreviewSink() = default;
    // The native window the picture is drawn into.
    virtual HRESULT setRenderHandle(quintptr window) = 0;
    virtual HRESULT addStream(SourceStream stream, const MediaType &type) = 0;
    // Draws the current picture again (the window was uncovered).
    virtual HRESULT updateVideo() = 0;
};

class CaptureRecordSink
{
public:
    virtual ~CaptureRecordSink() = default;
    virtual HRESULT removeAllStreams() = 0;
    virtual HRESULT setOutputFileName(const QString &path) = 0;
    // Adds a stream to write. An audio stream without a microphone fails with
    // MF_E_INVALIDSTREAMNUMBER; a subtype the engine cannot write with MF_E_INVALIDMEDIATYPE.
    virtual HRESULT addStream(SourceStream stream, const MediaType &type) = 0;
};

class CaptureEngine
{
public:
    virtual ~CaptureEngine() = default;
    // Prepares the system's capture devices; events go to `callback` from then on.
    virtual HRESULT initialize(CaptureEventCallback *callback) = 0;
    virtual HRESULT startPreview() = 0;
    virtual HRESULT startRecord() = 0;
    // Returns at once; RecordStopped follows once the file is finished. Asking again while a
    // recording is being finished, or after it was, succeeds and changes nothing.
    virtual HRESULT stopRecord(bool finalize, bool flushUnprocessedSamples) = 0;
    // The engine's parts; null when it has none.
    virtual CaptureSource *source() = 0;
    virtual CapturePreviewSink *previewSink() = 0;
    virtual CaptureRecordSink *recordSink() = 0;
};

// Keeps the machine awake while it is set; released with the object.
class PowerRequest
{
public:
    virtual ~PowerRequest() = default;
    virtual bool set() = 0;
};

class CapturePlatform
{
public:
    virtual ~CapturePlatform() = default;
    virtual HRESULT createEngine(std::unique_ptr<CaptureEngine> *engine) = 0;
    // The formats an encoder of the audio `subtype` can write, best first; low latency for
    // live capture.
    virtual HRESULT audioOutputAvailableTypes(const QByteArray &subtype, bool lowLatency,
                                              QList<MediaType> *types) = 0;
    // Null when this system offers no way to keep itself awake.
    virtual std::unique_ptr<PowerRequest> createPowerRequest(const QString &reason) = 0;
};
