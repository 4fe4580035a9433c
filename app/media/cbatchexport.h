#pragma once

#include "burncommand.h"
#include "watermark/watermarkdesign.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BurnBatch;

namespace Ui {
class CBatchExport;
}

// "Apply to several videos": the export dialog's watermarks go onto videos ticked in the
// library or the album, one video after another, each into the export dialog's folder and
// format. Shows each video's progress and the whole batch's, stops between videos when
// asked, lists what became of every video, and adds the results to the album when wanted.
class CBatchExport : public QDialog
{
    Q_OBJECT

public:
    explicit CBatchExport(QWidget *parent = nullptr);
    ~CBatchExport() override;

    void setProject(const WatermarkProject &project) { design = project; }
    // The outputs' extension; "" keeps each video's own.
    void setOutputExtension(const QString &extension) { outputExtension = extension; }
    void setQuality(ExportQuality choice) { quality = choice; }
    void setCreateAlbum(bool on) { createAlbum = on; }
    // Asked when Start is pressed for the folder the videos go to; "" stops the start (the
    // user has been told why).
    void setDestination(std::function<QString()> folder) { destination = std::move(folder); }

    int exportedCount() const { return exported; }
    bool addedToAlbum() const { return albumAdded; }
    bool isRunning() const;
    Ui::CBatchExport *form() const { return ui.get(); }

signals:
    // The batch has ended, with the number of videos done and failed (or not done).
    void batchFinished(int done, int failed);

protected:
    void reject() override;

private slots:
    void onCmbBatchSource(int row);
    void onBtnSelectAll();
    void onBtnSelectNone();
    void onBtnBatchStart();
    void onBtnBatchStop();

private:
    void loadVideos();
    void showChosenCount();
    void setChoosing(bool on);
    void videoStarted(int index);
    void videoProgress(int index, int percent);
    void videoFinished(int index, bool succeeded, const QString &reason);
    void batchEnded();

    std::unique_ptr<Ui::CBatchExport> ui;
    WatermarkProject design;
    QString outputExtension;
    ExportQuality quality = ExportQuality::SameAsSource;
    bool createAlbum = false;
    std::function<QString()> destination;
    BurnBatch *batch = nullptr;
    QStringList sources;
    QStringList outputs;
    QStringList summaryLines;
    int ended = 0;
    int exported = 0;
    int failed = 0;
    bool albumAdded = false;
};
