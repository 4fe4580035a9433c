#pragma once

#include "videorotation.h"

#include <QString>
#include <QWidget>

#include <memory>

class CAlertSheetWidget;

namespace Ui {
class CRotate;
}

// The rotation window: turns one video a quarter to the left or to the right in its own
// place, or puts back the version before the last turn (Restore).
class CRotate : public QWidget
{
    Q_OBJECT

public:
    // `videoPath`: the video to turn, the main window's current one.
    explicit CRotate(const QString &videoPath, QWidget *parent = nullptr);
    ~CRotate() override;

    QString video() const { return sourcePath; }
    // ffmpeg is turning the video.
    bool isBusy() const { return rotation.isRunning(); }
    // ffmpeg's process id while it runs, else 0.
    qint64 toolProcessId() const { return rotation.processId(); }
    CAlertSheetWidget *alertSheetWidget() const { return alertSheet.get(); }

signals:
    // The file at `path` has changed (turned or restored); the main window shows it anew.
    void UpdateScreen(const QString &path);
    // The window has closed; a rotation may still be finishing.
    void closed();

public slots:
    void on_applyBtn_clicked();
    void on_restoreBtn_clicked();
    void onAlertClickApply();
    void onAlertClickDontApply();
    // ffmpeg's run is over, and with it the rotation.
    void stateChanged(bool succeeded, const QString &message);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void setBusy(bool on);
    void showAlert();

    std::unique_ptr<Ui::CRotate> ui;
    QString sourcePath;
    // Made on first need, without a parent (it is a window of its own).
    std::unique_ptr<CAlertSheetWidget> alertSheet;
    // The user applied, restored or chose not to apply: closing needs no question.
    bool handled = false;
    VideoRotation rotation;
};
