// The main window's toolbar: the icon buttons' pictures, and tips that tell what a disabled
// button is waiting for.

#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "core/buttonstyle.h"
#include "toolbartips.h"

void MainWindow::setUpToolbar()
{
    const std::pair<QPushButton *, const char *> toolbar[] = {
        {ui->importBtn, "import"}, {ui->kestrelviewBtn, "device"}, {ui->deleteBtn, "delete"},
        {ui->playBtn, "play"},     {ui->pauseBtn, "pause"},        {ui->stopBtn, "stop"},
        {ui->imgWMBtn, "watermarkvideo"}, {ui->txtWMBtn, "watermarktext"}, {ui->exportBtn, "export"},
        {ui->facebookBtn, "facebook"}, {ui->mailBtn, "email"},     {ui->myspaceBtn, "myspace"},
        {ui->webCamBtn, "webcam"}, {ui->youtubeBtn, "youtube"},    {ui->rotateBtn, "rotateleft"}};
    toolbarTips = new ToolbarTips([this](const QPushButton *button) { return neededFirst(button); }, this);
    for (const auto &[button, word] : toolbar) {
        const QString stem = QStringLiteral("icon_%1_01").arg(QLatin1String(word));
        button->setStyleSheet(iconButtonStyle(button->objectName(), stem + QStringLiteral("_32x32.png"),
                                              stem + QStringLiteral("_hover_32x32.png"),
                                              stem + QStringLiteral("_active_32x32.png")));
        toolbarTips->watch(button);
    }
}

QString MainWindow::toolbarTip(const QPushButton *button) const
{
    return toolbarTips->tipFor(button);
}

QString MainWindow::neededFirst(const QPushButton *button) const
{
    const QString selectFirst = QStringLiteral("Select a video first");
    if (button == ui->deleteBtn)
        return videoLoaded ? QStringLiteral("Stop the video first") : QStringLiteral("Import a video first");
    if (button == ui->exportBtn)
        return currentVideoPath.isEmpty() ? selectFirst : QStringLiteral("Apply a watermark first");
    if (currentVideoPath.isEmpty())
        return selectFirst;
    if (button == ui->playBtn || button == ui->pauseBtn || button == ui->stopBtn) {
        // The video waits on the frame the watermarks are drawn on.
        return watermarksApplied() ? QStringLiteral("Remove the applied watermarks first")
                                   : QStringLiteral("Close the watermark editor first");
    }
    if (button == ui->txtWMBtn || button == ui->imgWMBtn)
        return QStringLiteral("Play the video first");
    return {};
}
