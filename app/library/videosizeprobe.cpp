#include "videosizeprobe.h"

#include "core/childprocess.h"
#include "core/platform.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {

// mplayer quits on the "quit" sent after its first output; one stuck on a file it cannot
// open (a pipe, a dead network share) is killed after this, so none lingers.
constexpr int probeLimitMs = 10000;

} // namespace

VideoSizeProbe::VideoSizeProbe(QObject *parent)
    : QObject(parent)
{
}

VideoSizeProbe::~VideoSizeProbe()
{
    // Probes still reading end with their owner instead of outliving the window.
    for (QProcess *process : findChildren<QProcess *>())
        stopTool(*process, this, 1000);
}

void VideoSizeProbe::startSizeProbe(const QString &videoPath)
{
    auto name = std::make_shared<IdentifyName>(QFileInfo(videoPath).absoluteFilePath());
    if (name->path().isEmpty())
        return;
    auto *process = new QProcess(this);
    endWithStudio(*process);
    probes.insert(process, {LineBuffer(), name});
    connect(process, &QProcess::readyReadStandardOutput, this, &VideoSizeProbe::slotStoreVideoInfo);
    connect(process, &QProcess::finished, this, [this, process] { processEnded(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            processEnded(process);
    });
    QTimer::singleShot(probeLimitMs, process, [process] { process->kill(); });
    // Nobody reads its messages; a full pipe must not stall it.
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(mplayerProgram(), identifyArguments(name->path()));
}

void VideoSizeProbe::slotStoreVideoInfo()
{
    auto *process = qobject_cast<QProcess *>(sender());
    if (!process || !probes.contains(process))
        return;
    bool stored = false;
    const QList<QByteArray> lines = probes[process].lines.feed(process->readAllStandardOutput());
    for (const QByteArray &line : lines)
        storeLine(line, stored);
    if (stored)
        emit videoSizeChanged(videoWidth, videoHeight);
    process->write("quit\r\n");
}

void VideoSizeProbe::storeLine(const QByteArray &line, bool &stored)
{
    // A side no video can have is stored as not known, never taken as it is: a loaded
    // project is drawn for this size.
    QString value = identifyValue(line, "ID_VIDEO_WIDTH");
    if (!value.isNull()) {
        videoWidth = identifySide(value);
        stored = true;
        return;
    }
    value = identifyValue(line, "ID_VIDEO_HEIGHT");
    if (!value.isNull()) {
        videoHeight = identifySide(value);
        stored = true;
    }
}

void VideoSizeProbe::processEnded(QProcess *process)
{
    if (!probes.contains(process))
        return;
    // What is left after the end is a whole last line.
    bool stored = false;
    LineBuffer &lines = probes[process].lines;
    const QList<QByteArray> whole = lines.feed(process->readAllStandardOutput());
    for (const QByteArray &line : whole)
        storeLine(line, stored);
    storeLine(lines.takeRest(), stored);
    probes.remove(process);
    if (stored)
        emit videoSizeChanged(videoWidth, videoHeight);
    process->deleteLater();
}
