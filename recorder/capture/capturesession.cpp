#include "capturesession.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

struct RecordFormats
{
    QByteArray video;
    QByteArray audio;
};

// The extension decides the formats, exactly as written: "clip.MP4" is refused.
bool recordFormatsFor(const QString &path, RecordFormats *formats)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("mp4"))
        *formats = {Subtype::H264, Subtype::AAC};
    else if (suffix == QLatin1String("wmv"))
        *formats = {Subtype::WMV3, Subtype::WMAudioV9};
    else if (suffix == QLatin1String("wma"))
        *formats = {QByteArray(), Subtype::WMAudioV9};
    else
        return false;
    return true;
}

constexpr quint32 recordBitrate = 1000000;

} // namespace

const QString CaptureSession::powerRequestReason = QStringLiteral("CaptureEngine is recording!");

void CaptureEngineCB::onEvent(const CaptureEvent &event)
{
    // postEvent is safe from any thread; the event window may be gone at the very end.
    if (eventWindow)
        QCoreApplication::postEvent(eventWindow, new CaptureEngineEvent(event));
}

std::unique_ptr<CaptureSession> CaptureSession::createSession(CapturePlatform &platform, QObject *eventWindow,
                                                              quintptr previewWindow)
{
    return std::make_unique<CaptureSession>(platform, eventWindow, previewWindow);
}

CaptureSession::CaptureSession(CapturePlatform &platform, QObject *eventWindow, quintptr previewWindow)
    : platform(platform)
    , eventWindow(eventWindow)
    , previewWindow(previewWindow)
    , powerRequest(platform.createPowerRequest(powerRequestReason))
{
}

CaptureSession::~CaptureSession()
{
    destroyEngine();
}

void CaptureSession::destroyEngine()
{
    previewSink = nullptr;
    // The engine goes first: until it is gone its threads may still call the callback.
    engine.reset();
    callback.reset();
    previewing = false;
    recording = false;
}

HRESULT CaptureSession::initialize()
{
    destroyEngine();
    callback = std::make_unique<CaptureEngineCB>(eventWindow);
    std::unique_ptr<CaptureEngine> made;
    HRESULT hr = platform.createEngine(&made);
    if (SUCCEEDED(hr) && !made)
        hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr))
        hr = made->initialize(callback.get());
    if (FAILED(hr)) {
        // Without an engine every later call says MF_E_NOT_INITIALIZED.
        made.reset();
        callback.reset();
        return hr;
    }
    engine = std::move(made);
    return S_OK;
}

HRESULT CaptureSession::startPreview()
{
    if (!engine)
        return MF_E_NOT_INITIALIZED;
    if (previewing)
        return S_OK;

    if (!previewSink) {
        CapturePreviewSink *sink = engine->previewSink();
        CaptureSource *source = engine->source();
        if (!sink || !source)
            return E_NOINTERFACE;
        HRESULT hr = sink->setRenderHandle(previewWindow);
        MediaType camera;
        if (SUCCEEDED(hr))
            hr = source->currentDeviceMediaType(SourceStream::VideoPreview, &camera);
        MediaType preview;
        if (SUCCEEDED(hr))
            hr = cloneVideoType(camera, Subtype::RGB32, &preview);
        if (SUCCEEDED(hr)) {
            preview.allSamplesIndependent = true;
            hr = sink->addStream(SourceStream::VideoPreview, preview);
        }
        if (FAILED(hr))
            return hr;
        previewSink = sink;
    }

    const HRESULT hr = engine->startPreview();
    if (FAILED(hr))
        return hr;
    previewing = true;

    // Once set, the request holds until the program ends.
    if (!powerRequestSet && powerRequest)
        powerRequestSet = powerRequest->set();
    return S_OK;
}

HRESULT CaptureSession::startRecord(const QString &path)
{
    if (!engine)
        return MF_E_NOT_INITIALIZED;
    if (recording)
        return MF_E_INVALIDREQUEST;

    RecordFormats formats;
    if (!recordFormatsFor(path, &formats))
        return MF_E_INVALIDMEDIATYPE;

    CaptureRecordSink *sink = engine->recordSink();
    CaptureSource *source = engine->source();
    if (!sink || !source)
        return E_NOINTERFACE;
    HRESULT hr = sink->removeAllStreams();
    if (SUCCEEDED(hr))
        hr = sink->setOutputFileName(path);
    if (FAILED(hr))
        return hr;

    if (!formats.video.isEmpty()) {
        MediaType camera;
        hr = source->currentDeviceMediaType(SourceStream::VideoRecord, &camera);
        MediaType video;
        if (SUCCEEDED(hr))
            hr = cloneVideoType(camera, formats.video, &video);
        if (FAILED(hr))
            return hr;
        // A camera that encodes H.264 itself is recorded as it comes.
        if (camera.subtype == Subtype::H264_ES || camera.subtype == Subtype::H264)
            video.subtype = Subtype::H264;
        else
            video.avgBitrate = recordBitrate;
        hr = sink->addStream(SourceStream::VideoRecord, video);
        if (FAILED(hr))
            return hr;
    }

    if (!formats.audio.isEmpty()) {
        QList<MediaType> available;
        hr = platform.audioOutputAvailableTypes(formats.audio, true, &available);
        if (SUCCEEDED(hr) && available.isEmpty())
            hr = MF_E_INVALIDMEDIATYPE;
        if (SUCCEEDED(hr))
            hr = sink->addStream(SourceStream::Audio, available.first());
        // No microphone: the clip is recorded without sound.
        if (FAILED(hr) && hr != MF_E_INVALIDSTREAMNUMBER)
            return hr;
    }

    hr = engine->startRecord();
    if (FAILED(hr))
        return hr;
    recording = true;
    return S_OK;
}

HRESULT CaptureSession::stopRecord()
{
    if (!engine)
        return MF_E_NOT_INITIALIZED;
    return engine->stopRecord(true, false);
}

HRESULT CaptureSession::updateVideo()
{
    if (!previewing || !previewSink)
        return MF_E_INVALIDREQUEST;
    return previewSink->updateVideo();
}
