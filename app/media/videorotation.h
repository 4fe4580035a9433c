#pragma once

#include "burncommand.h"
#include "runprogress.h"

#include "core/outcome.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Turning a video by a quarter with ffmpeg's transpose filter, keeping the version before
// as a backup beside it for one step of undo. No widgets: the rotation window runs this.

// ffmpeg's transpose values.
constexpr int TransposeLeft = 2;  // 90 degrees counter-clockwise
constexpr int TransposeRight = 1; // 90 degrees clockwise

// What ffmpeg writes while it turns `source`: "demo_" + its name, beside it.
QString rotatedPathFor(const QString &source);
// The version before the last rotation: "restore_" + its name, beside it.
QString backupPathFor(const QString &source);

// ffmpeg's arguments for turning `source` into `output`: the export's invocation with the
// transpose filter, which keeps the container (by the output's extension) and the export's
// quality option; every sound, subtitle and data stream is copied as it is.
QStringList rotateArguments(const QString &source, int transpose, const QString &output);

// Gives the finished `rotated` file the name `source` and keeps the old `source` as
// `backup`, replacing an older backup. The old video never leaves its name before the new
// one takes it; any step that fails puts everything back as it was (the older backup
// included), removes `rotated` and says why.
Outcome swapInRotated(const QString &source, const QString &rotated, const QString &backup);

// Puts `backup` back in the place of `source` in one step. Fails, changing nothing, when there
// is no backup.
Outcome restoreBackup(const QString &source, const QString &backup);

// One rotation: ffmpeg writes the turned video beside the source, and only a run that ended
// with exit code 0 and left a video with a picture size takes the source's place. Anything
// else removes what ffmpeg wrote and leaves the source and its older backup untouched.
class VideoRotation : public QObject
{
    Q_OBJECT

public:
    explicit VideoRotation(QObject *parent = nullptr);
    // A run still going is stopped; what it wrote goes.
    ~VideoRotation() override;

    // Starts turning `source`. Fails at once, starting nothing, when there is no such file.
    Outcome start(const QString &source, int transpose);
    bool isRunning() const { return process != nullptr; }
    // ffmpeg's process id while it runs, else 0.
    qint64 processId() const;

signals:
    // How far ffmpeg has come, each time it tells.
    void progressed(const RunProgress &progress);
    // The run is over. On failure `message` tells why, with the end of ffmpeg's output.
    void finished(bool succeeded, const QString &message);

private:
    void processEnded(int exitCode, QProcess::ExitStatus status);
    void processError(QProcess::ProcessError error);
    void end(const Outcome &outcome);
    QString outputTail() const;

    QProcess *process = nullptr;
    BurnProgressParser output;
    QElapsedTimer runClock;
    QString sourcePath;
    QString rotatedPath;
};
