/*
 * Puts one watermark design onto many videos in turn. The list widget holds every video of both
 * the library and the album. The source combo only hides the rows of the other list, and Start
 * gathers every ticked row, hidden or not. Start asks the owner's destination callback for a
 * folder, pairs each source with an output, asks once about overwriting, then hands the jobs to a
 * BurnBatch whose signals drive the per-video bar, the overall bar and the summary. The sources,
 * outputs and summaryLines lists share their indices with those signals, and the counters are
 * reset at each Start.
 */
#include "cbatchexport.h"

#include "ui_cbatchexport.h"

#include "burnbatch.h"
#include "burncommand.h"
#include "cexportimages.h"
#include "core/messageboxes.h"
#include "library/xmlparser.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidgetItem>

namespace {

// Item data role holding the absolute path of a row's video, read back by Start.
constexpr int pathRole = Qt::UserRole;
// Item data role holding which list (LibraryList or AlbumList) a row came from; the source combo
// filters rows on it.
constexpr int listRole = Qt::UserRole + 1;

} // namespace

CBatchExport::CBatchExport(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CBatchExport>())
{
    ui->setupUi(this);
    connect(ui->cmbBatchSource, &QComboBox::currentIndexChanged, this, &CBatchExport::onCmbBatchSource);
    connect(ui->btnSelectAll, &QPushButton::clicked, this, &CBatchExport::onBtnSelectAll);
    connect(ui->btnSelectNone, &QPushButton::clicked, this, &CBatchExport::onBtnSelectNone);
    connect(ui->btnBatchStart, &QPushButton::clicked, this, &CBatchExport::onBtnBatchStart);
    connect(ui->btnBatchStop, &QPushButton::clicked, this, &CBatchExport::onBtnBatchStop);
    connect(ui->btnBatchClose, &QPushButton::clicked, this, &CBatchExport::close);
    // Every tick change, including those made by Select all or Select none, recounts the chosen
    // videos.
    connect(ui->lstBatchVideos, &QListWidget::itemChanged, this, &CBatchExport::showChosenCount);
    loadVideos();
    // The combo's index does not change here, so no signal comes; called by hand with row 0, it
    // shows only the library rows and sets the count label.
    onCmbBatchSource(0);
}

CBatchExport::~CBatchExport() = default;

bool CBatchExport::isRunning() const
{
    // False before the first Start, since batch stays null until then.
    return batch && batch->isRunning();
}

void CBatchExport::loadVideos()
{
    // Both lists stay in the list widget; the combo only shows one of them, so ticks made in
    // the library and in the album go into one batch.
    for (const int list : {int(LibraryList), int(AlbumList)}) {
        XMLParser parser;
        // A list that cannot be read adds its message to the summary, and the loop below still
        // goes over whatever items the parser holds.
        if (const Outcome read = parser.readList(list); !read)
            ui->txtBatchSummary->appendPlainText(read.message);
        for (const MediaItem &item : list == LibraryList ? parser.libraryItems : parser.albumItems) {
            const QString path = item.value(QStringLiteral("filePath"));
            // Items without a file path get no row.
            if (path.isEmpty())
                continue;
            // The row shows the file name; the tooltip carries the full path in the platform's
            // separators, and the absolute path is kept for the export.
            auto *row = new QListWidgetItem(QFileInfo(path).fileName(), ui->lstBatchVideos);
            row->setToolTip(QDir::toNativeSeparators(path));
            row->setData(pathRole, QFileInfo(path).absoluteFilePath());
            row->setData(listRole, list);
            // Checkable and enabled but not selectable: a row is chosen only by its tick.
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            row->setCheckState(Qt::Unchecked);
        }
    }
}

void CBatchExport::onCmbBatchSource(int row)
{
    // Row 1 of the combo is the album; any other row shows the library.
    const int list = row == 1 ? AlbumList : LibraryList;
    for (int i = 0; i < ui->lstBatchVideos->count(); ++i) {
        QListWidgetItem *item = ui->lstBatchVideos->item(i);
        item->setHidden(item->data(listRole).toInt() != list);
    }
    // Recounted after filtering, though the count covers hidden rows too, since ticks in both
    // lists go into the batch.
    showChosenCount();
}

