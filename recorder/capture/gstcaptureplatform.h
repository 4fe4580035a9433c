#pragma once

#include "captureengine.h"
#include "capturesources.h"

#include <QString>

// The capture platform on GStreamer: the camera through v4l2src, the microphone through
// pulsesrc (alsasrc without a sound server), the preview drawn into the window by an X11
// video sink, and MP4 files of H.264 and AAC.
class GstCapturePlatform : public CapturePlatform
{
public:
    explicit GstCapturePlatform(const CaptureSources &sources = CaptureSources::fromEnvironment());

    // Starts GStreamer and checks that every element the recorder uses is installed. On
    // failure `why` names what is missing.
    static HRESULT startup(QString *why);

    HRESULT createEngine(std::unique_ptr<CaptureEngine> *engine) override;
    HRESULT audioOutputAvailableTypes(const QByteArray &subtype, bool lowLatency,
                                      QList<MediaType> *types) override;
    std::unique_ptr<PowerRequest> createPowerRequest(const QString &reason) override;

private:
    CaptureSources sources;
};
