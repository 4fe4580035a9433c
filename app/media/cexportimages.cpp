/*
 * Exports one video with its visible watermarks burned in by ffmpeg, and opens the batch dialog
 * for many videos. Export checks the source and the destination folder, asks before overwriting
 * and opens an output under a temporary name. It then waits until every visible watermark's
 * overlay file is written and probes the source with ffmpeg when the quality or a fade needs its
 * facts. The burn then runs while a 50 ms timer reads its progress. On a clean exit the temporary
 * file takes the chosen name and, when ticked, is copied into a new album; a failure or cancel
 * discards only the temporary file. runNumber and waitingForOverlays let late callbacks of a
 * cancelled or superseded run see that they are stale.
 */
#include "cexportimages.h"

#include "ui_cexportimages.h"

#include "core/appfolders.h"
#include "core/childprocess.h"
#include "core/durablefile.h"
#include "core/messageboxes.h"
#include "core/platform.h"
#include "core/textcolours.h"
#include "core/windowplacement.h"
#include "library/videoprobe.h"
#include "library/xmlparser.h"
#include "watermark/cwatermark.h"

#include "cbatchexport.h"
#include "runprogress.h"
#include "watermark/overlayfiles.h"
#include "watermark/watermarklabel.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace {

// Export-to combo row whose folder the user picks with Choose; rows 0 to 4 are the fixed folders
// of exportFolderFor.
constexpr int specificFolderRow = 5;

// Indexed by the output format combo row; row 0 has no entry because it keeps the source's
// extension.
const char *const formatExtensions[] = {nullptr, ".avi", ".mpg", ".mpeg", ".mov", ".mp4", ".wmv", ".vob", ".flv"};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString chooseFolderPrompt()
{
    return QStringLiteral("Choose folder...");
}

// Answers false only when the clicked button is No.
bool askOverwrite(QWidget *parent, const QString &output, int fieldsHeight)
{
    QMessageBox box(parent);
    box.setIconPixmap(QPixmap(QStringLiteral(":/images/ferravel_images/MainWindow/LumivaneIcon.png")));
    box.setObjectName(QStringLiteral("msgBox"));
    // Framed: it has the export dialog's colour and, without a window manager, no title bar.
    box.setStyleSheet(QStringLiteral("QMessageBox#msgBox{background-color: rgb(76, 76, 76);"
                                     " border: 1px solid rgb(150, 150, 150);}"
                                     " QMessageBox#msgBox QLabel{color: " ORVANTIS_LIGHT_TEXT ";}"));
    box.setWindowTitle(messageBoxTitle());
    box.setText(output + QStringLiteral(" already exists.\n\nDo you want to overwrite it?"));
    box.addButton(QMessageBox::Yes);
    QPushButton *no = box.addButton(QMessageBox::No);
    // Clear of the fields that name the file it asks about.
    box.layout()->activate();
    box.resize(box.sizeHint());
    // The frame around the box, measured against the parent's window, counts in its size and in
    // the vertical offset below the fields.
    const QMargins decoration = decorationOf(&box, parent->window());
    placeWindow(&box,
                questionPlace(frameSizeOf(&box, decoration), parent->window()->frameGeometry(),
                              fieldsHeight + decoration.top(), availableScreenOf(parent)),
                decoration);
    box.exec();
    return box.clickedButton() != no;
}

} // namespace

CExportImages::CExportImages(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CExportImages>())
{
    ui->setupUi(this);
    setFixedSize(611, 498);
    ui->lblOutputFolderPath->setText(defaultExportFolder());
    ui->progressBar->hide();
    // The progress bar is refreshed every 50 ms while ffmpeg runs.
    progressTimer.setInterval(50);
    // Kept as a function object that Choose calls; it opens at the Desktop folder under the home
    // folder and returns "" when cancelled.
    chooseFolder = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Open Directory"),
                                                 QDir::homePath() + QStringLiteral("/Desktop"),
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    };

    connect(ui->cmbExportTo, &QComboBox::currentIndexChanged, this, &CExportImages::onCmbExportTo);
    connect(ui->btnChoose, &QPushButton::clicked, this, &CExportImages::onBtnChoose);
    connect(ui->chkPutinSubFolder, &QCheckBox::stateChanged, this, &CExportImages::onChkPutinFolder);
    connect(ui->cmbOutputFormat, &QComboBox::currentIndexChanged, this, &CExportImages::onCmbOutputFormat);
    connect(ui->btnExport, &QPushButton::clicked, this, &CExportImages::onBtnExport);
    connect(ui->btnCancel, &QPushButton::clicked, this, &CExportImages::onBtnCancel);
    connect(ui->btnBatch, &QPushButton::clicked, this, &CExportImages::onBtnBatch);
    // The quality a user chose stays chosen; "Same as source" for one who never chose.
    ui->cmbQuality->setCurrentIndex(
        QSettings().value(QStringLiteral("Export/Quality")).toString() == QLatin1String("fixed") ? 1 : 0);
    // Each change of quality is saved at once: "fixed" for row 1, "source" otherwise.
    connect(ui->cmbQuality, &QComboBox::currentIndexChanged, this, [](int row) {
        QSettings().setValue(QStringLiteral("Export/Quality"),
                             row == 1 ? QStringLiteral("fixed") : QStringLiteral("source"));
    });
    connect(&progressTimer, &QTimer::timeout, this, &CExportImages::timerSlotToUpdateProgress);
}

