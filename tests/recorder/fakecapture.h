#pragma once

// A stand-in for the capture platform: no camera needed. It notes every call in order, can
// be told to fail any of them, and reports events from a thread of its own as a real engine
// does.

#include "capture/captureengine.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <thread>
#include <utility>

class FakeCapture : public CapturePlatform
{
public:
    static MediaType rawCamera()
    {
        MediaType camera;
        camera.subtype = "YUY2";
        camera.frameSize = QSize(1280, 720);
        camera.frameRate = Ratio{30, 1};
        camera.pixelAspectRatio = Ratio{1, 1};
        camera.interlaceMode = InterlaceProgressive;
        return camera;
    }

    // What the stand-in is like.
    MediaType camera = rawCamera();
    bool microphone = true;
    bool canStayAwake = true;
    // A call named here returns the given result instead of S_OK.
    QHash<QString, HRESULT> failures;
    // Results of successive stopRecord calls; S_OK once these are used up.
    QList<HRESULT> stopResults;
    // Whether a stop reports RecordStopped by itself, and with what status.
    bool finishOnStop = true;
    HRESULT finishStatus = S_OK;
    // Called when the engine's startRecord is reached.
    std::function<void()> onStartRecord;

    // What happened.
    QStringList calls;
    QList<std::pair<SourceStream, MediaType>> previewStreams;
    QList<std::pair<SourceStream, MediaType>> recordStreams;
    QString outputFile;
    quintptr renderHandle = 0;
    QString powerReason;
    int powerSets = 0;
    CaptureEventCallback *callback = nullptr;

    // Reports `event` from another thread, as the engine's workers do.
    void report(CaptureEvent::Kind kind, HRESULT status = S_OK, const QString &text = QString())
    {
        CaptureEventCallback *target = callback;
        std::thread([target, kind, status, text] {
            if (target)
                target->onEvent({kind, status, text});
        }).join();
    }

    HRESULT call(const QString &name)
    {
        calls << name;
        return failures.value(name, S_OK);
    }

    HRESULT createEngine(std::unique_ptr<CaptureEngine> *engine) override;

    HRESULT audioOutputAvailableTypes(const QByteArray &subtype, bool lowLatency,
                                      QList<MediaType> *types) override
    {
        const HRESULT hr = call(QStringLiteral("audioOutputAvailableTypes"));
        if (!lowLatency)
            return E_FAIL;
        MediaType first;
        first.majorType = MajorType::Audio;
        first.subtype = subtype;
        first.samplesPerSecond = 48000;
        first.channels = 2;
        MediaType second = first;
        second.samplesPerSecond = 44100;
        *types = {first, second};
        return hr;
    }

    std::unique_ptr<PowerRequest> createPowerRequest(const QString &reason) override
    {
        calls << QStringLiteral("createPowerRequest");
        powerReason = reason;
        if (!canStayAwake)
            return nullptr;
        struct Request : PowerRequest
        {
            explicit Request(FakeCapture &owner)
                : owner(owner)
            {
            }
            bool set() override
            {
                ++owner.powerSets;
                return SUCCEEDED(owner.call(QStringLiteral("setPowerRequest")));
            }
            FakeCapture &owner;
        };
        return std::make_unique<Request>(*this);
    }
};

class FakeCaptureEngine : public CaptureEngine, public CaptureSource
{
public:
    explicit FakeCaptureEngine(FakeCapture &fake)
        : fake(fake)
        , preview(fake)
        , record(fake)
    {
    }

    HRESULT initialize(CaptureEventCallback *callback) override
    {
        const HRESULT hr = fake.call(QStringLiteral("initialize"));
        if (SUCCEEDED(hr))
            fake.callback = callback;
        return hr;
    }
    HRESULT startPreview() override { return fake.call(QStringLiteral("startPreview")); }
    HRESULT startRecord() override
    {
        HRESULT hr = fake.call(QStringLiteral("startRecord"));
        // Like the real engine, the file comes into being here, or the recording fails.
        if (SUCCEEDED(hr)) {
            QFile file(fake.outputFile);
            if (!file.open(QIODevice::WriteOnly))
                hr = E_ACCESSDENIED;
        }
        if (SUCCEEDED(hr)) {
            recording = true;
            if (fake.onStartRecord)
                fake.onStartRecord();
        }
        return hr;
    }
    HRESULT stopRecord(bool finalize, bool flush) override
    {
        fake.calls << QStringLiteral("stopRecord");
        const HRESULT hr = fake.stopResults.isEmpty() ? S_OK : fake.stopResults.takeFirst();
        if (!finalize || flush)
            return E_FAIL;
        if (SUCCEEDED(hr) && recording && fake.finishOnStop) {
            recording = false;
            fake.report(CaptureEvent::RecordStopped, fake.finishStatus);
        }
        return hr;
    }
    CaptureSource *source() override { return this; }
    CapturePreviewSink *previewSink() override { return &preview; }
    CaptureRecordSink *recordSink() override { return &record; }

    HRESULT currentDeviceMediaType(SourceStream stream, MediaType *type) override
    {
        fake.calls << QStringLiteral("currentDeviceMediaType(%1)").arg(quint32(stream), 0, 16);
        *type = fake.camera;
        return fake.failures.value(QStringLiteral("currentDeviceMediaType"), S_OK);
    }

private:
    struct Preview : CapturePreviewSink
    {
        explicit Preview(FakeCapture &fake)
            : fake(fake)
        {
        }
        HRESULT setRenderHandle(quintptr window) override
        {
            fake.renderHandle = window;
            return fake.call(QStringLiteral("setRenderHandle"));
        }
        HRESULT addStream(SourceStream stream, const MediaType &type) override
        {
            fake.previewStreams.append({stream, type});
            return fake.call(QStringLiteral("addPreviewStream"));
        }
        HRESULT updateVideo() override { return fake.call(QStringLiteral("updateVideo")); }
        FakeCapture &fake;
    };
    struct Record : CaptureRecordSink
    {
        explicit Record(FakeCapture &fake)
            : fake(fake)
        {
        }
        HRESULT removeAllStreams() override
        {
            fake.recordStreams.clear();
            return fake.call(QStringLiteral("removeAllStreams"));
        }
        HRESULT setOutputFileName(const QString &path) override
        {
            fake.outputFile = path;
            return fake.call(QStringLiteral("setOutputFileName"));
        }
        HRESULT addStream(SourceStream stream, const MediaType &type) override
        {
            const HRESULT hr = fake.call(QStringLiteral("addRecordStream"));
            if (stream == SourceStream::Audio && !fake.microphone)
                return MF_E_INVALIDSTREAMNUMBER;
            if (SUCCEEDED(hr))
                fake.recordStreams.append({stream, type});
            return hr;
        }
        FakeCapture &fake;
    };

    FakeCapture &fake;
    Preview preview;
    Record record;
    bool recording = false;
};

inline HRESULT FakeCapture::createEngine(std::unique_ptr<CaptureEngine> *engine)
{
    const HRESULT hr = call(QStringLiteral("createEngine"));
    if (SUCCEEDED(hr))
        *engine = std::make_unique<FakeCaptureEngine>(*this);
    return hr;
}
