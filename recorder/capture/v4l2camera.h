#pragma once

#include "captureresult.h"
#include "mediatype.h"

#include <QByteArray>
#include <QString>

// Video capture devices as the kernel lists them (/dev/videoN).

// The first device that captures video, by number ("/dev/video0" before "/dev/video10"); ""
// when there is none. Many cameras add a second node for metadata only; it is passed over.
QString firstCaptureDevice();

// Whether `device` opens and captures video.
bool isCaptureDevice(const QString &device);

// The format `device` is set to now, and the caps that ask GStreamer's camera source for
// exactly that format. Unknown pixel formats ask for raw video of the same size.
struct CameraFormat
{
    MediaType type;
    QByteArray caps;
};
HRESULT currentCameraFormat(const QString &device, CameraFormat *format, QString *why);

// The caps and subtype for a pixel format code; empty caps for one GStreamer has no name for.
QByteArray capsForFourcc(quint32 fourcc, QByteArray *subtype);