CExportImages::~CExportImages()
{
    // A run still going when the studio closes leaves no half-written video behind.
    if (isRunning())
        stopRun();
}

void CExportImages::setVideoSizeKb(int sizeKb)
{
    videoSizeKb = sizeKb;
}

// Batch is greyed along with Export, so neither can start while a single run is going.
void CExportImages::setControlsEnabled(bool on)
{
    ui->grbExportLocation->setEnabled(on);
    ui->grbFileSettings->setEnabled(on);
    ui->chkAlbum->setEnabled(on);
    ui->btnExport->setEnabled(on);
    ui->btnBatch->setEnabled(on);
}

void CExportImages::setSourceList(const QStringList &sources)
{
    sourceList = sources;
    // A new source starts unfinished, so closing without exporting clears createAlbum.
    finished = false;
    // The name field is filled only when the first source exists; otherwise it keeps its old text.
    if (!sources.isEmpty() && QFileInfo::exists(sources.first()))
        ui->sourceFileNameLEdit->setText(QFileInfo(sources.first()).fileName());
}

void CExportImages::setWatermarkList(const QList<CWatermark *> &list)
{
    // Held as guarded pointers, so a watermark deleted later reads as null and the export skips
    // it.
    watermarks.clear();
    for (CWatermark *watermark : list)
        watermarks.append(watermark);
}

QString CExportImages::exportFolderFor(int row)
{
    // Row 0 is the application's export folder; any other row, including the specific-folder row,
    // gives "".
    switch (row) {
    case 0:
        return exportFolderPath();
    case 1:
        return QDir::homePath();
    case 2:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case 3:
        return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    case 4:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    default:
        return {};
    }
}

QString CExportImages::formatExtension() const
{
    // Row 0 gives "", which keeps the source's extension; other rows skip the table's leading dot,
    // so row 5 gives "mp4". Rows above 8 are clamped to 8.
    return outputFormatIndex == 0
               ? QString()
               : QString::fromLatin1(formatExtensions[qBound(1, outputFormatIndex, 8)] + 1);
}

QString CExportImages::outputPathForFormat(const QString &path) const
{
    // With row 0 the extension comes from the source name field, so "clip.mov" gives ".mov".
    const QString extension =
        QStringLiteral(".") +
        (outputFormatIndex == 0 ? QFileInfo(ui->sourceFileNameLEdit->text()).suffix() : formatExtension());
    // Only a dot of the file name starts its extension; a dot in a folder's name does not.
    const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // In "/v/a.b/clip" the last dot lies before the name, so the result is "/v/a.b/clip.mp4";
    // "/v/clip.avi" becomes "/v/clip.mp4".
    return (dot >= nameStart ? path.left(dot) : path) + extension;
}

void CExportImages::onCmbExportTo(int row)
{
    // Choose works only for the specific-folder row.
    ui->btnChoose->setEnabled(row == specificFolderRow);
    exportToIndex = row;
    // The prompt text stands in the label until a folder is chosen; prepareDestination checks for
    // it.
    ui->lblOutputFolderPath->setText(row == specificFolderRow ? chooseFolderPrompt() : shown(exportFolderFor(row)));
}

void CExportImages::onBtnChoose()
{
    const QString folder = chooseFolder();
    // A cancelled dialog leaves the label as it was.
    if (!folder.isEmpty())
        ui->lblOutputFolderPath->setText(shown(folder));
}

void CExportImages::onChkPutinFolder(int state)
{
    ui->txtPutinSubFolder->setEnabled(state != 0);
}

