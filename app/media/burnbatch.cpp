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

QString notItsTurn()
{
    return QStringLiteral("the batch was stopped before its turn");
}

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

QString noPicture(const QStringList &said)
{
    const QString why = lastWord(said);
    return why.isEmpty() ? QStringLiteral("no video picture could be read from it")
                         : QStringLiteral("no video picture could be read from it (%1)").arg(why);
}

// Ends a tool before what it writes goes, so nothing writes into a deleted file.
void endTool(QProcess *process, QObject *listener)
{
    stopTool(*process, listener, 5000);
    process->deleteLater();
}

} // namespace

struct BurnBatch::Run
{
    QProcess *process = nullptr;
    QByteArray probeOutput;
    VideoFacts facts;
    // The frame size was taken from the video before and is checked once ffmpeg says.
    bool guessed = false;
    OverlaySet overlays;
    bool isReady = false;
    bool burning = false;
    QString failure;
    UnfinishedFile output;
    BurnProgressParser progress;
    int percent = -1;
    bool onHardware = false;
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
    lastFrame = QSize();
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
    while (!runs.empty()) {
        const auto &[index, run] = *runs.begin();
        finish(index, false,
               run->burning ? QStringLiteral("stopped while it was being exported") : notItsTurn());
    }
    startMore();
}

