// A camera's stream format as the recorder takes it: the numbers a driver reports, the format
// the preview and the recording are made from, and the caps GStreamer is asked for.

#include "fuzzsupport.h"

#include "capture/mediatype.h"
#include "capture/v4l2camera.h"
#include "core/videolimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    MediaType camera;
    const quint8 present = bytes.byte();
    // A driver's sizes are unsigned; the recorder holds them in a QSize.
    const quint32 width = bytes.number32();
    const quint32 height = bytes.number32();
    if (present & 1)
        camera.frameSize = QSize(int(width), int(height));
    if (present & 2)
        camera.frameRate = Ratio{bytes.number32(), bytes.number32()};
    if (present & 4)
        camera.pixelAspectRatio = Ratio{bytes.number32(), bytes.number32()};
    if (present & 8)
        camera.interlaceMode = bytes.number32();
    const quint32 fourcc = bytes.number32();
    QByteArray subtype;
    const QByteArray caps = capsForFourcc(fourcc, &subtype);
    fuzz::require(subtype.size() <= 8, "a subtype is a short code");
    fuzz::require(!caps.contains(',') || caps.startsWith("video/"), "caps name a media type");
    camera.subtype = subtype;

    MediaType made;
    const HRESULT hr = cloneVideoType(camera, bytes.rest(), &made);
    if (FAILED(hr))
        return 0;
    fuzz::require(made.frameSize && isVideoFrame(*made.frameSize),
                  "a format taken has a frame a video can have");
    fuzz::require(made.frameRate == camera.frameRate && made.pixelAspectRatio == camera.pixelAspectRatio &&
                      made.interlaceMode == camera.interlaceMode,
                  "a format is copied as it came");
    return 0;
}
