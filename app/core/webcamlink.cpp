#include "webcamlink.h"

#include <QString>

namespace WebcamLink {

quint16 port()
{
    bool ok = false;
    const uint chosen = qEnvironmentVariable("ORVANTIS_WEBCAM_PORT").toUInt(&ok);
    return ok && chosen <= 65535 ? quint16(chosen) : defaultPort;
}

} // namespace WebcamLink