void CBatchExport::onBtnSelectAll()
{
    // Only rows of the list on show are ticked; ticks in the other list stay as they are.
    for (int i = 0; i < ui->lstBatchVideos->count(); ++i) {
        if (QListWidgetItem *item = ui->lstBatchVideos->item(i); !item->isHidden())
            item->setCheckState(Qt::Checked);
    }
}

void CBatchExport::onBtnSelectNone()
{
    for (int i = 0; i < ui->lstBatchVideos->count(); ++i) {
        if (QListWidgetItem *item = ui->lstBatchVideos->item(i); !item->isHidden())
            item->setCheckState(Qt::Unchecked);
    }
}

void CBatchExport::showChosenCount()
{
    int chosen = 0;
    // Counts every row, hidden ones included, because Start takes them all.
    for (int i = 0; i < ui->lstBatchVideos->count(); ++i)
        chosen += ui->lstBatchVideos->item(i)->checkState() == Qt::Checked ? 1 : 0;
    ui->lblBatchChosen->setText(chosen == 1 ? QStringLiteral("1 video chosen")
                                            : QStringLiteral("%1 videos chosen").arg(chosen));
}

void CBatchExport::setChoosing(bool on)
{
    // While a batch runs, the choosing controls, Start and Close are off and only Stop is on;
    // setChoosing(true) reverses this.
    for (QWidget *control :
         std::initializer_list<QWidget *>{ui->cmbBatchSource, ui->btnSelectAll, ui->btnSelectNone,
                                          ui->lstBatchVideos, ui->btnBatchStart, ui->btnBatchClose})
        control->setEnabled(on);
    ui->btnBatchStop->setEnabled(!on);
}

void CBatchExport::onBtnBatchStart()
{
    // A second Start while a batch runs is ignored.
    if (isRunning())
        return;
    sources.clear();
    for (int i = 0; i < ui->lstBatchVideos->count(); ++i) {
        if (QListWidgetItem *item = ui->lstBatchVideos->item(i); item->checkState() == Qt::Checked)
            sources << item->data(pathRole).toString();
    }
    if (sources.isEmpty()) {
        showNotice(QStringLiteral("Please tick the videos to put the watermarks on."));
        return;
    }
    // An empty folder means the callback refused and has already said why, or no callback was set;
    // either way the batch does not start.
    const QString folder = destination ? destination() : QString();
    if (folder.isEmpty())
        return;
    // outputs is paired with sources by index: outputs.at(i) is the file made from sources.at(i).
    outputs = plannedOutputs(sources, folder, outputExtension);
    int existing = 0;
    // Counts outputs already on disk, leaving out an output that is its own source; with 4 videos
    // chosen and 2 existing outputs, one of them the source itself, the question says 1.
    for (int i = 0; i < outputs.size(); ++i)
        existing +=
            QFileInfo::exists(outputs.at(i)) && QFileInfo(outputs.at(i)) != QFileInfo(sources.at(i)) ? 1 : 0;
    // One question for the whole batch rather than one per video.
    const bool overwrite =
        existing > 0 && askYesNo(this, QStringLiteral("%1 of the chosen videos already exist in \"%2\".\n\n"
                                                      "Do you want to overwrite them?")
                                           .arg(existing)
                                           .arg(QDir::toNativeSeparators(folder))) == AnswerYes;

    QList<BurnJob> jobs;
    for (int i = 0; i < sources.size(); ++i)
        jobs << BurnJob{sources.at(i), outputs.at(i)};
    // Counters and the album flag are reset for this batch, because videoFinished and batchEnded
    // add to them.
    ended = exported = failed = 0;
    albumAdded = false;
    ui->txtBatchSummary->clear();
    // One empty line per source, filled in by videoFinished at that video's index.
    summaryLines = QStringList(sources.size());
    // 100 steps per video: with 3 videos the range is 0 to 300, and 40% into the second video,
    // after one has ended, the bar shows 140.
    ui->barBatchOverall->setRange(0, int(jobs.size()) * 100);
    ui->barBatchOverall->setValue(0);
    ui->barBatchFile->setValue(0);
    setChoosing(false);

    // Deleting the previous batch, if any, before making a new one keeps its signals from reaching
    // this dialog.
    delete batch;
    batch = new BurnBatch(design, this);
    batch->setOverwrite(overwrite);
    batch->setQuality(quality);
    connect(batch, &BurnBatch::jobStarted, this, &CBatchExport::videoStarted);
    connect(batch, &BurnBatch::jobProgress, this, &CBatchExport::videoProgress);
    connect(batch, &BurnBatch::jobFinished, this, &CBatchExport::videoFinished);
    connect(batch, &BurnBatch::finished, this, &CBatchExport::batchEnded);
    batch->start(jobs);
}

