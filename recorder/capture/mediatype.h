#pragma once

#include "captureresult.h"

#include <QByteArray>
#include <QSize>

#include <optional>

// Subtypes a stream format is named by. Cameras report others as their four-character codes.
namespace Subtype {
constexpr char H264[] = "H264";
// An H.264 elementary stream as some cameras deliver it.
constexpr char H264_ES[] = "H264_ES";
constexpr char RGB32[] = "RGB32";
constexpr char WMV3[] = "WMV3";
constexpr char AAC[] = "AAC";
constexpr char WMAudioV9[] = "WMAudioV9";
} // namespace Subtype

struct Ratio
{
    quint32 numerator = 0;
    quint32 denominator = 0;
    bool operator==(const Ratio &other) const
    {
        return numerator == other.numerator && denominator == other.denominator;
    }
};

enum class MajorType { Video, Audio };

constexpr quint32 InterlaceProgressive = 2;
constexpr quint32 InterlaceFieldInterleaved = 3;

// A stream format: what a source delivers or what a sink is asked to write. An attribute that
// is not set is absent, not zero.
struct MediaType
{
    MajorType majorType = MajorType::Video;
    QByteArray subtype;

    std::optional<QSize> frameSize;
    std::optional<Ratio> frameRate;
    std::optional<Ratio> pixelAspectRatio;
    std::optional<quint32> interlaceMode;
    std::optional<bool> allSamplesIndependent;
    // Bits per second.
    std::optional<quint32> avgBitrate;

    std::optional<quint32> samplesPerSecond;
    std::optional<quint32> channels;
    std::optional<quint32> bitsPerSample;
    std::optional<quint32> avgBytesPerSecond;
};

// A new video format with `subtype` and the frame size, frame rate, pixel aspect ratio and
// interlace mode of `source`. Fails with MF_E_ATTRIBUTENOTFOUND when `source` lacks one, and
// with MF_E_INVALIDMEDIATYPE when its frame size is none a video can have.
HRESULT cloneVideoType(const MediaType &source, const QByteArray &subtype, MediaType *clone);
