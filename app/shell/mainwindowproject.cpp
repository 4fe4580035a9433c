// The main window's side of watermark projects: the applied watermarks saved to a .wlt file,
// and a saved project loaded onto the video being watermarked.

#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "core/appfolders.h"
#include "core/durablefile.h"
#include "core/messageboxes.h"
#include "watermark/cimagewatermark.h"
#include "watermark/ctextwatermark.h"
#include "watermark/cwatermarklistwidget.h"
#include "watermark/watermarklabel.h"
#include "watermark/watermarkproject.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString fileFilter = QStringLiteral("Watermark Project File (*.wlt)");

// mplayer writes the paused frame on its next picture; a busy machine may take a while.
constexpr int frameTries = 20;
constexpr int frameRetryMs = 250;

// Pictures of loaded projects live below the overlay folder, one folder each, so that a
// picture keeps its own name (the list shows it) and none replaces another of that name.
QString projectPicturesPath()
{
    return overlayFolderPath() + QStringLiteral("/pictures");
}

// Writes a loaded project's picture as a file the image watermark can show: its own bytes,
// or, when it was scaled for this video, the scaled picture as a PNG.
Outcome writeProjectPicture(const WatermarkDesign &design, QString &path)
{
    const QString folder =
        projectPicturesPath() + QStringLiteral("/") + QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkpath(folder))
        return Outcome::failure(
            QStringLiteral("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(folder)));
    const bool asSaved = QImage::fromData(design.pictureData).size() == design.picture.size();
    if (asSaved) {
        path = folder + QStringLiteral("/") + design.pictureName;
        return writeFileDurably(path, design.pictureData, QStringLiteral("watermark picture"));
    }
    path = folder + QStringLiteral("/") + QFileInfo(design.pictureName).completeBaseName() +
           QStringLiteral(".png");
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter(&encoded, "png").write(design.picture);
    return writeFileDurably(path, encoded.data(), QStringLiteral("watermark picture"));
}

// Removes the folders of loaded pictures that no applied watermark shows any more.
void removeUnusedProjectPictures(const QList<CWatermark *> &applied)
{
    QStringList used;
    for (const CWatermark *watermark : applied) {
        if (const auto *image = qobject_cast<const CImageWatermark *>(watermark))
            used << QFileInfo(image->sourcePath()).absolutePath();
    }
    const QDir pictures(projectPicturesPath());
    for (const QString &folder : pictures.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!used.contains(pictures.absoluteFilePath(folder)))
            removeFolderTree(pictures.absoluteFilePath(folder));
    }
}

// Shows the paused frame under the loaded watermarks once mplayer has written it.
void showFrameWhenWritten(watermarkLabel *preview, const QString &video, int triesLeft)
{
    if (preview->appliedWatermarks().isEmpty() || preview->showPreviewFrame(video) || triesLeft <= 0)
        return;
    QTimer::singleShot(frameRetryMs, preview,
                       [preview, video, triesLeft] { showFrameWhenWritten(preview, video, triesLeft - 1); });
}

} // namespace

void MainWindow::on_actionSave_Watermark_triggered()
{
    if (!watermarksApplied()) {
        showNotice(QStringLiteral("There are no applied watermarks to save yet."));
        return;
    }
    QFileDialog chooser(this, QStringLiteral("Save Watermark Project File"),
                        QDir::homePath() + QStringLiteral("/untitled.wlt"), fileFilter);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without ".wlt" gets it before the dialog asks about replacing a file.
    chooser.setDefaultSuffix(QStringLiteral("wlt"));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString path = chooser.selectedFiles().constFirst();
    if (const Outcome saved = saveWatermarkProject(path); !saved)
        showNotice(saved.message);
}

void MainWindow::on_actionLoad_Watermark_triggered()
{
    if (editorPending) {
        showNotice(QStringLiteral("Please close the watermark editor before loading a watermark project."));
        return;
    }
    if (!videoLoaded) {
        showNotice(
            QStringLiteral("Please play the video that is to get the watermarks, then load the project."));
        return;
    }
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load Watermark Project File"),
                                                      QDir::homePath(), fileFilter);
    if (path.isEmpty())
        return;
    if (watermarksApplied() &&
        askYesNo(this,
                 QStringLiteral(
                     "The project takes the place of the applied watermarks. Do you want to continue?")) !=
            AnswerYes)
        return;
    if (const Outcome loaded = loadWatermarkProject(path); !loaded)
        showNotice(loaded.message);
}

