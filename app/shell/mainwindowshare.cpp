// The main window's side of sharing: the dialogs that send the current video away.

#include "mainwindow.h"

#include "share/cmail.h"

CMail *MainWindow::mailDialogWidget() const
{
    return mailDialog;
}

void MainWindow::on_mailBtn_clicked()
{
    // Each opening starts afresh. The dialog of an earlier opening goes; while it still sends,
    // it goes once its mail is through.
    if (mailDialog)
        mailDialog->dispose();
    mailDialog = new CMail(this);
    mailDialog->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    mailDialog->setAttachmentFiles({currentVideoPath});
    mailDialog->show();
}