void CExportImages::onCmbOutputFormat(int row)
{
    outputFormatIndex = row;
}

void CExportImages::backToReady()
{
    ui->progressBar->hide();
    setControlsEnabled(true);
}

bool CExportImages::prepareDestination()
{
    // Every refusal puts the dialog back to ready and answers false.
    const auto stop = [this] {
        backToReady();
        return false;
    };
    // A blank sub folder name is accepted while the field shows a placeholder, and that
    // placeholder is then used.
    if (ui->chkPutinSubFolder->isChecked() && ui->txtPutinSubFolder->text().isEmpty()
        && ui->txtPutinSubFolder->placeholderText().isEmpty()) {
        showNotice(QStringLiteral("Put in sub folder should not be blank if it is selected"));
        return stop();
    }
    if (exportToIndex == specificFolderRow && ui->lblOutputFolderPath->text() == chooseFolderPrompt()) {
        showNotice(QStringLiteral("Please choose the folder to export to with \"Choose...\"."));
        return stop();
    }

    // The label shows native separators, so they are turned back before the path is built.
    QString folder = QDir::fromNativeSeparators(ui->lblOutputFolderPath->text());
    if (ui->chkPutinSubFolder->isChecked()) {
        QString sub = ui->txtPutinSubFolder->text();
        if (sub.isEmpty())
            sub = ui->txtPutinSubFolder->placeholderText();
        // Only in the default export folder is the sub folder name made unique; elsewhere it is
        // used as typed.
        if (exportToIndex == 0)
            sub = uniqueSubfolderName(sub, folder);
        folder += QStringLiteral("/") + sub;
    }
    // Found out before ffmpeg spends minutes on a video that could not be kept.
    if (const Outcome ready = prepareWritableFolder(folder); !ready) {
        showNotice(QStringLiteral("The video cannot be exported there. %1\n\nPlease choose another folder.")
                       .arg(ready.message));
        return stop();
    }
    // destinationFolder is set only on success; the finishing code and the batch read it
    // afterwards.
    destinationFolder = folder;
    return true;
}

void CExportImages::onBtnExport()
{
    const QString typed = ui->outputFileNameLEdit->text();
    // A blank name falls back to the source's name; a typed name is kept untrimmed.
    outputName = typed.trimmed().isEmpty() ? ui->sourceFileNameLEdit->text().trimmed() : typed;

    // Per mille of the video's length ffmpeg has written.
    ui->progressBar->setRange(0, 1000);
    ui->progressBar->setValue(0);
    ui->progressBar->setFormat(progressText(RunProgress()));
    // The bar is shown and the controls disabled before the checks, so each refusal below goes
    // back through backToReady.
    ui->progressBar->show();
    setControlsEnabled(false);

    if (sourceList.isEmpty() || !QFileInfo::exists(sourceList.first())) {
        showNotice(QStringLiteral("The video to export could not be found."));
        return backToReady();
    }
    // prepareDestination has already restored the dialog when it refuses.
    if (!prepareDestination())
        return;
    const QString folder = destinationFolder;

    // One run at a time: the dialog is handed one video.
    const QString source = QFileInfo(sourceList.first()).absoluteFilePath();
    // fileName() keeps only the last part of a typed name, so the file always lands in the chosen
    // folder.
    const QString name = QFileInfo(outputName.isEmpty() ? source : outputName).fileName();
    const QString output = outputPathForFormat(folder + QStringLiteral("/") + name);
    createAlbum = ui->chkAlbum->isChecked();
    // burnVideo answers false only when it refused before starting; then no album is made.
    if (!burnVideo(source, output))
        createAlbum = false;
}

