// The main window's side of the webcam: starting the recorder and taking in its clips.

#include "mainwindow.h"

#include "core/appfolders.h"
#include "core/messageboxes.h"
#include "core/platform.h"
#include "core/webcamlink.h"
#include "library/cimportwidget.h"
#include "media/cwebcamserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>

namespace {

// Whether `pid` is a live process running `program` (not a zombie, not a stranger that got
// the number after ours ended).
bool isRunning(qint64 pid, const QString &program)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "pid (name) state ...": the name may hold spaces or parentheses, the state follows the last ")".
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open || close + 2 >= line.size() || line.at(close + 2) == 'Z')
        return false;
    // The kernel keeps the first 15 bytes of a program's name.
    return line.mid(open + 1, close - open - 1) == QFileInfo(program).fileName().toLocal8Bit().left(15);
}

} // namespace

void MainWindow::startWebcamServer()
{
    webcamServer = new CWebcamServer(this);
    webcamServer->setImportFinishedQuery([this] {
        if (!importDialog || !importDialog->importFinished)
            return false;
        importDialog->importFinished = false;
        return true;
    });
    connect(webcamServer, &CWebcamServer::importAcknowledged, this, [this] {
        if (loadingDialog)
            loadingDialog->hide();
    });
    // Queued: the import runs its own event loop, which must not start inside the socket's signal.
    connect(webcamServer, &CWebcamServer::recordingDone, this, &MainWindow::importCameraRoll,
            Qt::QueuedConnection);
    const Outcome listening = webcamServer->startWebcamServer(WebcamLink::port());
    if (!listening)
        startupMessages.append(listening.message);
}

void MainWindow::on_webCamBtn_clicked()
{
    const QString program = webCamProgram();
    // Two recorders would fight over the camera and over the one camera-roll file.
    if (isRunning(webCamPid, program)) {
        showNotice(QStringLiteral("The webcam recorder is already open."));
        return;
    }
    // Started on its own: a recording in progress must not end because the studio is closed.
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {}, QString(), &pid)) {
        showNotice(
            QStringLiteral("The webcam recorder could not be started: \"%1\" is missing or cannot be run.")
                .arg(QDir::toNativeSeparators(program)));
        return;
    }
    webCamPid = pid;
}

void MainWindow::importCameraRoll()
{
    // A "done" that comes while the camera roll is being imported gets one more pass afterwards.
    if (cameraRollBusy) {
        cameraRollAgain = true;
        return;
    }
    cameraRollBusy = true;
    do {
        cameraRollAgain = false;
        const QString folder = cameraRollPath();
        if (folder.isEmpty())
            continue;
        static const QStringList videoPatterns{QStringLiteral("*.avi"),  QStringLiteral("*.mpg"),
                                               QStringLiteral("*.mpeg"), QStringLiteral("*.mov"),
                                               QStringLiteral("*.mp4"),  QStringLiteral("*.wmv"),
                                               QStringLiteral("*.vob"),  QStringLiteral("*.flv")};
        bool imported = true;
        if (!QDir(folder).entryList(videoPatterns, QDir::Files).isEmpty()) {
            imported = false;
            const QMetaObject::Connection watch = connect(importDialog, &CImportWidget::importSuccess, this,
                                                          [&imported](const QString &target) {
                                                              if (!target.isEmpty())
                                                                  imported = true;
                                                          });
            importDialog->importPaths({folder});
            disconnect(watch);
        }
        // A clip that did not reach the library stays where it is; the import has said why.
        if (imported)
            removeFolderTree(folder);
    } while (cameraRollAgain);
    cameraRollBusy = false;
}
