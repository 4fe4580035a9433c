#include "burnbatch.h"

#include "core/childprocess.h"
#include "core/platform.h"
#include "core/unfinishedfile.h"
#include "watermark/overlayfiles.h"
#include "watermark/overlayrender.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The line of ffmpeg's output that says what went wrong: its last, unless that only says
// that something did.
QString lastWord(const QStringList &lines)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = lines.at(i).trimmed();
        if (!line.isEmpty() && line != QLatin1String("Conversion failed!") &&
            line != QLatin1String("At least one output file must be specified"))
            return line;
    }
    return {};
}

} // namespace

struct BurnBatch::Run
{
    QProcess *process = nullptr;
    QByteArray probeOutput;
    VideoFacts facts;
    UnfinishedFile output;
    BurnProgressParser progress;
    int percent = -1;
};

BurnBatch::BurnBatch(const WatermarkProject &project, QObject *parent)
    : QObject(parent)
    , project(project)
{
}

BurnBatch::~BurnBatch()
{
    blockSignals(true);
    abort();
}

void BurnBatch::start(const QList<BurnJob> &list)
{
    if (running)
        return;
    jobs = list;
    nextJob = 0;
    stopping = false;
    running = true;
    overlaySets.clear();
    workFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvantis-burn-XXXXXX"));
    startMore();
}

void BurnBatch::stop()
{
    if (!running)
        return;
    stopping = true;
    startMore();
}

void BurnBatch::abort()
{
    if (!running)
        return;
    stopping = true;
    while (!runs.empty())
        finish(runs.begin()->first, false, QStringLiteral("stopped while it was being exported"));
    startMore();
}

void BurnBatch::startMore()
{
    if (!running)
        return;
    while (!stopping && int(runs.size()) < parallel && nextJob < jobs.size())
        launch(nextJob++);
    if (!runs.empty() || (!stopping && nextJob < jobs.size()))
        return;
    for (; nextJob < jobs.size(); ++nextJob)
        emit jobFinished(nextJob, false,
                         QStringLiteral("not exported: the batch was stopped before its turn"));

    // Nothing may still write into the folder when it goes.
    QList<QFuture<Outcome>> writes;
    for (const OverlaySet &set : std::as_const(overlaySets))
        writes << set.writes;
    waitForWrites(writes);
    overlaySets.clear();
    workFolder.reset();
    running = false;
    emit finished();
}

void BurnBatch::launch(int index)
{
    runs[index] = std::make_unique<Run>();
    emit jobStarted(index);
    const BurnJob &job = jobs.at(index);
    const QFileInfo source(job.source);
    const QFileInfo output(job.output);
    if (!source.isFile())
        return fail(index, QStringLiteral("the file \"%1\" does not exist").arg(shown(job.source)));
    if (output.exists() && output.canonicalFilePath() == source.canonicalFilePath())
        return fail(index,
                    QStringLiteral("it would be written over itself; choose another folder or format"));
    if (output.exists() && !overwrite)
        return fail(index, QStringLiteral("\"%1\" already exists").arg(shown(job.output)));
    if (!workFolder->isValid())
        return fail(index, QStringLiteral("no folder for the watermark pictures could be made: %1")
                               .arg(workFolder->errorString()));

    auto *process = new QProcess(this);
    runs[index]->process = process;
    endWithStudio(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::errorOccurred, this, [this, index, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(index, QStringLiteral("ffmpeg (%1) could not be started: %2")
                            .arg(process->program(), process->errorString()));
    });
    connect(process, &QProcess::readyRead, this, [this, index, process] {
        if (auto run = runs.find(index); run != runs.end())
            run->second->probeOutput += process->readAll();
    });
    connect(process, &QProcess::finished, this, [this, index] { probed(index); });
    process->start(ffmpegProgram(), probeArguments(job.source));
}

void BurnBatch::probed(int index)
{
    Run &run = *runs.at(index);
    run.probeOutput += run.process->readAll();
    run.process->deleteLater();
    run.process = nullptr;
    run.facts = parseVideoFacts(run.probeOutput);
    if (run.facts.frame.isEmpty()) {
        const QString said = lastWord(QString::fromLocal8Bit(run.probeOutput).split(QLatin1Char('\n')));
        return fail(index, said.isEmpty()
                               ? QStringLiteral("no video picture could be read from it")
                               : QStringLiteral("no video picture could be read from it (%1)").arg(said));
    }
    const OverlaySet set = overlaysFor(run.facts.frame);
    whenWritten(set.writes, this, [this, index, set](const Outcome &written) {
        if (!runs.count(index))
            return; // aborted meanwhile
        if (!written)
            return fail(index, written.message);
        burn(index, set);
    });
}

