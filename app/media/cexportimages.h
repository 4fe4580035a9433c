#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "burncommand.h"

#include "core/outcome.h"
#include "core/unfinishedfile.h"
#include "watermark/watermarkdesign.h"

class CWatermark;

namespace Ui {
class CExportImages;
}

// The export dialog: burns every visible watermark's overlay into a new video with ffmpeg,
// shows its progress and, when asked, adds the result to the album.
class CExportImages : public QDialog
{
    Q_OBJECT

public:
    explicit CExportImages(QWidget *parent = nullptr);
    ~CExportImages() override;

    void setVideoSizeKb(int sizeKb);
    void setControlsEnabled(bool on);
    void setSourceList(const QStringList &sources);
    void setWatermarkList(const QList<CWatermark *> &list);
    // "Create Album" was ticked for an export that succeeded.
    bool isCreateAlbum() const { return createAlbum; }
    // An export is under way: ffmpeg runs, or waits for the overlay files it needs.
    bool isRunning() const { return process != nullptr || waitingForOverlays; }

    // The folder a row of "Export To" stands for; "" for the specific folder.
    static QString exportFolderFor(int row);
    // `path` with the extension of the chosen output format in place of its own.
    QString outputPathForFormat(const QString &path) const;

    // How "Choose..." asks for a folder; tests answer it themselves.
    void setFolderChooser(std::function<QString()> chooser) { chooseFolder = std::move(chooser); }

    // The quality chosen: "Same as source" unless the user chose otherwise before.
    ExportQuality quality() const;

    // The visible watermarks as a project, at the frame size they were drawn for.
    WatermarkProject visibleProject() const;

signals:
    void exportSuccess(const QString &folder);
    // Every run ends with this, whatever became of it.
    void exportFinished(bool succeeded);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void onCmbExportTo(int row);
    void onBtnChoose();
    void onChkPutinFolder(int state);
    void onCmbOutputFormat(int row);
    void onBtnExport();
    void onBtnCancel();
    // "Apply to several videos": the watermarks go onto videos of the library or the album.
    void onBtnBatch();
    void timerSlotToUpdateProgress();
    void reportProcessState(int exitCode, QProcess::ExitStatus status);
    void errorReport(QProcess::ProcessError error);

private:
    // Checks the destination settings and makes the folder (telling the user what is wrong);
    // sets destinationFolder. False when the export cannot go on.
    bool prepareDestination();
    QString formatExtension() const;
    bool burnVideo(const QString &source, const QString &output);
    // Reads what the source holds (for "Same as source") and then burns it.
    void probeThenBurn(const QString &source, int run);
    void startBurn(const QString &source, const VideoFacts &facts);
    void addExportToAlbumList(const QString &exportedFile);
    void backToReady();
    void stopRun();
    void endRun(bool succeeded);
    void deletePartialOutput();

    std::unique_ptr<Ui::CExportImages> ui;
    QStringList sourceList;
    QList<QPointer<CWatermark>> watermarks;
    QList<BurnOverlay> visibleOverlays;
    // Counts runs, so a wait for overlay files that outlived its run starts nothing.
    int runNumber = 0;
    bool waitingForOverlays = false;
    int videoSizeKb = 0;
    int exportToIndex = 0;
    int outputFormatIndex = 0;
    QString outputName;
    QString destinationFolder;
    QString currentOutputPath;
    // What ffmpeg writes into until the run has succeeded; only then does it get its name.
    UnfinishedFile unfinishedOutput;
    bool createAlbum = false;
    bool finished = false;
    QProcess *process = nullptr;
    // ffmpeg reading the source before a "Same as source" burn.
    QPointer<QProcess> sourceProbe;
    QTimer progressTimer;
    QElapsedTimer runClock;
    BurnProgressParser progress;
    std::function<QString()> chooseFolder;
};

// Copies an exported video into a new folder of the import folder and lists it in the album.
Outcome addExportToAlbum(const QString &exportedFile);
