#include "videorotation.h"

#include "core/appfolders.h"
#include "core/childprocess.h"
#include "core/durablefile.h"
#include "core/platform.h"
#include "library/videoprobe.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// How much of ffmpeg's output a failure shows: its last lines say why.
constexpr int shownLines = 6;
// How long a stopped ffmpeg may take to go.
constexpr int stopLimitMs = 3000;

QString besideWithPrefix(const QString &path, const QString &prefix)
{
    const QFileInfo file(path);
    return file.absolutePath() + QStringLiteral("/") + prefix + file.fileName();
}

QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(path);
}

// A hidden name beside `path` that nothing has yet.
QString freeNameBeside(const QString &path)
{
    const QFileInfo file(path);
    QString name;
    do {
        name = file.absolutePath() + QStringLiteral("/.") + file.fileName() +
               QStringLiteral(".orvantis-swap-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    } while (QFileInfo(name).exists() || QFileInfo(name).isSymLink());
    return name;
}

// Gives the old video, kept under `kept`, its name `source` again.
Outcome putBack(const QString &kept, const QString &source, const Outcome &why)
{
    if (::rename(nameOf(kept).constData(), nameOf(source).constData()) == 0)
        return Outcome::failure(why.message + QStringLiteral(" The video has been left as it was."));
    return Outcome::failure(why.message +
                            QStringLiteral(" The video as it was before is kept as \"%1\".").arg(kept));
}

} // namespace

QString rotatedPathFor(const QString &source)
{
    return besideWithPrefix(source, QStringLiteral("demo_"));
}

QString backupPathFor(const QString &source)
{
    return besideWithPrefix(source, QStringLiteral("restore_"));
}

QStringList rotateArguments(const QString &source, int transpose, const QString &output)
{
    QStringList arguments = burnArguments(source, QStringLiteral("transpose=%1").arg(transpose), output);
    // The picture of the first video stream (not a cover picture), and every sound, subtitle
    // and data stream as it is: the same container takes them back unchanged. The output
    // stays the last argument.
    const QStringList streams{QStringLiteral("-map"), QStringLiteral("0:V:0"), QStringLiteral("-map"),
                              QStringLiteral("0:a?"), QStringLiteral("-map"),  QStringLiteral("0:s?"),
                              QStringLiteral("-map"), QStringLiteral("0:d?"),  QStringLiteral("-c:a"),
                              QStringLiteral("copy"), QStringLiteral("-c:s"),  QStringLiteral("copy"),
                              QStringLiteral("-c:d"), QStringLiteral("copy")};
    arguments.removeLast();
    return arguments + streams + QStringList{output};
}

Outcome swapInRotated(const QString &source, const QString &rotated, const QString &backup)
{
    const auto failed = [&rotated](const Outcome &why) {
        QFile::remove(rotated);
        return why;
    };
    const QString kept = freeNameBeside(backup);
    // The old video gets a second name first, so that its own name is never without a video.
    // Where the file system has no hard links it moves instead, and the name is then empty
    // for the one rename that follows.
    const bool linked = ::link(nameOf(source).constData(), nameOf(kept).constData()) == 0;
    if (!linked && ::rename(nameOf(source).constData(), nameOf(kept).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        return failed(Outcome::failure(
            QStringLiteral("The video \"%1\" could not be replaced: %2. It has been left as it was.")
                .arg(source, reason)));
    }
    QFile::setPermissions(rotated, QFile::permissions(kept));

    if (const Outcome placed = renameDurably(rotated, source, QStringLiteral("video")); !placed) {
        if (linked) {
            ::unlink(nameOf(kept).constData());
            return failed(Outcome::failure(placed.message + QStringLiteral(" It has been left as it was.")));
        }
        return failed(putBack(kept, source, placed));
    }
    // Only now does the older backup go, replaced in one step.
    if (const Outcome backedUp = renameDurably(kept, backup, QStringLiteral("backup")); !backedUp)
        return putBack(kept, source, backedUp);
    return Outcome::success();
}

Outcome restoreBackup(const QString &source, const QString &backup)
{
    if (!QFileInfo(backup).isFile())
        return Outcome::failure(
            QStringLiteral("There is no earlier version of \"%1\" to restore.").arg(source));
    if (const Outcome placed = renameDurably(backup, source, QStringLiteral("video")); !placed)
        return Outcome::failure(placed.message +
                                QStringLiteral(" The earlier version is still kept as \"%1\".").arg(backup));
    return Outcome::success();
}

VideoRotation::VideoRotation(QObject *parent)
    : QObject(parent)
{
}

VideoRotation::~VideoRotation()
{
    if (QProcess *run = process) {
        process = nullptr;
        stopTool(*run, this, stopLimitMs);
        QFile::remove(rotatedPath);
    }
}

qint64 VideoRotation::processId() const
{
    return process ? process->processId() : 0;
}

Outcome VideoRotation::start(const QString &source, int transpose)
{
    if (process)
        return Outcome::failure(QStringLiteral("The video is being rotated already."));
    const QFileInfo file(source);
    if (!file.isFile())
        return Outcome::failure(
            QStringLiteral("The video \"%1\" could not be found, so it was not rotated.").arg(source));

    sourcePath = file.absoluteFilePath();
    rotatedPath = rotatedPathFor(sourcePath);
    output = BurnProgressParser();
    process = new QProcess(this);
    endWithStudio(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyRead, this, [this] {
        if (!process)
            return;
        output.feed(process->readAll());
        emit progressed(runProgress(output.writtenSeconds(), output.inputSeconds(), runClock.elapsed()));
    });
    connect(process, &QProcess::finished, this, &VideoRotation::processEnded);
    connect(process, &QProcess::errorOccurred, this, &VideoRotation::processError);
    process->start(ffmpegProgram(),
                   rotateArguments(roamingForm(sourcePath), transpose, roamingForm(rotatedPath)));
    runClock.start();
    return Outcome::success();
}

QString VideoRotation::outputTail() const
{
    const QStringList lines = output.lastLines();
    return lines.mid(qMax(0, lines.size() - shownLines)).join(QLatin1Char('\n'));
}

void VideoRotation::processEnded(int exitCode, QProcess::ExitStatus status)
{
    output.feed(process->readAll() + "\n");
    QString failure;
    if (status != QProcess::NormalExit)
        failure = QStringLiteral("The video could not be rotated: ffmpeg ended before it was done.");
    else if (exitCode != 0)
        failure =
            QStringLiteral("The video could not be rotated: ffmpeg stopped with exit code %1.").arg(exitCode);
    else if (!identifyFrameSize(rotatedPath).isValid())
        failure = QStringLiteral("The video could not be rotated: ffmpeg wrote no video that can be played.");
    if (!failure.isEmpty()) {
        failure += QStringLiteral(" The video has been left as it was.");
        if (const QString tail = outputTail(); !tail.isEmpty())
            failure += QStringLiteral("\n\n") + tail;
        return end(Outcome::failure(failure));
    }
    end(swapInRotated(sourcePath, rotatedPath, backupPathFor(sourcePath)));
}

void VideoRotation::processError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !process)
        return;
    end(Outcome::failure(QStringLiteral("The video could not be rotated: ffmpeg (%1) could not be run (%2).")
                             .arg(process->program(), process->errorString())));
}

void VideoRotation::end(const Outcome &outcome)
{
    if (QProcess *run = process) {
        process = nullptr;
        run->disconnect(this);
        run->deleteLater();
    }
    // What a failed run wrote is no video of the user's.
    if (!outcome)
        QFile::remove(rotatedPath);
    emit finished(outcome.ok, outcome.message);
}
