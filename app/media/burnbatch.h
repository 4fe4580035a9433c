#pragma once

#include "burncommand.h"
#include "core/outcome.h"
#include "watermark/watermarkdesign.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

class QProcess;

// One video of a batch and the file its burn-in becomes.
struct BurnJob
{
    QString source;
    QString output;
    // Why the video cannot be tried at all (its name, say); empty when it can.
    QString refusal = QString();
};

// Burns one watermark project into many videos, a given number at a time: for each video
// ffmpeg reports its frame size, the project's watermarks are drawn for that size (once per
// size), and ffmpeg lays them over the video. After the first video the size of the video
// before is taken and checked as the burn starts, so a batch of one size needs one probe. The
// next videos are got ready while others burn, so ffmpeg never waits between videos; they
// still start, and end, in their order. Every output is written under a temporary name and only named when
// whole. Needs no window: the studio's batch and the command-line tool both run on it. Runs from the thread
// that owns it.
class BurnBatch : public QObject
{
    Q_OBJECT

public:
    explicit BurnBatch(const WatermarkProject &project, QObject *parent = nullptr);
    // Ends what still runs and removes what it wrote.
    ~BurnBatch() override;

    void setParallelJobs(int jobs) { parallel = qMax(1, jobs); }
    // Whether an existing output is replaced; otherwise that video fails.
    void setOverwrite(bool on) { overwrite = on; }
    // Same as source (the default) reads each video's own streams before its burn.
    void setQuality(ExportQuality choice) { quality = choice; }
    // A hardware encoder to use where the output's format takes it; a video it fails on is
    // burnt again in software, and so are the videos after it.
    void setEncoder(const HardwareEncoder &chosen) { encoder = chosen; }

    void start(const QList<BurnJob> &jobs);
    // No further video starts; those whose turn it is are finished.
    void stop();
    // Ends the running burn-ins at once; their unfinished files go.
    void abort();
    bool isRunning() const { return running; }
    bool isStopping() const { return stopping; }

signals:
    // ffmpeg starts burning the video (one that fails before that only finishes).
    void jobStarted(int index);
    // How far the burn-in of a video is, 0 to 100.
    void jobProgress(int index, int percent);
    // `reason` says why a video failed or was not done; empty for a success.
    void jobFinished(int index, bool succeeded, const QString &reason);
    // Every job has finished, or the batch stopped.
    void finished();
    // Something the user should know that is no failure (said once per batch).
    void notice(const QString &text);

private:
    struct Run;
    struct OverlaySet
    {
        QList<BurnOverlay> overlays;
        QList<QFuture<Outcome>> writes;
    };

    void startMore();
    void prepare(int index);
    void probed(int index);
    // The video is ready to burn, or has failed: either way it waits for its turn.
    void ready(int index, const QString &failure = QString());
    void drawOverlays(int index);
    void burn(int index);
    void startBurn(int index);
    // False when what ffmpeg says of the video shows another frame size than the one taken
    // for it: the burn has then been restarted with the right overlays, or has failed.
    bool sizeHolds(int index, const QByteArray &said);
    void burnEnded(int index, int exitCode, bool crashed);
    // `reason` is a copy: a caller may pass the failure held by the very run this ends.
    void finish(int index, bool succeeded, QString reason);
    QProcess *startFfmpeg(int index, const QStringList &arguments);
    OverlaySet overlaysFor(const QSize &frame);

    WatermarkProject project;
    QList<BurnJob> jobs;
    int parallel = 1;
    bool overwrite = false;
    ExportQuality quality = ExportQuality::SameAsSource;
    HardwareEncoder encoder;
    bool running = false;
    bool stopping = false;
    int nextJob = 0;
    std::map<int, std::unique_ptr<Run>> runs;
    QHash<QString, OverlaySet> overlaySets;
    QSize lastFrame;
    std::unique_ptr<QTemporaryDir> workFolder;
};
