// The main window's side of rotation: which video turns and what the window shows meanwhile,
// and the tiles and the library document following the turned file.

#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "core/appfolders.h"
#include "core/messageboxes.h"
#include "library/videoprobe.h"
#include "media/crotate.h"
#include "media/videorotation.h"
#include "watermark/watermarklabel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>

namespace {

// The window opens once mplayer has had time to write the frame it paused on.
constexpr int rotateDelayMs = 500;
// ffmpeg writes a thumbnail in the background; a busy machine may take a few seconds.
constexpr int thumbnailRetryMs = 200;
constexpr int thumbnailTries = 50;

} // namespace

CRotate *MainWindow::rotateWindow() const
{
    return rotateDialog;
}

void MainWindow::deleteRotateDlg()
{
    delete rotateDialog;
}

void MainWindow::on_rotateBtn_clicked()
{
    // A rotation makes the thumbnail anew; the old one must not be written back over it.
    thumbnailShrinker.stop();
    if (rotateDialog && (rotateDialog->isVisible() || rotateDialog->isBusy())) {
        rotateDialog->show();
        rotateDialog->raise();
        rotateDialog->activateWindow();
        return;
    }
    if (rotatePending || currentVideoPath.isEmpty())
        return;
    deleteRotateDlg();

    // The turn writes "demo_" and "restore_" files beside the video: never over another
    // video of the library.
    for (const QString &name : {rotatedPathFor(currentVideoPath), backupPathFor(currentVideoPath)}) {
        for (const CLibraryLabel *tile : libraryTiles + albumTiles) {
            if (tile->filePath() == name) {
                showNotice(
                    QStringLiteral("\"%1\" cannot be rotated: rotating it needs the name \"%2\" beside it, "
                                   "and another video of your library has that name.")
                        .arg(QFileInfo(currentVideoPath).fileName(), QFileInfo(name).fileName()));
                return;
            }
        }
    }

    // Frames left from a video that is no longer loaded are not this one's.
    if (!playerProcess)
        clearShadowImages();
    // Watermarks drawn on the upright picture would not fit the turned one.
    if (watermarksApplied()) {
        if (!confirmRemovingWatermarks())
            return;
        clearAllWatermarks();
        on_stopBtn_clicked();
    } else {
        // A playing video leaves the frame it stops on for the preview.
        pauseForEditing();
    }
    rotatePending = true;
    QTimer::singleShot(rotateDelayMs, this, &MainWindow::showRotateDlg);
}

void MainWindow::showRotateDlg()
{
    if (!rotatePending)
        return;
    rotatePending = false;
    if (currentVideoPath.isEmpty())
        return;
    // Its file is about to be replaced: the video must not be playing.
    on_stopBtn_clicked();
    if (!QDir(snapshotFolderPath()).entryList(QDir::Files).isEmpty()) {
        setPlayControlsEnabled(false);
        preview->showPreviewFrame(currentVideoPath);
    }

    rotateDialog = new CRotate(currentVideoPath, this);
    connect(rotateDialog, &CRotate::UpdateScreen, this, &MainWindow::rotateVideo);
    connect(rotateDialog, &CRotate::closed, this, &MainWindow::rotateWindowClosed);
    // Over the middle of the video area.
    const QPoint centre = ui->viewWdgt->mapToGlobal(ui->viewWdgt->rect().center());
    rotateDialog->move(centre - QPoint(rotateDialog->width() / 2, rotateDialog->height() / 2));
    rotateDialog->show();
}

void MainWindow::rotateWindowClosed()
{
    // The still frame shows the video as it was; the controls come back either way.
    preview->clear();
    setPlayControlsEnabled(true);
    setVideoControlsEnabled(!currentVideoPath.isEmpty());
}

void MainWindow::rotateVideo(const QString &path)
{
    // A player started while the rotation finished holds the old picture.
    if (playerProcess && path == currentVideoPath)
        on_stopBtn_clicked();
    clearShadowImages();
    // The still shows the version before the turn (or before the Restore): not a picture of
    // this video any more.
    if (path == currentVideoPath)
        preview->clearFrame();
    setPlayControlsEnabled(true);

    // A thumbnail that exists is never made again.
    QFile::remove(thumbnailPathFor(path));
    QStringList probe;
    probeVideo(path, probe);
    if (probe.size() < 5)
        return;
    const MediaItem values{{QStringLiteral("path"), probe.at(1)},
                           {QStringLiteral("fileSize"), probe.at(2)},
                           {QStringLiteral("resolution"), probe.at(3)},
                           {QStringLiteral("duration"), probe.at(4)}};
    Outcome recorded;
    for (const auto &[tiles, listKind] :
         {std::pair{libraryTiles, LibraryList}, std::pair{albumTiles, AlbumList}}) {
        for (CLibraryLabel *tile : tiles) {
            if (tile->filePath() != path)
                continue;
            tile->setThumbPath(probe.at(1));
            tile->setDetails(probe.at(2), probe.at(3), probe.at(4));
            // So that the next start shows the video as it is now.
            if (const Outcome updated = parser.updateItem(tile->id(), values, listKind); recorded && !updated)
                recorded = updated;
        }
    }
    if (path == currentVideoPath) {
        ui->videoTimeLbl->setText(QStringLiteral(" ") + probe.at(4) + QStringLiteral(" "));
        // Watermarks are drawn at the video's own size, which has just turned.
        startSizeProbe();
    }
    showThumbnailWhenWritten(probe.at(1), thumbnailTries);
    if (!recorded)
        showNotice(QStringLiteral("The library could not record what the video is like now. %1")
                       .arg(recorded.message));
}

void MainWindow::showThumbnailWhenWritten(const QString &thumb, int triesLeft)
{
    if (QImage(thumb).isNull()) {
        if (triesLeft > 0)
            QTimer::singleShot(thumbnailRetryMs, this,
                               [this, thumb, triesLeft] { showThumbnailWhenWritten(thumb, triesLeft - 1); });
        return;
    }
    // Panels may have been rebuilt meanwhile: whichever tiles show this thumbnail now.
    for (CLibraryLabel *tile : libraryTiles + albumTiles) {
        if (tile->thumbPath() == thumb)
            tile->setThumbPath(thumb);
    }
}