void CBatchExport::onBtnBatchStop()
{
    if (!isRunning())
        return;
    // Stop is greyed so it is not pressed twice, and the waiting text is set only when the batch
    // is still running after stop().
    batch->stop();
    ui->btnBatchStop->setEnabled(false);
    if (isRunning())
        ui->lblBatchOverall->setText(QStringLiteral("Stopping once the video being exported is done..."));
}

void CBatchExport::videoStarted(int index)
{
    ui->lblBatchFile->setText(QStringLiteral("Exporting %1").arg(QFileInfo(sources.at(index)).fileName()));
    ui->barBatchFile->setValue(0);
    // While stopping, the "Stopping..." text stays in place of the video count.
    if (!batch->isStopping())
        ui->lblBatchOverall->setText(QStringLiteral("Video %1 of %2").arg(index + 1).arg(sources.size()));
}

void CBatchExport::videoProgress(int, int percent)
{
    ui->barBatchFile->setValue(percent);
    // Whole videos ended plus the current one's percent, on the 100-per-video scale set at Start.
    ui->barBatchOverall->setValue(ended * 100 + percent);
}

void CBatchExport::videoFinished(int index, bool succeeded, const QString &reason)
{
    ++ended;
    ui->barBatchOverall->setValue(ended * 100);
    const QString name = QFileInfo(sources.at(index)).fileName();
    // Written in place at the video's index, so the summary keeps the list's order.
    QString &line = summaryLines[index];
    if (!succeeded) {
        ++failed;
        line = QStringLiteral("%1: failed: %2").arg(name, reason);
    } else {
        ++exported;
        ui->barBatchFile->setValue(100);
        line = QStringLiteral("%1: done, %2").arg(name, QDir::toNativeSeparators(outputs.at(index)));
        // With album creation on, each finished video is added on its own; one success is enough
        // for albumAdded, and a failure's message goes at the end of that video's line.
        if (createAlbum) {
            if (const Outcome added = addExportToAlbum(outputs.at(index)); added)
                albumAdded = true;
            else
                line += QStringLiteral(" (%1)").arg(added.message);
        }
    }
    // In the order of the list, whatever order the videos end in.
    QStringList shown = summaryLines;
    // Drops the empty lines of videos that have not ended yet.
    shown.removeAll(QString());
    ui->txtBatchSummary->setPlainText(shown.join(QLatin1Char('\n')));
}

void CBatchExport::batchEnded()
{
    const QString summary = QStringLiteral("Finished: %1 done, %2 failed.").arg(exported).arg(failed);
    ui->lblBatchOverall->setText(summary);
    ui->lblBatchFile->clear();
    ui->txtBatchSummary->appendPlainText(summary);
    setChoosing(true);
    // Reports the counts to the owner once the controls are back on.
    emit batchFinished(exported, failed);
}

void CBatchExport::reject()
{
    // Closed while running: the video being written goes, nothing half done stays.
    if (isRunning())
        batch->abort();
    QDialog::reject();
}
