#include "mainwindow.h"

#include "core/textcolours.h"

#include "ui_mainwindow.h"

#include "caboutwidget.h"
#include "editorhold.h"
#include "sliderjump.h"
#include "wizard.h"

#include "core/appfolders.h"
#include "core/childprocess.h"
#include "core/companionbundles.h"
#include "core/messageboxes.h"
#include "core/platform.h"
#include "core/unfinishedfile.h"

#include "library/cimportwidget.h"
#include "library/clibrarylabel.h"
#include "library/importjournal.h"
#include "media/cexportimages.h"
#include "media/playercommand.h"
#include "media/videorotation.h"
#include "watermark/cimagewatermarklabel.h"
#include "watermark/cwatermark.h"
#include "watermark/imagewatermarkdlg.h"
#include "watermark/textwatermarkdlg.h"
#include "watermark/watermarklabel.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace {

const QString windowStyle = QStringLiteral("QMainWindow#this {\n background-color: rgb(100, 100, "
                                           "100);\n}\nQRadioButton {\n color: " ORVANTIS_LIGHT_TEXT ";\n}\n\n"
                                           "QCheckBox { \n color: " ORVANTIS_LIGHT_TEXT
                                           ";\n}\n\nQGroupBox { \n color: " ORVANTIS_LIGHT_TEXT ";\n}\n");

const QString playerName = QStringLiteral("playerProcess");

// How long a slave told to quit may take before it is killed.
constexpr int slaveQuitLimitMs = 2000;

CLibraryLabel *firstSelected(const QList<CLibraryLabel *> &tiles)
{
    const auto found = std::find_if(tiles.begin(), tiles.end(), [](CLibraryLabel *tile) { return tile->isSelected(); });
    return found == tiles.end() ? nullptr : *found;
}

const QString replaceQuestion =
    QStringLiteral("This removes all applied watermarks. Do you want to continue?");

// How long the splash stands before the window shows.
constexpr int splashMs = 3000;

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : MainWindow(QDeadlineTimer(splashMs), parent)
{
}