void BurnBatch::startMore()
{
    if (!running)
        return;
    if (stopping) {
        // The videos whose turn it is (burning, or next in line for a free place) are
        // finished; those only got ready ahead of their turn do not get one.
        int inTurn = 0;
        for (auto run = runs.begin(); run != runs.end();) {
            const int index = run->first;
            ++run;
            if (++inTurn > parallel)
                finish(index, false, notItsTurn());
        }
        for (; nextJob < jobs.size(); ++nextJob)
            emit jobFinished(nextJob, false, notItsTurn());
    }

    // Turns go in order: the first video not burning yet goes next, once it is ready.
    int burning = 0;
    for (const auto &[index, run] : runs)
        burning += run->burning ? 1 : 0;
    for (auto run = runs.begin(); run != runs.end() && burning < parallel;) {
        const int index = run->first;
        Run &next = *run->second;
        ++run;
        if (next.burning)
            continue;
        if (!next.isReady)
            break;
        if (!next.failure.isEmpty()) {
            finish(index, false, next.failure);
            continue;
        }
        burn(index);
        ++burning;
    }

    // Meanwhile as many more get ready as may burn at once.
    while (!stopping && nextJob < jobs.size() && int(runs.size()) - burning < parallel)
        prepare(nextJob++);
    if (!runs.empty() || nextJob < jobs.size())
        return;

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

QProcess *BurnBatch::startFfmpeg(int index, const QStringList &arguments)
{
    auto *process = new QProcess(this);
    runs.at(index)->process = process;
    endWithStudio(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The overlays are named without a folder: ffmpeg finds them in its working directory.
    process->setWorkingDirectory(workFolder->path());
    connect(process, &QProcess::errorOccurred, this, [this, index, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        const QString reason = QStringLiteral("ffmpeg (%1) could not be started: %2")
                                   .arg(process->program(), process->errorString());
        if (runs.at(index)->burning)
            finish(index, false, reason);
        else
            ready(index, reason);
    });
    process->start(ffmpegProgram(), arguments);
    return process;
}

void BurnBatch::prepare(int index)
{
    runs[index] = std::make_unique<Run>();
    const BurnJob &job = jobs.at(index);
    const QFileInfo source(job.source);
    const QFileInfo output(job.output);
    if (!job.refusal.isEmpty())
        return ready(index, job.refusal);
    if (!source.isFile())
        return ready(index, QStringLiteral("the file \"%1\" does not exist").arg(shown(job.source)));
    if (output.exists() && output.canonicalFilePath() == source.canonicalFilePath())
        return ready(index,
                     QStringLiteral("it would be written over itself; choose another folder or format"));
    if (output.exists() && !overwrite)
        return ready(index, QStringLiteral("\"%1\" already exists").arg(shown(job.output)));
    if (!workFolder->isValid())
        return ready(index, QStringLiteral("no folder for the watermark pictures could be made: %1")
                                .arg(workFolder->errorString()));

    // The videos of a batch mostly share one size: the size of the video before is taken and
    // checked against what ffmpeg says as the burn starts, which spares a probe per video.
    // Keeping the source's quality needs each video's own streams before its burn starts.
    if (!lastFrame.isEmpty() && quality == ExportQuality::Fixed) {
        Run &run = *runs.at(index);
        run.guessed = true;
        run.facts.frame = lastFrame;
        return drawOverlays(index);
    }
    QProcess *process = startFfmpeg(index, probeArguments(job.source));
    connect(process, &QProcess::readyRead, this,
            [this, index, process] { runs.at(index)->probeOutput += process->readAll(); });
    connect(process, &QProcess::finished, this, [this, index] { probed(index); });
}

void BurnBatch::probed(int index)
{
    Run &run = *runs.at(index);
    run.probeOutput += run.process->readAll();
    run.process->deleteLater();
    run.process = nullptr;
    run.facts = parseVideoFacts(run.probeOutput);
    if (run.facts.frame.isEmpty())
        return ready(index, noPicture(QString::fromLocal8Bit(run.probeOutput).split(QLatin1Char('\n'))));
    lastFrame = run.facts.frame;
    drawOverlays(index);
}

void BurnBatch::drawOverlays(int index)
{
    Run &run = *runs.at(index);
    run.overlays = overlaysFor(run.facts.frame);
    whenWritten(run.overlays.writes, this, [this, index](const Outcome &written) {
        if (runs.count(index)) // not stopped meanwhile
            ready(index, written ? QString() : written.message);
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
        // These pictures are the batch's own: each holds just the part ffmpeg lays over the
        // video, which spares it reading a whole frame per watermark for every video.
        const QRect box = burnCropBox(overlay.extent);
        const QString name = QStringLiteral("overlay-%1-%2.png").arg(size).arg(i);
        set.writes << writeOverlayInBackground([overlay, box] { return overlayPart(overlay, box); },
                                               workFolder->filePath(name));
        set.overlays << timedOverlay(BurnOverlay{name, overlay.extent, true, {}, {}}, designs.at(i), frame);
    }
    overlaySets.insert(size, set);
    return set;
}

void BurnBatch::ready(int index, const QString &failure)
{
    Run &run = *runs.at(index);
    run.isReady = true;
    run.failure = failure;
    // Later, not from inside the signal that got it ready.
    QTimer::singleShot(0, this, &BurnBatch::startMore);
}

void BurnBatch::burn(int index)
{
    runs.at(index)->burning = true;
    emit jobStarted(index);
    startBurn(index);
}

void BurnBatch::startBurn(int index)
{
    Run &run = *runs.at(index);
    const BurnJob &job = jobs.at(index);
    if (const Outcome begun = run.output.begin(job.output); !begun)
        return finish(index, false, begun.message);
    run.progress = BurnProgressParser();

    QProcess *process =
        startFfmpeg(index, burnArguments(job.source, croppedFilterGraph(run.overlays.overlays, run.facts.seconds),
                                         run.output.temporaryPath(), quality, run.facts, encoder));
    run.onHardware = encoder.method != EncoderMethod::Software;
    connect(process, &QProcess::readyRead, this, [this, index, process] {
        const QByteArray said = process->readAll();
        if (!sizeHolds(index, said))
            return;
        Run &run = *runs.at(index);
        run.progress.feed(said);
        if (run.facts.seconds <= 0 || run.progress.writtenSeconds() < 0)
            return;
        // Bounded before it becomes an integer: ffmpeg may report any time.
        const int percent = int(qBound(0.0, 100 * run.progress.writtenSeconds() / run.facts.seconds, 100.0));
        if (percent != run.percent) {
            run.percent = percent;
            emit jobProgress(index, percent);
        }
    });
    connect(process, &QProcess::finished, this, [this, index](int exitCode, QProcess::ExitStatus status) {
        burnEnded(index, exitCode, status != QProcess::NormalExit);
    });
}

bool BurnBatch::sizeHolds(int index, const QByteArray &said)
{
    Run &run = *runs.at(index);
    if (!run.guessed)
        return true;
    run.probeOutput += said;
    // What ffmpeg says of its input ends where it says how it maps the streams.
    const qsizetype end = run.probeOutput.indexOf("Stream mapping:");
    if (end < 0)
        return true;
    const VideoFacts facts = parseVideoFacts(run.probeOutput.left(end));
    run.guessed = false;
    run.facts.seconds = facts.seconds;
    if (facts.frame == run.facts.frame)
        return true;

    // Another size: this burn goes, and the video is burnt again with overlays of its own.
    endTool(run.process, this);
    run.process = nullptr;
    run.output.discard();
    if (facts.frame.isEmpty()) {
        finish(index, false, noPicture(QString::fromLocal8Bit(run.probeOutput).split(QLatin1Char('\n'))));
        return false;
    }
    run.facts = facts;
    lastFrame = facts.frame;
    run.overlays = overlaysFor(facts.frame);
    whenWritten(run.overlays.writes, this, [this, index](const Outcome &written) {
        if (!runs.count(index))
            return; // stopped meanwhile
        if (!written)
            return finish(index, false, written.message);
        startBurn(index);
    });
    return false;
}

void BurnBatch::burnEnded(int index, int exitCode, bool crashed)
{
    Run &run = *runs.at(index);
    const QByteArray rest = run.process->readAll() + "\n";
    if (!sizeHolds(index, rest))
        return;
    run.progress.feed(rest);
    // ffmpeg ended before it said what it was reading: it could not read a video from it.
    if (run.guessed)
        return finish(index, false,
                      noPicture(QString::fromLocal8Bit(run.probeOutput).split(QLatin1Char('\n'))));
    if (crashed)
        return finish(index, false, QStringLiteral("ffmpeg ended unexpectedly"));
    if (exitCode != 0 && run.onHardware) {
        // The card's encoder would not open (or broke off): this video and those after it
        // are encoded in software.
        if (encoder.method != EncoderMethod::Software)
            emit notice(QStringLiteral("the %1 encoder failed (%2); encoding in software instead")
                            .arg(encoderMethodName(encoder.method), lastWord(run.progress.lastLines())));
        encoder = HardwareEncoder();
        run.process->deleteLater();
        run.process = nullptr;
        run.output.discard();
        return startBurn(index);
    }
    if (exitCode != 0)
        return finish(index, false,
                      QStringLiteral("ffmpeg stopped with exit code %1 (%2)")
                          .arg(exitCode)
                          .arg(lastWord(run.progress.lastLines())));
    if (const Outcome placed = run.output.commit(); !placed)
        return finish(index, false, placed.message);
    if (run.percent < 100)
        emit jobProgress(index, 100);
    finish(index, true, QString());
}

void BurnBatch::finish(int index, bool succeeded, QString reason)
{
    const auto found = runs.find(index);
    if (found == runs.end())
        return;
    std::unique_ptr<Run> run = std::move(found->second);
    runs.erase(found);
    if (run->process)
        endTool(run->process, this);
    run.reset(); // an output never committed goes with it
    emit jobFinished(index, succeeded, reason);
    // Later, not from inside the signal that ended this run.
    QTimer::singleShot(0, this, &BurnBatch::startMore);
}
