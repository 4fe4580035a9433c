#include "gstcaptureplatform.h"

#include <gst/gst.h>

#include "gstcaptureengine.h"
#include "systempowerrequest.h"

#include <QStringList>

namespace {

// Every element the recorder may use, with the Debian package that brings it.
struct Needed
{
    const char *element;
    const char *package;
};
constexpr Needed neededElements[] = {
    {"v4l2src", "gstreamer1.0-plugins-good"},
    {"pulsesrc", "gstreamer1.0-pulseaudio"},
    {"alsasrc", "gstreamer1.0-alsa"},
    {"videotestsrc", "gstreamer1.0-plugins-base"},
    {"audiotestsrc", "gstreamer1.0-plugins-base"},
    {"videoconvert", "gstreamer1.0-plugins-base"},
    {"videoscale", "gstreamer1.0-plugins-base"},
    {"audioconvert", "gstreamer1.0-plugins-base"},
    {"audioresample", "gstreamer1.0-plugins-base"},
    {"ximagesink", "gstreamer1.0-x"},
    {"jpegdec", "gstreamer1.0-plugins-good"},
    {"mp4mux", "gstreamer1.0-plugins-good"},
    {"h264parse", "gstreamer1.0-plugins-bad"},
    {"aacparse", "gstreamer1.0-plugins-good"},
    {"x264enc", "gstreamer1.0-plugins-ugly"},
    {"avenc_aac", "gstreamer1.0-libav"},
    {"avdec_h264", "gstreamer1.0-libav"},
};

} // namespace

GstCapturePlatform::GstCapturePlatform(const CaptureSources &sources)
    : sources(sources)
{
}

HRESULT GstCapturePlatform::startup(QString *why)
{
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        *why = QStringLiteral("GStreamer could not start: %1")
                   .arg(QString::fromUtf8(error ? error->message : "unknown error"));
        g_clear_error(&error);
        return E_FAIL;
    }
    QStringList missing;
    QStringList packages;
    for (const Needed &needed : neededElements) {
        GstElementFactory *factory = gst_element_factory_find(needed.element);
        if (factory) {
            gst_object_unref(factory);
            continue;
        }
        missing << QString::fromLatin1(needed.element);
        if (!packages.contains(QLatin1String(needed.package)))
            packages << QString::fromLatin1(needed.package);
    }
    if (!missing.isEmpty()) {
        *why = QStringLiteral("GStreamer elements are missing: %1 (Debian packages %2).")
                   .arg(missing.join(QStringLiteral(", ")), packages.join(QStringLiteral(", ")));
        return E_FAIL;
    }
    return S_OK;
}

HRESULT GstCapturePlatform::createEngine(std::unique_ptr<CaptureEngine> *engine)
{
    *engine = std::make_unique<GstCaptureEngine>(sources);
    return S_OK;
}

HRESULT GstCapturePlatform::audioOutputAvailableTypes(const QByteArray &subtype, bool lowLatency,
                                                      QList<MediaType> *types)
{
    Q_UNUSED(lowLatency) // every AAC type below encodes frame by frame
    types->clear();
    if (subtype != Subtype::AAC)
        return MF_E_INVALIDMEDIATYPE;
    struct Choice
    {
        quint32 rate;
        quint32 channels;
        quint32 bytesPerSecond;
    };
    for (const Choice &choice : {Choice{48000, 2, 16000}, Choice{44100, 2, 16000}, Choice{48000, 1, 12000},
                                 Choice{44100, 1, 12000}}) {
        MediaType type;
        type.majorType = MajorType::Audio;
        type.subtype = Subtype::AAC;
        type.samplesPerSecond = choice.rate;
        type.channels = choice.channels;
        type.bitsPerSample = 16;
        type.avgBytesPerSecond = choice.bytesPerSecond;
        types->append(type);
    }
    return S_OK;
}

std::unique_ptr<PowerRequest> GstCapturePlatform::createPowerRequest(const QString &reason)
{
    return SystemPowerRequest::create(reason);
}