bool CExportImages::burnVideo(const QString &source, const QString &output)
{
    // canonicalFilePath is "" for a file that does not exist, so this only matches an existing
    // output that is the source itself, also through links.
    if (QFileInfo(output).canonicalFilePath() == QFileInfo(source).canonicalFilePath()) {
        // ffmpeg would write over the very file it reads.
        showNotice(QStringLiteral("\"%1\" is the video being exported. Please choose another output name or folder.")
                       .arg(shown(output)));
        backToReady();
        return false;
    }
    // The question is placed below the file settings group, whose bottom is passed as the fields'
    // height.
    if (QFileInfo::exists(output) && !askOverwrite(this, output, ui->grbFileSettings->geometry().bottom() + 1)) {
        backToReady();
        return false;
    }

    // ffmpeg writes under a temporary name, so the chosen name only ever holds a whole video
    // (and an old file there stays until the new one is done).
    if (Outcome begun = unfinishedOutput.begin(output); !begun) {
        showNotice(QStringLiteral("The export could not start. %1").arg(begun.message));
        backToReady();
        return false;
    }
    // Remembered so that a later failure or cancel can clear it and a success can hand it to the
    // album.
    currentOutputPath = output;
    visibleOverlays.clear();
    QList<QFuture<Outcome>> writes;
    for (const QPointer<CWatermark> &watermark : watermarks) {
        // Hidden through the list's check box: left out of this export.
        if (watermark && !watermark->isHidden() && !watermark->overlayFileName().isEmpty()) {
            // Each visible watermark with an overlay file adds its overlay, timed from its design
            // and frame, and the future of its overlay write.
            visibleOverlays << timedOverlay(
                appliedOverlay(watermark->overlayFileName(), watermark->overlayExtent()), watermark->design(),
                watermark->overlayExtent().frame);
            writes << watermark->overlayWrite();
        }
    }

    // An Apply just before may still be writing its overlay: ffmpeg starts once it is there.
    const int run = ++runNumber;
    waitingForOverlays = true;
    // Runs once every write has ended; stopRun clears waitingForOverlays, so a cancel during the
    // wait makes this return.
    whenWritten(writes, this, [this, run, source](const Outcome &written) {
        if (run != runNumber || !waitingForOverlays)
            return; // cancelled meanwhile
        if (!written) {
            waitingForOverlays = false;
            createAlbum = false;
            deletePartialOutput();
            showNotice(QStringLiteral("The export could not start: %1\n\nPlease apply that watermark again.")
                           .arg(written.message));
            backToReady();
            return;
        }
        probeThenBurn(source, run);
    });
    // true only says the run is under way; its end comes through endRun.
    return true;
}

ExportQuality CExportImages::quality() const
{
    // Row 1 is the fixed quality; every other row keeps the source's.
    return ui->cmbQuality->currentIndex() == 1 ? ExportQuality::Fixed : ExportQuality::SameAsSource;
}

void CExportImages::probeThenBurn(const QString &source, int run)
{
    // A fade out that lasts to the video's end needs the video's length.
    const bool needsLength =
        std::any_of(visibleOverlays.cbegin(), visibleOverlays.cend(), [](const BurnOverlay &overlay) {
            // An overlay with a fade out and no end time (toMs below 0) fades at the video's end,
            // which needs the video's length.
            return overlay.timing.fadeOutMs > 0 && overlay.timing.toMs < 0;
        });
    // Only a fixed quality with no such fade skips the probe, and empty facts go to the burn.
    if (quality() == ExportQuality::Fixed && !needsLength) {
        waitingForOverlays = false;
        return startBurn(source, VideoFacts());
    }
    // In the background: a video on a slow disk must not hold the window up.
    auto *probe = new QProcess(this);
    // Kept so that stopRun can kill the probe.
    sourceProbe = probe;
    endWithStudio(*probe);
    probe->setProcessChannelMode(QProcess::MergedChannels);
    // Shared by the finished and failed-to-start paths; it reads whatever the probe printed, even
    // nothing, into the facts.
    const auto done = [this, probe, source, run] {
        const VideoFacts facts = parseVideoFacts(probe->readAll());
        probe->deleteLater();
        if (run != runNumber || !waitingForOverlays)
            return; // cancelled meanwhile
        waitingForOverlays = false;
        startBurn(source, facts);
    };
    connect(probe, &QProcess::finished, this, done);
    connect(probe, &QProcess::errorOccurred, this, [done](QProcess::ProcessError error) {
        // Other errors are left to the finished signal, so done runs once.
        if (error == QProcess::FailedToStart)
            done(); // the burn then says what is wrong with ffmpeg
    });
    probe->start(ffmpegProgram(), probeArguments(roamingForm(source)));
}

void CExportImages::startBurn(const QString &source, const VideoFacts &facts)
{
    progress = BurnProgressParser();
    process = new QProcess(this);
    endWithStudio(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::finished, this, &CExportImages::reportProcessState);
    connect(process, &QProcess::errorOccurred, this, &CExportImages::errorReport);
    // The overlays are named without a folder: ffmpeg finds them in its working directory.
    process->setWorkingDirectory(roamingForm(overlayFolderPath()));
    process->start(ffmpegProgram(),
                   burnArguments(roamingForm(source), croppedFilterGraph(visibleOverlays, facts.seconds),
                                 roamingForm(unfinishedOutput.temporaryPath()), quality(), facts));
    // runClock times the run for the progress estimate, and the timer starts polling.
    runClock.start();
    progressTimer.start();
}

