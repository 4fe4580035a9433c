#pragma once

#include "captureengine.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

// An engine event on its way to the recorder window, posted from whatever thread the engine
// reported it on.
class CaptureEngineEvent : public QEvent
{
public:
    static constexpr QEvent::Type eventType = QEvent::Type(QEvent::User + 1);
    explicit CaptureEngineEvent(const CaptureEvent &event)
        : QEvent(eventType)
        , event(event)
    {
    }
    const CaptureEvent event;
};

// Hands the engine's events to the event window; nothing else.
class CaptureEngineCB : public CaptureEventCallback
{
public:
    explicit CaptureEngineCB(QObject *eventWindow)
        : eventWindow(eventWindow)
    {
    }
    void onEvent(const CaptureEvent &event) override;

private:
    QPointer<QObject> eventWindow;
};

// The recorder's capture session: previews the camera into a window and records camera and
// microphone into a file whose extension picks the formats. Every operation returns the first
// failing result and shows nothing itself; the window decides what the user sees.
class CaptureSession
{
public:
    static std::unique_ptr<CaptureSession> createSession(CapturePlatform &platform, QObject *eventWindow,
                                                         quintptr previewWindow);
    CaptureSession(CapturePlatform &platform, QObject *eventWindow, quintptr previewWindow);
    ~CaptureSession();
    CaptureSession(const CaptureSession &) = delete;
    CaptureSession &operator=(const CaptureSession &) = delete;

    // Builds a new engine on the system's capture devices, replacing any earlier one.
    HRESULT initialize();
    HRESULT startPreview();
    // Records to `path`: ".mp4" gives H.264 and AAC, ".wmv" WMV3 and WMAudioV9, ".wma" sound
    // only; anything else fails with MF_E_INVALIDMEDIATYPE before anything is created.
    HRESULT startRecord(const QString &path);
    // Asks the engine to finish the file; its RecordStopped event says when it is done.
    HRESULT stopRecord();
    void destroyEngine();
    // Redraws the current picture into the preview window.
    HRESULT updateVideo();

    bool isPreviewing() const { return previewing; }
    bool isRecording() const { return recording; }
    bool isPowerRequestSet() const { return powerRequestSet; }

    // The reason given with the request that keeps the machine awake.
    static const QString powerRequestReason;

private:
    CapturePlatform &platform;
    QObject *eventWindow;
    quintptr previewWindow;
    std::unique_ptr<CaptureEngine> engine;
    CapturePreviewSink *previewSink = nullptr;
    std::unique_ptr<CaptureEngineCB> callback;
    bool previewing = false;
    bool recording = false;
    std::unique_ptr<PowerRequest> powerRequest;
    bool powerRequestSet = false;
};
