// The main window's side of sharing: the dialogs that send the current video away.

#include "mainwindow.h"

#include "core/windowplacement.h"
#include "share/cfacebook.h"
#include "share/cmail.h"
#include "share/cmyspacewidget.h"
#include "share/ctwitter.h"
#include "share/facebookrequests.h"
#include "share/servicesettings.h"
#include "share/youtubeuploader.h"

#include <QDesktopServices>
#include <QSettings>

namespace {

constexpr Qt::WindowFlags shareWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;

// A dialog of an earlier opening whose request still waits in its local event loop must not
// be destroyed under that loop. On screen, it comes to the front instead of a new one; closed
// by the user, it finishes out of sight and goes. True when it was brought to the front.
template <typename Dialog> bool raiseWaitingDialog(QPointer<Dialog> &dialog)
{
    if (!dialog)
        return false;
    if (dialog->isWaiting() && dialog->isVisible()) {
        dialog->raise();
        dialog->activateWindow();
        return true;
    }
    dialog->dispose();
    dialog = nullptr;
    return false;
}

// Opens a dialog that starts afresh at each opening, for `files`; its close, told by
// `closed`, lets the paused video play on.
template <typename Dialog>
void openAfresh(MainWindow *window, QPointer<Dialog> &dialog, void (Dialog::*closed)(),
                const QStringList &files)
{
    if (raiseWaitingDialog(dialog))
        return;
    dialog = new Dialog(window);
    QObject::connect(dialog, closed, window, &MainWindow::updatePlayStatus);
    dialog->setUploadFiles(files);
    dialog->setWindowFlags(shareWindowFlags);
    showCentredOver(dialog, window);
}

// Before the Facebook dialog opens for the first time ever, the browser shows the service's
// page for the studio once.
void showFacebookFirstUsePage()
{
    QSettings settings(QStringLiteral("Varazedi"), QStringLiteral("runningStatus"));
    if (settings.value(QStringLiteral("status"), false).toBool())
        return;
    QDesktopServices::openUrl(facebookFirstUseUrl(serviceUrl("facebookGraph"),
                                                  serviceSetting("facebookFirstUseAppId"),
                                                  QUrl(serviceSetting("facebookFirstUseRedirect"))));
    settings.setValue(QStringLiteral("status"), true);
}

} // namespace

CMail *MainWindow::mailDialogWidget() const
{
    return mailDialog;
}

CMySpaceWidget *MainWindow::mySpaceDialogWidget() const
{
    return mySpaceDialog;
}

Ctwitter *MainWindow::twitterDialogWidget() const
{
    return twitterDialog;
}

YoutubeUploader *MainWindow::youTubeDialogWidget() const
{
    return youTubeDialog;
}

CFacebook *MainWindow::facebookDialogWidget() const
{
    return facebookDialog;
}

void MainWindow::on_mailBtn_clicked()
{
    // Each opening starts afresh. The dialog of an earlier opening goes; while it still sends,
    // it goes once its mail is through.
    if (mailDialog)
        mailDialog->dispose();
    mailDialog = new CMail(this);
    mailDialog->setWindowFlags(shareWindowFlags);
    mailDialog->setAttachmentFiles({currentVideoPath});
    showCentredOver(mailDialog, this);
}

void MainWindow::pauseForSharing()
{
    if (playerProcess && playing)
        togglePause();
}

void MainWindow::on_myspaceBtn_clicked()
{
    pauseForSharing();
    shareList = QStringList{currentVideoPath};
    openAfresh(this, mySpaceDialog, &CMySpaceWidget::closeMyspace, shareList);
}

void MainWindow::on_twitBtn_clicked()
{
    pauseForSharing();
    shareList = QStringList{currentVideoPath};
    openAfresh(this, twitterDialog, &Ctwitter::closeTwitter, shareList);
}

void MainWindow::on_youtubeBtn_clicked()
{
    pauseForSharing();
    // Created once and kept: its uploads run on without a local event loop.
    if (!youTubeDialog) {
        youTubeDialog = new YoutubeUploader(this);
        connect(youTubeDialog, &YoutubeUploader::closeYoutube, this, &MainWindow::updatePlayStatus);
        youTubeDialog->setWindowFlags(shareWindowFlags);
    }
    youTubeDialog->refreshAccountState();
    youTubeDialog->setUploadFiles({currentVideoPath});
    if (youTubeDialog->isVisible())
        youTubeDialog->raise();
    else
        showCentredOver(youTubeDialog, this);
}

void MainWindow::on_facebookBtn_clicked()
{
    pauseForSharing();
    shareList = QStringList{currentVideoPath};
    if (!facebookDialog) {
        showFacebookFirstUsePage();
        facebookDialog = new CFacebook(this);
        connect(facebookDialog, &CFacebook::closeFacebook, this, &MainWindow::updatePlayStatus);
        facebookDialog->setUploadFiles(shareList);
        facebookDialog->setWindowFlags(shareWindowFlags);
        showCentredOver(facebookDialog, this);
        return;
    }
    // A run still under way keeps its files, its Stop and its locked controls.
    if (facebookDialog->isWaiting()) {
        facebookDialog->show();
        facebookDialog->raise();
        facebookDialog->activateWindow();
        return;
    }
    facebookDialog->setUploadFiles(shareList);
    if (facebookDialog->isVisible())
        facebookDialog->raise();
    else
        showCentredOver(facebookDialog, this);
    facebookDialog->clearCancelRequest();
    facebookDialog->refreshAccountState();
}