MainWindow::MainWindow(QDeadlineTimer shownBy, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
{
    ui->setupUi(this);

    QFont titleFont(QStringLiteral("Times"), 14, QFont::Bold);
    titleFont.setStyleHint(QFont::SansSerif);
    for (QLabel *title : {ui->label_2, ui->label_7}) {
        title->setStyleSheet(QStringLiteral("QLabel { color: " ORVANTIS_LIGHT_TEXT "; }"));
        title->setFont(titleFont);
    }
    ui->scrollArea_2->setFrameShape(QFrame::NoFrame);
    ui->scrollArea_3->setFrameShape(QFrame::NoFrame);

    setUpToolbar();
    // In no menu, so only the window itself can give it its shortcut, Ctrl+T.
    addAction(ui->actionTwitter);
    setAcceptDrops(true);

    for (const Outcome &step : {setUpDataFolders(), parser.ensureDocument()}) {
        if (!step)
            startupMessages.append(step.message);
    }
    // The videos of an import that was cut short before it wrote the library file.
    if (const Outcome recovered = ImportJournal::recover(); !recovered)
        startupMessages.append(recovered.message);
    // What a studio that died during a write left behind goes before anything is shown.
    removeUnfinishedFiles();
    if (QFile recovery(recoveryProjectPath()); recovery.open(QIODevice::ReadOnly))
        recoveryAtStart = recovery.readAll();
    programDir = QDir(programFolderPath());
    unpackCompanionBundles(programDir);

    setObjectName(QStringLiteral("this"));
    setStyleSheet(windowStyle);
    ui->scrollAreaWidgetContents_3->setStyleSheet(
        QStringLiteral("QWidget#scrollAreaWidgetContents_3 {\n background-color: rgb(100, 100, 100);\n}"));

    createImportDialog();
    exportDialog = new CExportImages(this);
    exportDialog->hide();
    connect(exportDialog, &CExportImages::exportSuccess, this, &MainWindow::exportAlbum);

    setVideoControlsEnabled(false);

    ui->viewWdgt->setObjectName(QStringLiteral("viewWdgt"));
    ui->viewWdgt->setStyleSheet(QStringLiteral("QWidget#viewWdgt {\n background-color: rgb(12, 12, 12);\n}\n"));
    ui->viewWdgt->setAttribute(Qt::WA_StyledBackground);
    preview = new watermarkLabel(ui->viewWdgt);
    // mplayer draws straight into viewWdgt's X11 window, over anything Qt paints there. As a
    // native child window the preview lies above that drawing, so while it is shown the
    // paused frame and its watermarks stay on screen whatever mplayer does. (A native child
    // cannot be see-through; it paints the view's own dark background instead.)
    preview->setAttribute(Qt::WA_NativeWindow);
    preview->setAttribute(Qt::WA_TranslucentBackground, false);
    // Its background is painted anew, or a cleared preview would go on showing the last
    // frame (the see-through background had switched that painting off).
    preview->setAttribute(Qt::WA_NoSystemBackground, false);
    preview->setAutoFillBackground(true);
    QPalette dark = preview->palette();
    dark.setColor(QPalette::Window, QColor(12, 12, 12));
    preview->setPalette(dark);
    connect(this, &MainWindow::changeWatemark, preview, &watermarkLabel::chnageWatermark);
    connect(&sizeProbe, &VideoSizeProbe::videoSizeChanged, preview, &watermarkLabel::setVideoSize);
    connect(preview, &watermarkLabel::overlayWriteFailed, this, [](const QString &why) { showNotice(why); });
    createEditors();

    toolFolder = toolFolderPath();
    ensureToolFolder();

    setWatermarkControlsEnabled();

    showLibrary();
    QStringList thumbs;
    for (const MediaItem &item : std::as_const(parser.libraryItems))
        thumbs << item.value(QStringLiteral("path"));
    showAlbum();
    for (const MediaItem &item : std::as_const(parser.albumItems))
        thumbs << item.value(QStringLiteral("path"));
    thumbs.removeAll(QString());
    thumbnailShrinker.start(thumbs);
    startWebcamServer();

    QTimer::singleShot(int(qMax<qint64>(0, shownBy.remainingTime())), this, &MainWindow::initMainWindow);

    loadingDialog = new QProgressDialog(QStringLiteral("Loading video..."), QString(), 0, 0, this);
    loadingDialog->setCancelButton(nullptr);
    loadingDialog->reset(); // no automatic showing: the webcam link decides when it is seen
    loadingDialog->hide();
    loadingDialog->move(rect().center());

    updateDeleteButton();
    playbackTimer.setInterval(1000);
    connect(&playbackTimer, &QTimer::timeout, this, &MainWindow::updateMediaProgressIndicator);
    // A click on the time slider's groove seeks there, as letting go of the handle does.
    connect(new SliderJump(ui->videoSlider), &SliderJump::jumped, this, &MainWindow::on_videoSlider_sliderReleased);
    ui->videoTimeLbl->setText(QStringLiteral(" 00:00:00 "));
    ui->playTimeLbl->setText(QStringLiteral(" 00:00:00 "));
}

MainWindow::~MainWindow()
{
    // No slave outlives the window, neither the player nor one still on its way out.
    for (QProcess *process : findChildren<QProcess *>(playerName))
        stopTool(*process, this, slaveQuitLimitMs);
}

void MainWindow::createImportDialog()
{
    delete importDialog;
    importDialog = new CImportWidget;
    importDialog->hide();
    connect(importDialog, &CImportWidget::importSuccess, this, &MainWindow::showLibrary);
}

void MainWindow::initMainWindow()
{
    emit stopProcess();
    show();
    QTimer::singleShot(1000, this, &MainWindow::runKestrelviewProcess);
    QTimer::singleShot(1000, this, &MainWindow::startQuickGuid);
    // Told once the window is up, so the message has a window to belong to.
    if (!startupMessages.isEmpty())
        QTimer::singleShot(0, this, [this] { showNotice(startupMessages.join(QStringLiteral("\n\n"))); });
    QTimer::singleShot(0, this, &MainWindow::offerRecovery);
    QTimer::singleShot(0, this, &MainWindow::resumeInterruptedUploads);
}

void MainWindow::runKestrelviewProcess()
{
    bundleBrowserProcess = new QProcess(this);
    bundleBrowserProcess->start(programDir.absolutePath() + QStringLiteral("/Kestrelview.app/Contents/MacOS/Kestrelview"),
                                {});
}

void MainWindow::startQuickGuid()
{
    if (!Wizard::isWizardSwitchedOff())
        Wizard::runQuickStartGuide();
}

void MainWindow::setVideoControlsEnabled(bool on)
{
    for (QWidget *control : std::initializer_list<QWidget *>{ui->playBtn, ui->pauseBtn, ui->stopBtn, ui->mailBtn,
                                                             ui->facebookBtn, ui->myspaceBtn, ui->rotateBtn,
                                                             ui->youtubeBtn, ui->publishBtn})
        control->setEnabled(on);
    for (QAction *action : {ui->actionPlay, ui->actionPause, ui->actionStop, ui->actionEmail})
        action->setEnabled(on);
    ui->menuPublish->setEnabled(on);
}

void MainWindow::setWatermarkControlsEnabled()
{
    ui->menuWatermark->setEnabled(videoLoaded);
    ui->imgWMBtn->setEnabled(videoLoaded);
    ui->txtWMBtn->setEnabled(videoLoaded);
    // A turn works on the file: it needs a chosen video, playing or not.
    ui->rotateBtn->setEnabled(!currentVideoPath.isEmpty());
    ui->deleteBtn->setEnabled(!videoLoaded);
    ui->exportBtn->setEnabled(false);
    for (CImageWatermarkLabel *thumbnail : std::as_const(thumbnails))
        thumbnail->setHighlightEnabled(videoLoaded);
}

bool MainWindow::watermarksApplied() const
{
    return !preview->appliedWatermarks().isEmpty();
}

void MainWindow::reportLibraryProblem(const Outcome &outcome)
{
    if (outcome || libraryProblemShown)
        return;
    libraryProblemShown = true;
    if (isVisible())
        showNotice(outcome.message);
    else
        startupMessages.append(outcome.message);
}

void MainWindow::rebuildPanel(Panel panel)
{
    const bool library = panel == Panel::Library;
    QVBoxLayout *layout = library ? ui->LibLayout : ui->AlbumLayout;
    QList<CLibraryLabel *> &tiles = library ? libraryTiles : albumTiles;

    // With watermarks applied, the video they belong to stays current through a rebuild (an
    // import, an export into the album) whenever it is still listed.
    const bool keepCurrent = watermarksApplied() && tiles.contains(currentTile.data());
    const QString currentId = currentTile ? currentTile->id() : QString();
    emptyLayout(layout);
    // Applied watermarks stay on screen on their frame, whichever panel is rebuilt.
    if (!watermarksApplied()) {
        preview->clear();
        preview->hide();
    }

    reportLibraryProblem(parser.readList(library ? LibraryList : AlbumList));
    tiles.clear();

    const QList<MediaItem> &items = library ? parser.libraryItems : parser.albumItems;
    for (int i = 0; i < items.size(); ++i) {
        const MediaItem &item = items.at(i);
        const QString path = item.value(QStringLiteral("filePath"));
        auto *tile = new CLibraryLabel({QFileInfo(path).fileName(), item.value(QStringLiteral("path")),
                                        item.value(QStringLiteral("fileSize")), item.value(QStringLiteral("resolution")),
                                        item.value(QStringLiteral("duration"))});
        tile->setFilePath(path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath());
        tile->setId(item.value(QStringLiteral("id")));
        connect(tile, &CLibraryLabel::selectedLib, this, library ? &MainWindow::selectedLib : &MainWindow::selectedAlbum);
        connect(tile, &CLibraryLabel::libSelectedPlay, this, library ? &MainWindow::playLib : &MainWindow::playAlbum);
        layout->insertWidget(i, tile);
        tiles.append(tile);
        if (keepCurrent) {
            if (!currentTile && tile->id() == currentId && tile->filePath() == currentVideoPath) {
                tile->setSelected(true);
                currentTile = tile;
            }
            continue;
        }
        // The first library tile becomes current; the first album tile only when the
        // library has none.
        if (i == 0 && (library || ui->LibLayout->count() <= 1)) {
            tile->setSelected(true);
            selectTile(tile);
        }
    }
    // The video the watermarks were drawn for is gone from the list.
    if (keepCurrent && !currentTile) {
        clearAllWatermarks();
        if (!tiles.isEmpty() && (library || ui->LibLayout->count() <= 1)) {
            tiles.first()->setSelected(true);
            selectTile(tiles.first());
        }
    }
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The panel's picture says what to do while it is empty; behind tiles it would only show
    // through between them.
    QWidget *area = library ? ui->libraryArea : ui->albumArea;
    area->setProperty("empty", tiles.isEmpty());
    area->style()->unpolish(area);
    area->style()->polish(area);
}

void MainWindow::showLibrary(const QString &)
{
    rebuildPanel(Panel::Library);
}

void MainWindow::showAlbum(const QString &)
{
    rebuildPanel(Panel::Album);
}

bool MainWindow::confirmRemovingWatermarks()
{
    return !watermarksApplied() || askYesNo(this, replaceQuestion) == AnswerYes;
}

bool MainWindow::confirmDroppingWatermarks(CLibraryLabel *tile)
{
    // The same video again: its watermarks still fit it.
    if (tile->filePath() == currentVideoPath)
        return true;
    if (confirmRemovingWatermarks()) {
        if (watermarksApplied())
            clearAllWatermarks();
        return true;
    }
    tile->setSelected(false);
    if (currentTile)
        currentTile->setSelected(true);
    return false;
}

void MainWindow::deselectAllBut(CLibraryLabel *tile)
{
    const bool tileInLibrary = libraryTiles.contains(tile);
    for (CLibraryLabel *other : libraryTiles + albumTiles) {
        // Only tile itself (or a twin entry with its id in the same panel) stays selected.
        if (libraryTiles.contains(other) != tileInLibrary || other->id() != tile->id())
            other->setSelected(false);
    }
}

void MainWindow::selectTile(CLibraryLabel *tile)
{
    if (!confirmDroppingWatermarks(tile))
        return;
    deselectAllBut(tile);
    currentTile = tile;
    on_stopBtn_clicked();
    currentVideoPath = tile->filePath();
    if (!currentVideoPath.isEmpty()) {
        setVideoControlsEnabled(true);
        // Watermarks are drawn at the video's own size: know it before any editor opens.
        startSizeProbe();
    }
    // Nothing of the video shown before stays on screen.
    preview->clearFrame();
    preview->show();
    ui->videoTimeLbl->setText(QStringLiteral(" ") + tile->durationText().remove(QStringLiteral("Duration: ")).trimmed()
                              + QStringLiteral(" "));
    ui->playTimeLbl->setText(QStringLiteral(" 00:00:00 "));
}

void MainWindow::selectedLib(CLibraryLabel *tile)
{
    selectTile(tile);
}

void MainWindow::selectedAlbum(CLibraryLabel *tile)
{
    selectTile(tile);
}

void MainWindow::playTile(CLibraryLabel *tile)
{
    if (currentTile && tile->id() == currentTile->id() && exportDialogShown)
        return;
    if (!confirmDroppingWatermarks(tile))
        return;
    deselectAllBut(tile);
    currentTile = tile;
    on_stopBtn_clicked();
    currentVideoPath = tile->filePath();
    if (!currentVideoPath.isEmpty())
        setVideoControlsEnabled(true);
    on_playBtn_clicked();
}

void MainWindow::playLib(CLibraryLabel *tile)
{
    playTile(tile);
}

void MainWindow::playAlbum(CLibraryLabel *tile)
{
    playTile(tile);
}

void MainWindow::exportAlbum(const QString &)
{
    if (watermarksApplied()) {
        // The watermarks stay on the video they were made for, ready for another export; the
        // album shows the new video at its end.
        showAlbum();
        if (!albumTiles.isEmpty())
            ui->scrollArea_3->ensureWidgetVisible(albumTiles.last());
        return;
    }
    on_stopBtn_clicked();
    showAlbum();
    if (albumTiles.isEmpty())
        return;
    for (CLibraryLabel *tile : std::as_const(libraryTiles))
        tile->setSelected(false);
    CLibraryLabel *newest = albumTiles.last();
    newest->setSelected(true);
    currentVideoPath = newest->filePath();
    selectedAlbum(newest);
    if (!currentVideoPath.isEmpty())
        setVideoControlsEnabled(true);
}

void MainWindow::clearAllWatermarks()
{
    emptyLayout(ui->watermarkLayout);
    preview->clear();
    preview->removeImageWatermarks();
    preview->removeTextWatermarks();
    preview->discardNewText();
    preview->discardNewImage();
    keepRecovery();
}

void MainWindow::on_actionRemove_all_watermarks_triggered()
{
    if (!watermarksApplied()) {
        showNotice(QStringLiteral("There are no applied watermarks to remove."));
        return;
    }
    if (askYesNo(this, replaceQuestion) != AnswerYes)
        return;
    clearAllWatermarks();
    // As when the list's last x goes: the paused video plays on.
    setPlayControlsEnabled(true);
    ui->exportBtn->setEnabled(false);
    preview->hideAll();
    playing = false;
    togglePause();
}

void MainWindow::startSizeProbe()
{
    sizeProbe.startSizeProbe(currentVideoPath);
}

void MainWindow::emptyLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void MainWindow::removeMediaFile(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return;
    QFile::remove(path);
    QDir folder = file.absoluteDir();
    if (folder.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        QDir().rmdir(folder.absolutePath());
}

void MainWindow::updateDeleteButton()
{
    ui->deleteBtn->setEnabled(ui->LibLayout->count() > 1 || ui->AlbumLayout->count() > 1);
    if (libraryTiles.isEmpty() && albumTiles.isEmpty()) {
        setVideoControlsEnabled(false);
        ui->videoTimeLbl->setText(QStringLiteral("00:00:00"));
    }
}

void MainWindow::deleteTiles(const QList<CLibraryLabel *> &tiles, int listKind)
{
    // A thumbnail being made small must not come back after its video has gone.
    thumbnailShrinker.stop();
    for (CLibraryLabel *tile : tiles) {
        const Outcome removed = parser.removeItem(tile->id(), listKind);
        if (!removed) {
            // The entry stays listed, so its files stay too.
            showNotice(removed.message);
            return;
        }
        removeMediaFile(tile->thumbPath());
        // The one-step undo copy of a rotation goes with its video, unless that name is a
        // listed video of its own.
        const QString backup = backupPathFor(tile->filePath());
        const auto listed = [&backup](const QList<CLibraryLabel *> &list) {
            return std::any_of(list.begin(), list.end(),
                               [&backup](const CLibraryLabel *other) { return other->filePath() == backup; });
        };
        if (!listed(libraryTiles) && !listed(albumTiles))
            removeMediaFile(backup);
        removeMediaFile(tile->filePath());
    }
}

void MainWindow::on_deleteBtn_clicked()
{
    if (playing || askYesNo(this, QStringLiteral("Are you sure you want to delete?")) != AnswerYes)
        return;
    if (CLibraryLabel *selected = firstSelected(libraryTiles)) {
        deleteTiles({selected}, LibraryList);
        showLibrary();
        showAlbum();
    }
    updateDeleteButton();
}

void MainWindow::deleteFromPanel(Panel panel, const QString &question, bool selectedOnly)
{
    // These commands ask first and then look at the player; the Delete button the other way round.
    if (askYesNo(this, question) != AnswerYes || playing)
        return;
    const bool library = panel == Panel::Library;
    const QList<CLibraryLabel *> &tiles = library ? libraryTiles : albumTiles;
    if (!selectedOnly) {
        deleteTiles(tiles, library ? LibraryList : AlbumList);
        rebuildPanel(panel);
    } else if (CLibraryLabel *selected = firstSelected(tiles)) {
        deleteTiles({selected}, library ? LibraryList : AlbumList);
        rebuildPanel(panel);
    }
    updateDeleteButton();
}

void MainWindow::on_actionDelete_All_Library_triggered()
{
    deleteFromPanel(Panel::Library, QStringLiteral("Are you sure you want to delete all libraries?"), false);
}

void MainWindow::on_actionDelete_Selected_Album_triggered()
{
    deleteFromPanel(Panel::Album, QStringLiteral("Are you sure you want to delete?"), true);
}

void MainWindow::on_actionDelete_All_Album_triggered()
{
    deleteFromPanel(Panel::Album, QStringLiteral("Are you sure you want to delete all album?"), false);
}

void MainWindow::on_importBtn_clicked()
{
    on_stopBtn_clicked();
    createImportDialog();
    importDialog->show();
}

void MainWindow::on_exportBtn_clicked()
{
    if (!currentTile) {
        showNotice(QStringLiteral("Please select a video to process"));
        return;
    }
    exportDialog->setVideoSizeKb(int(currentTile->sizeText().toFloat() * 1024.0f));
    exportDialog->setControlsEnabled(true);
    exportDialog->setSourceList({currentVideoPath});
    exportDialog->setWatermarkList(preview->appliedWatermarks());
    exportDialogShown = true;
    if (playerProcess && playing)
        togglePause();
    // Watermarks stay as they are while the dialog burns them in.
    const bool wasLoaded = videoLoaded;
    const bool exportWasEnabled = ui->exportBtn->isEnabled();
    videoLoaded = false;
    setWatermarkControlsEnabled();
    exportDialog->exec();
    // The watermarks stay, whatever became of the export: another format or another try
    // needs them again.
    videoLoaded = wasLoaded && playerProcess;
    setWatermarkControlsEnabled();
    ui->exportBtn->setEnabled(exportWasEnabled && watermarksApplied());
    setVideoControlsEnabled(!currentVideoPath.isEmpty());
}


int MainWindow::totalSeconds() const
{
    return currentTile ? durationSeconds(currentTile->durationText()) : 0;
}

void MainWindow::clearShadowImages()
{
    const QDir shots(snapshotFolderPath());
    for (const QString &file : shots.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(shots.filePath(file));
}

void MainWindow::setPlayControlsEnabled(bool on)
{
    for (QWidget *control : std::initializer_list<QWidget *>{ui->playBtn, ui->pauseBtn, ui->stopBtn, ui->videoSlider})
        control->setEnabled(on);
    for (QAction *action : {ui->actionPlay, ui->actionPause, ui->actionStop})
        action->setEnabled(on);
}

void MainWindow::startPlayer()
{
    clearShadowImages();
    if (playerProcess)
        return;
    ui->videoSlider->setRange(0, totalSeconds());
    startSizeProbe();

    auto *process = new QProcess(this);
    endWithStudio(*process);
    process->setObjectName(playerName);
    playerProcess = process;
    // Its answers about where the video is are read; its messages must not pile up.
    process->setStandardErrorFile(QProcess::nullDevice());
    slaveOutput = LineBuffer();
    positionAnswered = false;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        const QList<QByteArray> lines = slaveOutput.feed(process->readAllStandardOutput());
        if (process != playerProcess)
            return;
        for (const QByteArray &line : lines) {
            if (const double seconds = positionAnswer(line); seconds >= 0) {
                positionAnswered = true;
                elapsedSeconds = int(seconds);
                showPlayedSecond(elapsedSeconds);
                // The watermarks over a paused frame show as the export shows them there.
                preview->setPreviewTime(seconds, totalSeconds());
            }
        }
    });
    process->setWorkingDirectory(snapshotFolderPath());
    connect(process, &QProcess::finished, this, [this, process](int exitCode) {
        // A slave that Stop let go of has nothing more to say about the player.
        if (process == playerProcess)
            videoStopProcess(exitCode);
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            playerFailedToStart(process);
    });
    process->start(mplayerProgram(),
                   playerArguments(currentVideoPath, quint64(ui->viewWdgt->winId())));

    // A new slave starts at the beginning of the video.
    elapsedSeconds = 0;
    playbackTimer.start();
    playing = true;
}

void MainWindow::playerFailedToStart(QProcess *process)
{
    const QString reason = process->errorString();
    process->deleteLater();
    if (process != playerProcess)
        return;
    playerProcess = nullptr;
    playbackTimer.stop();
    playing = false;
    videoLoaded = false;
    setWatermarkControlsEnabled();
    setPlayControlsEnabled(true);
    preview->show();
    // Told after the start has unwound, so the box does not open inside the process's signal.
    QTimer::singleShot(0, this, [reason] {
        showNotice(QStringLiteral("The video cannot be played: mplayer could not be started (%1). "
                                  "Install mplayer and try again.")
                       .arg(reason));
    });
}

void MainWindow::endSlave(QProcess *process)
{
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Asked first, so it can let go of the window and the sound device; told, then forced,
    // when it does not go.
    process->write(quitCommand());
    process->closeWriteChannel();
    QTimer::singleShot(slaveQuitLimitMs / 4, process, [process] { process->terminate(); });
    QTimer::singleShot(slaveQuitLimitMs, process, [process] { process->kill(); });
}

void MainWindow::on_playBtn_clicked()
{
    if (currentTile)
        ui->videoTimeLbl->setText(QStringLiteral(" ") + currentTile->durationText().remove(QStringLiteral("Duration: ")).trimmed()
                                  + QStringLiteral(" "));
    if (playerProcess && !playing) {
        if (playerProcess->state() != QProcess::Running)
            return;
        playerProcess->write(pauseCommand());
        playbackTimer.start();
        playing = true;
        preview->hide();
        return;
    }
    if (videoLoaded) {
        if (currentVideoPath.isEmpty() || currentVideoPath == lastPlayedPath)
            return;
        if (watermarksApplied())
            return;
        startPlayer();
        videoLoaded = true;
        setWatermarkControlsEnabled();
    } else {
        lastPlayedPath = currentVideoPath;
        if (currentVideoPath.isEmpty())
            return;
        startPlayer();
        videoLoaded = true;
        setWatermarkControlsEnabled();
        setPlayControlsEnabled(true);
        preview->clear();
    }
    preview->hide();
}

void MainWindow::on_pauseBtn_clicked()
{
    togglePause();
}

void MainWindow::togglePause()
{
    if (!playerProcess || playerProcess->state() != QProcess::Running)
        return;
    if (playing) {
        playerProcess->write(screenshotCommand());
        playbackTimer.stop();
    } else {
        playbackTimer.start();
    }
    playerProcess->write(pauseCommand());
    playing = !playing;
    preview->hide();
}

void MainWindow::updateMediaProgressIndicator()
{
    if (!playerProcess || playerProcess->state() != QProcess::Running)
        return;
    // mplayer tells where the video is, also after it looped or caught up with a slow start;
    // a player that never answers gets the clock counting by itself.
    playerProcess->write(positionQuery());
    if (!positionAnswered)
        showPlayedSecond(clockTick(elapsedSeconds, totalSeconds()));
}

void MainWindow::showPlayedSecond(int second)
{
    ui->videoSlider->setValue(second);
    ui->playTimeLbl->setText(elapsedText(second));
}

void MainWindow::on_videoSlider_sliderReleased()
{
    if (!playerProcess || playerProcess->state() != QProcess::Running)
        return;
    const int second = ui->videoSlider->value();
    // A paused video stays paused, on the frame it was moved to; that frame is the still the
    // editors draw on.
    if (!playing) {
        clearShadowImages();
        playerProcess->write(pausedScreenshotCommand());
    }
    playerProcess->write(seekCommand(second, !playing));
    ui->playTimeLbl->setText(elapsedText(second));
    elapsedSeconds = second;
    preview->setPreviewTime(second, totalSeconds());
}

void MainWindow::on_stopBtn_clicked()
{
    videoLoaded = false;
    // An editor about to open has no paused video left to draw on.
    if (textDialog && imageDialog && !textDialog->isVisible() && !imageDialog->isVisible())
        editorPending = false;
    if (playerProcess) {
        QProcess *process = playerProcess;
        playerProcess = nullptr;
        endSlave(process);
        elapsedSeconds = 0;
        playbackTimer.stop();
        ui->videoSlider->setValue(0);
        ui->playTimeLbl->setText(QStringLiteral("00:00:00"));
        // What the slave's end would do, done now: that end no longer reaches the player.
        setPlayControlsEnabled(true);
        preview->show();
        ui->viewWdgt->updateGeometry();
    }
    setWatermarkControlsEnabled();
    // Stop ends playback only: applied watermarks stay, on the frame they were made on.
    if (!watermarksApplied())
        preview->clearFrame();
    else
        ui->exportBtn->setEnabled(true);
    playing = false;
}

void MainWindow::videoStopProcess(int)
{
    setPlayControlsEnabled(true);
    // The slave loops without end, so it only ends by itself when something went wrong.
    const bool unexpected = playerProcess != nullptr;
    playerProcess = nullptr;
    videoLoaded = false;
    setWatermarkControlsEnabled();
    playbackTimer.stop();
    playing = false;
    preview->show();
    ui->viewWdgt->updateGeometry();
    if (unexpected)
        QTimer::singleShot(0, this, [] {
            showNotice(QStringLiteral("The video stopped: the player ended unexpectedly."));
        });
}

void MainWindow::updatePlayStatus()
{
    if (watermarksApplied())
        return;
    setPlayControlsEnabled(true);
    // Only a paused slave is resumed; one that plays on would be paused instead.
    if (!playing)
        togglePause();
}

void MainWindow::on_actionImport_triggered() { on_importBtn_clicked(); }
void MainWindow::on_actionImport_from_Device_triggered() { on_kestrelviewBtn_clicked(); }
void MainWindow::on_actionExport_triggered() { on_exportBtn_clicked(); }
void MainWindow::on_actionEmail_triggered() { on_mailBtn_clicked(); }
void MainWindow::on_actionFacebook_triggered() { on_facebookBtn_clicked(); }
void MainWindow::on_actionExit_triggered() { close(); }
void MainWindow::on_actionPlay_triggered() { on_playBtn_clicked(); }
void MainWindow::on_actionPause_triggered() { on_pauseBtn_clicked(); }
void MainWindow::on_actionStop_triggered() { on_stopBtn_clicked(); }
void MainWindow::on_actionDelete_triggered() { on_deleteBtn_clicked(); }
void MainWindow::on_actionImage_Watermark_triggered() { on_imgWMBtn_clicked(); }
void MainWindow::on_actionText_Watermark_triggered() { on_txtWMBtn_clicked(); }
void MainWindow::on_actionTwitter_triggered()
{
    if (currentVideoPath.isEmpty()) {
        showNotice(QStringLiteral("Please select a video to post first."));
        return;
    }
    on_twitBtn_clicked();
}

void MainWindow::on_actionQuick_Start_Guide_triggered()
{
    Wizard::runQuickStartGuide();
}

void MainWindow::on_actionAbout_Orvantis_triggered()
{
    if (!aboutWindow) {
        aboutWindow = new CAboutWidget(this);
        aboutWindow->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    }
    aboutWindow->show();
    aboutWindow->raise();
    // The centre of the 500 x 420 video area at the origin.
    aboutWindow->move(249, 209);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // An import rebuilds the panels under an open editor: it waits until the editor is done.
    if (editorHold->isHeld())
        return;
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    importDialog->importPaths(paths);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // An open editor closes first, and may still ask about changes not applied; the window
    // stays while that question is open.
    for (QDialog *editor : {static_cast<QDialog *>(textDialog), static_cast<QDialog *>(imageDialog)}) {
        if (editor->isVisible() && !editor->close()) {
            event->ignore();
            return;
        }
    }
    on_stopBtn_clicked();
    closeWatermarkProjects();
    const QDir overlays(overlayFolderPath());
    for (const QString &file : overlays.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(overlays.filePath(file));
    preview->discardNewImage();
    preview->discardNewText();
    preview->close();
    deleteRotateDlg();
    QMainWindow::closeEvent(event);
}