BurnBatch::OverlaySet BurnBatch::overlaysFor(const QSize &frame)
{
    const QString size = QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height());
    if (const auto known = overlaySets.constFind(size); known != overlaySets.constEnd())
        return *known;

    OverlaySet set;
    const QList<WatermarkDesign> designs = designsFor(project, frame);
    for (int i = 0; i < designs.size(); ++i) {
        if (!designs.at(i).visible)
            continue;
        const OverlayPiece overlay = drawOverlayPiece(designs.at(i), frame);
        if (overlay.extent.drawsNothing())
            continue;
        const QString name = QStringLiteral("overlay-%1-%2.png").arg(size).arg(i);
        set.writes << writeOverlayInBackground([overlay] { return fullFrame(overlay); },
                                               workFolder->filePath(name));
        set.overlays << BurnOverlay{name, overlay.extent};
    }
    overlaySets.insert(size, set);
    return set;
}

void BurnBatch::burn(int index, const OverlaySet &set)
{
    Run &run = *runs.at(index);
    const BurnJob &job = jobs.at(index);
    if (const Outcome begun = run.output.begin(job.output); !begun)
        return fail(index, begun.message);

    auto *process = new QProcess(this);
    run.process = process;
    endWithStudio(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The overlays are named without a folder: ffmpeg finds them in its working directory.
    process->setWorkingDirectory(workFolder->path());
    connect(process, &QProcess::errorOccurred, this, [this, index, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(index, QStringLiteral("ffmpeg (%1) could not be started: %2")
                            .arg(process->program(), process->errorString()));
    });
    connect(process, &QProcess::readyRead, this, [this, index, process] {
        const auto found = runs.find(index);
        if (found == runs.end())
            return;
        Run &run = *found->second;
        run.progress.feed(process->readAll());
        if (run.facts.seconds <= 0 || run.progress.writtenSeconds() < 0)
            return;
        const int percent = qBound(0, int(100 * run.progress.writtenSeconds() / run.facts.seconds), 100);
        if (percent != run.percent) {
            run.percent = percent;
            emit jobProgress(index, percent);
        }
    });
    connect(process, &QProcess::finished, this, [this, index](int exitCode, QProcess::ExitStatus status) {
        burnEnded(index, exitCode, status != QProcess::NormalExit);
    });
    process->start(ffmpegProgram(),
                   burnArguments(job.source, croppedFilterGraph(set.overlays), run.output.temporaryPath()));
}

void BurnBatch::burnEnded(int index, int exitCode, bool crashed)
{
    Run &run = *runs.at(index);
    run.progress.feed(run.process->readAll() + "\n");
    if (crashed)
        return fail(index, QStringLiteral("ffmpeg ended unexpectedly"));
    if (exitCode != 0)
        return fail(index, QStringLiteral("ffmpeg stopped with exit code %1 (%2)")
                               .arg(exitCode)
                               .arg(lastWord(run.progress.lastLines())));
    if (const Outcome placed = run.output.commit(); !placed)
        return fail(index, placed.message);
    if (run.percent < 100)
        emit jobProgress(index, 100);
    finish(index, true, QString());
}

void BurnBatch::fail(int index, const QString &reason)
{
    finish(index, false, reason);
}

void BurnBatch::finish(int index, bool succeeded, const QString &reason)
{
    const auto found = runs.find(index);
    if (found == runs.end())
        return;
    std::unique_ptr<Run> run = std::move(found->second);
    runs.erase(found);
    if (QProcess *process = run->process) {
        process->disconnect(this);
        // Ended before its file goes, so nothing writes into a deleted file.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        process->deleteLater();
    }
    run.reset(); // an output never committed goes with it
    emit jobFinished(index, succeeded, reason);
    // Later, not from inside the signal that ended this run.
    QTimer::singleShot(0, this, &BurnBatch::startMore);
}
