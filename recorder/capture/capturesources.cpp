#include "capturesources.h"

#include <QSettings>
#include <QStringList>

CaptureSources CaptureSources::testSources(const QString &words)
{
    QStringList parts = words.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &part : parts)
        part = part.trimmed().toLower();
    if (parts == QStringList{QStringLiteral("1")})
        parts = {QStringLiteral("camera"), QStringLiteral("microphone")};

    CaptureSources sources;
    sources.camera = parts.contains(QLatin1String("h264camera")) ? Camera::TestH264
                     : parts.contains(QLatin1String("camera"))   ? Camera::TestPattern
                                                                 : Camera::None;
    sources.microphone =
        parts.contains(QLatin1String("microphone")) ? Microphone::TestTone : Microphone::None;
    return sources;
}

CaptureSources CaptureSources::fromEnvironment()
{
    const QString test = qEnvironmentVariable("ORVANTIS_WEBCAM_TEST_SOURCES");
    if (!test.isEmpty())
        return testSources(test);
    CaptureSources sources;
    sources.device = QSettings(QStringLiteral("Orvantis"), QStringLiteral("WebCam"))
                         .value(QStringLiteral("Camera/device"))
                         .toString();
    return sources;
}
