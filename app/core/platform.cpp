#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

int currentWindowsVersion = 0;

QString executableIn(const QString &folder, const QString &name)
{
    const QFileInfo candidate(folder + QStringLiteral("/") + name);
    if (candidate.isFile() && candidate.isExecutable())
        return candidate.absoluteFilePath();
    return {};
}

// A bare name lets QProcess report "not found" through its normal error path.
QString onPath(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? name : found;
}

} // namespace

int windowsVersion()
{
    return currentWindowsVersion;
}

void setWindowsVersion(int version)
{
    currentWindowsVersion = version;
}

QString dataRootPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString dataFolderPath()
{
    return dataRootPath() + QStringLiteral("/Orvantis");
}

QString programFolderPath()
{
    return QCoreApplication::applicationDirPath();
}

QString toolFolderPath()
{
    return toolFolderPathFor(programFolderPath());
}

QString toolFolderPathFor(const QString &programFolder)
{
    // The build states where `cmake --install` puts the tool folder, relative to bin/.
    const QString installed =
        QDir::cleanPath(programFolder + QStringLiteral("/") + QStringLiteral(ORVANTIS_INSTALLED_TOOL_FOLDER));
    if (QFileInfo(installed).isDir())
        return installed;
    return programFolder + QStringLiteral("/watermarkimage");
}

QString applicationId()
{
    return QStringLiteral(ORVANTIS_APP_ID);
}

QString applicationVersion()
{
    return QStringLiteral(ORVANTIS_VERSION);
}

QString ffmpegProgram()
{
    const QString bundled = executableIn(toolFolderPath(), QStringLiteral("ffmpeg"));
    return bundled.isEmpty() ? onPath(QStringLiteral("ffmpeg")) : bundled;
}

QString mplayerProgram()
{
    const QString beside = executableIn(programFolderPath(), QStringLiteral("mplayer"));
    return beside.isEmpty() ? onPath(QStringLiteral("mplayer")) : beside;
}

QString webCamProgram()
{
    const QString name = windowsVersion() > Windows7 ? QStringLiteral("WebCam8") : QStringLiteral("WebCam");
    const QString beside = executableIn(programFolderPath(), name);
    return beside.isEmpty() ? onPath(name) : beside;
}