Outcome MainWindow::appliedProject(WatermarkProject &project) const
{
    project = WatermarkProject();
    for (const CWatermark *watermark : preview->appliedWatermarks()) {
        const WatermarkDesign design = designOf(watermark);
        if (!design.isText && design.picture.isNull())
            return Outcome::failure(
                QStringLiteral("The picture \"%1\" of an applied watermark cannot be read, so the "
                               "project was not saved.")
                    .arg(QDir::toNativeSeparators(
                        qobject_cast<const CImageWatermark *>(watermark)->sourcePath())));
        // Every watermark was drawn for the video shown when it was applied.
        if (project.frame.isEmpty())
            project.frame = watermark->overlayExtent().frame;
        project.watermarks << design;
    }
    if (project.watermarks.isEmpty())
        return Outcome::failure(QStringLiteral("There are no applied watermarks to save yet."));
    if (project.frame.isEmpty())
        project.frame = preview->currentVideoSize();
    return Outcome::success();
}

Outcome MainWindow::saveWatermarkProject(const QString &path) const
{
    WatermarkProject project;
    if (const Outcome made = appliedProject(project); !made)
        return made;
    return saveProject(path, project);
}

void MainWindow::keepRecovery()
{
    const QString path = recoveryProjectPath();
    WatermarkProject project;
    if (!watermarksApplied() || !appliedProject(project)) {
        QFile::remove(path);
        return;
    }
    // A project file like any other, which also names the video it belongs to.
    QJsonObject document = QJsonDocument::fromJson(projectDocument(project)).object();
    document.insert(QStringLiteral("video"), currentVideoPath);
    const Outcome kept =
        writeFileDurably(path, QJsonDocument(document).toJson(), QStringLiteral("recovery project"));
    if (!kept && !recoveryProblemShown) {
        recoveryProblemShown = true;
        showNotice(QStringLiteral("Orvantis could not keep a copy of your watermarks for its next start. %1")
                       .arg(kept.message));
    }
}

void MainWindow::offerRecovery()
{
    // Only what the last run left, and only onto a studio that has no watermarks of its own yet.
    const QByteArray document = std::exchange(recoveryAtStart, QByteArray());
    if (document.isEmpty() || watermarksApplied())
        return;
    const QString path = recoveryProjectPath();
    WatermarkProject project;
    const QString video =
        QJsonDocument::fromJson(document).object().value(QStringLiteral("video")).toString();
    if (!readProjectDocument(document, path, project) || video.isEmpty()) {
        QFile::remove(path);
        return;
    }
    const QList<CLibraryLabel *> tiles = libraryTiles + albumTiles;
    const bool listed = std::any_of(tiles.begin(), tiles.end(), [&video](const CLibraryLabel *tile) {
        return tile->filePath() == video;
    });
    if (!listed) {
        // Its video has gone from the library: the design is kept for another video.
        const QString kept = QDir::homePath() + QStringLiteral("/Recovered watermarks.wlt");
        QFile::remove(kept);
        if (QFile::rename(path, kept))
            showNotice(QStringLiteral(
                           "The watermarks applied when Orvantis last closed belong to \"%1\", which is no "
                           "longer in your library. They are kept in \"%2\": File › Load Watermark puts "
                           "them on another video.")
                           .arg(QFileInfo(video).fileName(), QDir::toNativeSeparators(kept)));
        return;
    }
    const QString applied = project.watermarks.size() == 1
                                ? QStringLiteral("a watermark was")
                                : QStringLiteral("%1 watermarks were").arg(project.watermarks.size());
    if (askYesNo(this,
                 QStringLiteral("When Orvantis last closed, %1 applied to \"%2\". Do you want them back?")
                     .arg(applied, QFileInfo(video).fileName())) != AnswerYes) {
        QFile::remove(path);
        return;
    }
    // Kept on the disk until they are back (the first steps of this run may have removed it).
    writeFileDurably(path, document, QStringLiteral("recovery project"));
    restoreRecovery(video, project);
}

