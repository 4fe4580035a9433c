// The main window's side of publishing to YouTube and PeerTube: the Publish window, kept once
// made, so an upload goes on while it is closed.

#include "mainwindow.h"

#include "core/windowplacement.h"
#include "share/cpublish.h"
#include "share/pendinguploads.h"

#include <algorithm>

namespace {

// The Publish window, made once: an upload goes on while it is out of sight.
CPublish *publishWindow(MainWindow *window, CPublish *&dialog)
{
    if (!dialog) {
        dialog = new CPublish(window);
        dialog->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        QObject::connect(dialog, &CPublish::closePublish, window, &MainWindow::updatePlayStatus);
    }
    return dialog;
}

} // namespace

void MainWindow::on_publishBtn_clicked()
{
    pauseForSharing();
    CPublish *dialog = publishWindow(this, publishDialog);
    dialog->setVideo(currentVideoPath);
    if (dialog->isVisible()) {
        dialog->raise();
        dialog->activateWindow();
    } else {
        showCentredOver(dialog, this);
    }
}

void MainWindow::on_actionPublish_triggered()
{
    on_publishBtn_clicked();
}

void MainWindow::resumeInterruptedUploads()
{
    // Only when there is something to go on with: the window is not made for nothing.
    const QList<PendingUpload> pending = pendingUploads();
    if (std::none_of(pending.begin(), pending.end(),
                     [](const PendingUpload &upload) { return !upload.stoppedByUser; }))
        return;
    CPublish *dialog = publishWindow(this, publishDialog);
    if (dialog->resumeInterrupted())
        showCentredOver(dialog, this);
}
