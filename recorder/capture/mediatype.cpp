#include "mediatype.h"

HRESULT cloneVideoType(const MediaType &source, const QByteArray &subtype, MediaType *clone)
{
    if (!source.frameSize || !source.frameRate || !source.pixelAspectRatio || !source.interlaceMode)
        return MF_E_ATTRIBUTENOTFOUND;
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