void MainWindow::restoreRecovery(const QString &video, const WatermarkProject &project)
{
    const QSize frame = project.frame;
    const QList<CLibraryLabel *> tiles = libraryTiles + albumTiles;
    const auto found = std::find_if(tiles.begin(), tiles.end(), [&video](const CLibraryLabel *tile) {
        return tile->filePath() == video;
    });
    if (found == tiles.end())
        return;
    // The watermarks go onto the video paused at its start, once its size is known: the size
    // the project was drawn for, or, if the video changed meanwhile, whatever its probe finds.
    playTile(*found);
    auto *waited = new QTimer(this);
    waited->setInterval(100);
    auto ticks = std::make_shared<int>(0);
    connect(waited, &QTimer::timeout, this, [this, waited, ticks, frame, video, project] {
        // Ten seconds for mplayer to start and the probe to answer.
        constexpr int tickLimit = 100;
        const QSize probed(sizeProbe.videoWidth, sizeProbe.videoHeight);
        const bool playing = playerProcess && playerProcess->state() == QProcess::Running;
        const bool last = ++*ticks >= tickLimit;
        if (currentVideoPath != video) {
            waited->deleteLater(); // the user chose another video meanwhile
            return;
        }
        if (!last && (!playing || probed != frame))
            return;
        waited->deleteLater();
        if (const Outcome loaded = playing
                                       ? applyProject(project)
                                       : Outcome::failure(QStringLiteral("The video could not be played."));
            !loaded)
            showNotice(
                QStringLiteral("The watermarks could not be put back. %1 They stay kept for the next start.")
                    .arg(loaded.message));
    });
    waited->start();
}

Outcome MainWindow::loadWatermarkProject(const QString &path)
{
    WatermarkProject project;
    if (const Outcome loaded = loadProject(path, project); !loaded)
        return loaded;
    return applyProject(project);
}

Outcome MainWindow::applyProject(const WatermarkProject &project)
{
    QSize frame(sizeProbe.videoWidth, sizeProbe.videoHeight);
    if (frame.isEmpty())
        frame = preview->currentVideoSize();
    if (frame.isEmpty())
        return Outcome::failure(
            QStringLiteral("The size of the video is not known yet, so the watermarks cannot be "
                           "drawn for it. Please try again in a moment."));
    if (const QFileInfo overlays(overlayFolderPath()); !overlays.isDir() || !overlays.isWritable())
        return Outcome::failure(
            QStringLiteral("The watermarks cannot be drawn: the folder \"%1\" cannot take files.")
                .arg(QDir::toNativeSeparators(overlays.filePath())));

    // Everything that can fail comes before the applied watermarks are replaced.
    const QList<WatermarkDesign> designs = designsFor(project, frame);
    QStringList pictures;
    for (const WatermarkDesign &design : designs) {
        QString picture;
        if (!design.isText) {
            if (const Outcome written = writeProjectPicture(design, picture); !written) {
                removeUnusedProjectPictures(preview->appliedWatermarks());
                return written;
            }
        }
        pictures << picture;
    }

    clearAllWatermarks();
    preview->setVideoSize(frame.width(), frame.height());
    for (int i = 0; i < designs.size(); ++i) {
        Outcome added;
        CWatermark *watermark = preview->addAppliedDesign(designs.at(i), pictures.at(i), added);
        if (!watermark)
            return added;
        auto *row =
            new CWatermarkListWidget(watermark->isText() ? 0 : 1, qobject_cast<CTextWatermark *>(watermark),
                                     qobject_cast<CImageWatermark *>(watermark));
        addRow(row);
        if (!designs.at(i).visible)
            row->enableBox()->setChecked(false);
    }
    removeUnusedProjectPictures(preview->appliedWatermarks());

    // As after an Apply: the video waits on its frame under the watermarks, ready to export.
    pauseForEditing();
    setPlayControlsEnabled(false);
    preview->show();
    showFrameWhenWritten(preview, currentVideoPath, frameTries);
    ui->watermarkListWdgt->show();
    ui->exportBtn->setEnabled(true);
    keepRecovery();
    return Outcome::success();
}

void MainWindow::closeWatermarkProjects()
{
    // Overlays still being encoded land before the overlay folder is emptied.
    preview->waitForOverlayWrites();
    removeFolderTree(projectPicturesPath());
}
