#include "crotate.h"

#include "ui_crotate.h"

#include "core/messageboxes.h"
#include "watermark/calertsheetwidget.h"

#include <QCloseEvent>
#include <QFileInfo>

CRotate::CRotate(const QString &videoPath, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::CRotate>())
    , sourcePath(videoPath)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("this"));
    setAttribute(Qt::WA_StyledBackground);
    // The video is about to change under the main window: nothing else happens there meanwhile.
    setWindowModality(Qt::WindowModal);
    ui->progressBar->hide();
    if (!QFileInfo(backupPathFor(sourcePath)).isFile()) {
        ui->restoreBtn->setEnabled(false);
        ui->restoreBtn->setToolTip(
            QStringLiteral("This video has not been rotated, so there is nothing to restore."));
    }
    connect(&rotation, &VideoRotation::finished, this, &CRotate::stateChanged);
    connect(&rotation, &VideoRotation::progressed, this, [this](const RunProgress &progress) {
        ui->progressBar->setValue(progress.permille);
        ui->progressBar->setFormat(progressText(progress));
    });
}

CRotate::~CRotate() = default;

void CRotate::setBusy(bool on)
{
    // Per mille of the video ffmpeg has turned, with the time left.
    ui->progressBar->setRange(0, 1000);
    ui->progressBar->setValue(0);
    ui->progressBar->setFormat(progressText(RunProgress()));
    ui->progressBar->setTextVisible(true);
    ui->progressBar->setVisible(on);
    ui->groupBox->setEnabled(!on);
    ui->groupBox1->setEnabled(!on);
}

void CRotate::on_applyBtn_clicked()
{
    if (rotation.isRunning())
        return;
    handled = true;
    setBusy(true);
    const int transpose = ui->leftrBtn->isChecked() ? TransposeLeft : TransposeRight;
    if (const Outcome started = rotation.start(sourcePath, transpose); !started) {
        setBusy(false);
        showNotice(started.message);
    }
}

void CRotate::stateChanged(bool succeeded, const QString &message)
{
    setBusy(false);
    if (succeeded)
        emit UpdateScreen(sourcePath);
    else
        showNotice(message);
    close();
}

void CRotate::on_restoreBtn_clicked()
{
    const QString backup = backupPathFor(sourcePath);
    if (rotation.isRunning() || !QFileInfo(backup).isFile())
        return;
    setBusy(true);
    const Outcome restored = restoreBackup(sourcePath, backup);
    handled = true;
    setBusy(false);
    if (restored)
        emit UpdateScreen(sourcePath);
    else
        showNotice(restored.message);
    close();
}

void CRotate::onAlertClickApply()
{
    on_applyBtn_clicked();
    alertSheet->close();
}

void CRotate::onAlertClickDontApply()
{
    handled = true;
    alertSheet->close();
    close();
}

void CRotate::showAlert()
{
    if (!alertSheet) {
        alertSheet = std::make_unique<CAlertSheetWidget>();
        connect(alertSheet.get(), &CAlertSheetWidget::notifyApply, this, &CRotate::onAlertClickApply);
        connect(alertSheet.get(), &CAlertSheetWidget::notifyDontApply, this, &CRotate::onAlertClickDontApply);
    }
    alertSheet->move(pos());
    alertSheet->setWindowTitle(windowTitle());
    alertSheet->show();
}

void CRotate::closeEvent(QCloseEvent *event)
{
    // A running rotation lets the window go and finishes on its own.
    if (!rotation.isRunning()) {
        if (!handled) {
            event->ignore();
            showAlert();
            return;
        }
        handled = false;
    }
    QWidget::closeEvent(event);
    emit closed();
}

void CRotate::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (alertSheet)
        alertSheet->move(pos());
}
