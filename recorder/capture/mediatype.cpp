#include "mediatype.h"

#include "core/videolimits.h"

HRESULT cloneVideoType(const MediaType &source, const QByteArray &subtype, MediaType *clone)
{
    if (!source.frameSize || !source.frameRate || !source.pixelAspectRatio || !source.interlaceMode)
        return MF_E_ATTRIBUTENOTFOUND;
    // What a camera reports is taken only when a frame can be that size: a driver's width of
    // 2^31 and more reads as a negative one, and the pipeline would be asked for it.
    if (!isVideoFrame(*source.frameSize))
        return MF_E_INVALIDMEDIATYPE;
    MediaType made;
    made.majorType = MajorType::Video;
    made.subtype = subtype;
    made.frameSize = source.frameSize;
    made.frameRate = source.frameRate;
    made.pixelAspectRatio = source.pixelAspectRatio;
    made.interlaceMode = source.interlaceMode;
    *clone = made;
    return S_OK;
}