void CExportImages::timerSlotToUpdateProgress()
{
    // Stops itself once ffmpeg has ended or been cleared.
    if (!process || process->state() != QProcess::Running) {
        progressTimer.stop();
        return;
    }
    // ffmpeg's own account: the video time written against the source's length.
    progress.feed(process->readAll());
    // The result is in per mille, matching the bar's 0 to 1000 range.
    const RunProgress now =
        runProgress(progress.writtenSeconds(), progress.inputSeconds(), runClock.elapsed());
    ui->progressBar->setValue(now.permille);
    ui->progressBar->setFormat(progressText(now));
}

void CExportImages::reportProcessState(int exitCode, QProcess::ExitStatus status)
{
    // finished can arrive after stopRun or errorReport has cleared process; it is then ignored.
    QProcess *run = process;
    if (!run)
        return;
    progress.feed(run->readAll() + "\n");
    // Cleared first, so the timer and stopRun see no run from here on.
    process = nullptr;
    run->deleteLater();
    visibleOverlays.clear();

    // ffmpeg reports its failures through the exit code.
    bool succeeded = status == QProcess::NormalExit && exitCode == 0;
    // placed stays default when ffmpeg itself failed; below, it only tells a failed commit apart
    // from an ffmpeg failure.
    Outcome placed;
    if (succeeded) {
        // The temporary file takes the chosen name only now, and a failed commit counts as a
        // failed export.
        placed = unfinishedOutput.commit();
        succeeded = placed.ok;
    }
    if (succeeded) {
        finished = true;
        const QString output = currentOutputPath;
        // Finished files are the user's: nothing deletes them from here on.
        currentOutputPath.clear();
        // The album entry and exportSuccess follow the box as it stands when the run ends.
        if (ui->chkAlbum->isChecked()) {
            addExportToAlbumList(output);
            emit exportSuccess(destinationFolder);
        }
        if (ui->chkDestFolder->isChecked())
            QDesktopServices::openUrl(QUrl::fromLocalFile(destinationFolder));
    } else {
        createAlbum = false;
        deletePartialOutput();
        // A crashed or killed ffmpeg, as after stopRun, gets no message here.
        if (!placed)
            showNotice(QStringLiteral("The export failed: the finished video could not be saved. %1").arg(placed.message));
        else if (status == QProcess::NormalExit)
            showFailure(
                QStringLiteral("The export failed: ffmpeg stopped with exit code %1. \"Details\" shows what "
                               "it said last.")
                    .arg(exitCode),
                progress.lastLines().join(QLatin1Char('\n')));
    }
    endRun(succeeded);
}

void CExportImages::errorReport(QProcess::ProcessError error)
{
    // Only a failure to start is handled here; other errors end through the finished signal.
    if (error != QProcess::FailedToStart || !process)
        return;
    QProcess *run = process;
    process = nullptr;
    run->deleteLater();
    createAlbum = false;
    deletePartialOutput();
    showNotice(QStringLiteral("The export could not start: ffmpeg (%1) could not be run.\n\n%2")
                   .arg(run->program(), run->errorString()));
    endRun(false);
}

void CExportImages::endRun(bool succeeded)
{
    progressTimer.stop();
    ui->progressBar->hide();
    setControlsEnabled(true);
    // On success the typed name is cleared for the next export.
    if (succeeded)
        ui->outputFileNameLEdit->clear();
    emit exportFinished(succeeded);
    // The dialog closes after every run, whether it succeeded or not.
    close();
}

void CExportImages::deletePartialOutput()
{
    // Only what ffmpeg wrote goes; a file under the chosen name is the user's.
    unfinishedOutput.discard();
    currentOutputPath.clear();
}

void CExportImages::stopRun()
{
    // Cancelling never makes an album entry.
    createAlbum = false;
    if (sourceProbe)
        sourceProbe->kill();
    // A run still waiting for overlays or a probe has no ffmpeg yet, so it ends here.
    if (waitingForOverlays) {
        waitingForOverlays = false;
        deletePartialOutput();
        endRun(false);
    }
    if (QProcess *run = process) {
        // Ends ffmpeg before its file goes, so nothing writes into a deleted file; the
        // finished signal then runs the failure branch.
        disconnect(run, &QProcess::errorOccurred, this, &CExportImages::errorReport);
        // close() kills ffmpeg; if finished is delivered during it, reportProcessState has already
        // cleared process and ended the run.
        run->close();
        if (process == run) { // finished was not delivered
            process = nullptr;
            run->deleteLater();
            endRun(false);
        }
    }
    // Runs in every case, also when nothing had started.
    deletePartialOutput();
}

