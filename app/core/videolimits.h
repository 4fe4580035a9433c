#pragma once

#include <QSize>

// What a video can be. Sizes read from files and from the tools' output are checked against
// these before anything is allocated for them: a frame size from outside can otherwise ask
// for gigabytes.

// The longest side of a frame any encoder the studio drives can write (H.264 levels and
// ffmpeg's own limits stop below it).
constexpr int largestVideoSide = 16384;

// Whether `side` can be a side of a video frame.
constexpr bool isVideoSide(qint64 side)
{
    return side >= 1 && side <= largestVideoSide;
}

// Whether `frame` can be the frame size of a video.
inline bool isVideoFrame(const QSize &frame)
{
    return isVideoSide(frame.width()) && isVideoSide(frame.height());
}