void CExportImages::onBtnCancel()
{
    stopRun();
    close();
}

void CExportImages::closeEvent(QCloseEvent *event)
{
    // A close during a run cancels it as Cancel does.
    if (isRunning()) {
        stopRun();
        ui->progressBar->setValue(0);
    } else if (!finished) {
        // Closed without an export, so no album entry is made.
        createAlbum = false;
    }
    event->accept();
    QDialog::closeEvent(event);
}

void CExportImages::addExportToAlbumList(const QString &exportedFile)
{
    if (const Outcome added = addExportToAlbum(exportedFile); !added)
        showNotice(added.message);
}

// Used by both dialogs: copies the export into a new album folder under the import folder, then
// registers the copy in the album list.
Outcome addExportToAlbum(const QString &exportedFile)
{
    // The album folder gets a unique name built from "Untitled".
    const QString copyFolder = importFolderPath() + QStringLiteral("/") + uniqueImportAlbumName(QStringLiteral("Untitled"));
    QDir().mkpath(copyFolder);
    const QString copy = copyFolder + QStringLiteral("/") + QFileInfo(exportedFile).fileName();
    // A failed copy returns a failure and registers nothing.
    if (!QFile::copy(exportedFile, copy))
        return Outcome::failure(
            QStringLiteral("The exported video could not be copied into the album folder \"%1\".")
                .arg(shown(copyFolder)));

    QStringList probe;
    probeVideo(copy, probe);
    // With fewer than five probe entries, the copy stays but no album item is added, and the
    // result is still success.
    if (probe.size() < 5)
        return Outcome::success();
    XMLParser parser;
    // Entries 1 to 4 of the probe go into the album item, which gets a fresh UUID as its id.
    if (Outcome added = parser.addItem(QUuid::createUuid().toString(), copy, probe.at(1), probe.at(2), probe.at(3),
                                       probe.at(4), AlbumList);
        !added) {
        // The exported video itself stays where the user chose; the album's copy would only
        // fill the disk unseen.
        QFile::remove(copy);
        // The file named by the probe's second entry is removed along with the copy.
        QFile::remove(probe.at(1));
        return Outcome::failure(
            QStringLiteral("The exported video could not be added to the album. %1").arg(added.message));
    }
    return Outcome::success();
}

WatermarkProject CExportImages::visibleProject() const
{
    WatermarkProject project;
    for (const QPointer<CWatermark> &watermark : watermarks) {
        // Null, hidden and not yet applied watermarks are left out.
        if (!watermark || watermark->isHidden() || !watermark->overlayExtent().isKnown())
            continue;
        // Every watermark was drawn for the video shown when it was applied.
        if (project.frame.isEmpty())
            project.frame = watermark->overlayExtent().frame;
        project.watermarks << designOf(watermark);
    }
    return project;
}

void CExportImages::onBtnBatch()
{
    const WatermarkProject project = visibleProject();
    if (project.watermarks.isEmpty()) {
        showNotice(QStringLiteral("There is no visible watermark to put on the videos."));
        return;
    }
    // Modal: exec() returns only when the batch dialog closes.
    CBatchExport batch(this);
    batch.setProject(project);
    batch.setOutputExtension(formatExtension());
    batch.setQuality(quality());
    batch.setCreateAlbum(ui->chkAlbum->isChecked());
    // Start calls this for the folder; this dialog's controls are greyed while the folder is
    // checked, and a refusal, already explained to the user, gives "".
    batch.setDestination([this]() -> QString {
        setControlsEnabled(false);
        const bool ready = prepareDestination();
        setControlsEnabled(true);
        return ready ? destinationFolder : QString();
    });
    batch.exec();
    // With nothing exported, this dialog stays open.
    if (batch.exportedCount() == 0)
        return;
    // Like a single export: done, the dialog goes, and the album shows what was added.
    finished = true;
    if (batch.addedToAlbum()) {
        // Set as after a single export with the album ticked; since finished is true, closing does
        // not clear it.
        createAlbum = true;
        // destinationFolder holds the folder from the batch's last Start.
        emit exportSuccess(destinationFolder);
    }
    if (ui->chkDestFolder->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(destinationFolder));
    emit exportFinished(true);
    close();
}
