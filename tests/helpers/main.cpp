// orvantis-test-helper: runs one piece of the studio in a process of its own.
//
//   library add|remove|update <id> <largest file in bytes>
//       Changes the library document of $HOME as the studio does, with every file it writes
//       limited to the given size (a full disk without root). Prints the outcome; exit code
//       0 when the change was reported done, 1 when it was reported failed.
//   import <video> <largest file in bytes>
//       Imports the video into the library of $HOME as a dropped file is, under the same
//       limit. Prints what the studio told the user, or "done" when it told nothing; exit
//       code 0 when it told nothing.
//   overlay <path> <largest file in bytes>
//       Writes a small watermark's pictures to <path> and beside it as an Apply does, under
//       the same limit.
//   folder <path> <largest file in bytes>
//       Makes <path> ready to take an export, under the same limit.
//   spawn tied|plain <program> [arguments...]
//       Starts a tool (tied: as the studio starts its tools), prints "started <pid>" and runs
//       until killed.
//   export <video>
//       Exports the video into the default export folder of $HOME with the real export
//       dialog; once ffmpeg has written part of its output, prints
//       "running <ffmpeg pid> <file being written>" and runs until killed.

#include "core/appfolders.h"
#include "core/childprocess.h"
#include "core/durablefile.h"
#include "core/unfinishedfile.h"
#include "library/cimportwidget.h"
#include "library/xmlparser.h"
#include "media/cexportimages.h"
#include "watermark/overlayfiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: orvantis-test-helper library add|remove|update <id> <bytes> | import <video> <bytes> | "
                 "overlay <path> <bytes> | folder <path> <bytes> | spawn tied|plain <program> [args...] | "
                 "export <video>\n");
    return 2;
}

bool limitFileSize(const QString &limitText)
{
    bool ok = false;
    const rlim_t limit = limitText.toULongLong(&ok);
    // Past the limit a write fails with EFBIG, as it fails with ENOSPC on a full disk,
    // instead of the process being stopped by SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    return ok && ::setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
}

int report(const Outcome &outcome)
{
    std::printf("%s\n", qPrintable(outcome.ok ? QStringLiteral("done") : outcome.message));
    return outcome.ok ? 0 : 1;
}

int changeLibrary(const QString &operation, const QString &id, const QString &limitText)
{
    if (!limitFileSize(limitText))
        return usage();
    XMLParser parser;
    const Outcome outcome =
        operation == QLatin1String("add")
            ? parser.addItem(id, QStringLiteral("/v/added.avi"), QStringLiteral("/v/thumb/added.avi.jpg"),
                             QStringLiteral("1 mb"), QStringLiteral("320x240"), QStringLiteral("00:00:03"),
                             LibraryList)
        : operation == QLatin1String("remove")
            ? parser.removeItem(id, LibraryList)
            : parser.updateItem(id,
                                {{QStringLiteral("resolution"), QStringLiteral("480x640")},
                                 {QStringLiteral("duration"), QStringLiteral("00:02:06")},
                                 {QStringLiteral("fileSize"), QStringLiteral("12 mb")}},
                                LibraryList);
    return report(outcome);
}

int importVideo(const QString &video, const QString &limitText)
{
    if (!limitFileSize(limitText))
        return usage();
    CImportWidget dialog;
    // Every message box is answered, and what it said is what this prints.
    QStringList told;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        told << box->text();
        box->accept();
    });
    answer.start(20);
    dialog.importPaths({video});
    std::printf("%s\n", qPrintable(told.isEmpty() ? QStringLiteral("done") : told.join(QLatin1Char('\n'))));
    return told.isEmpty() ? 0 : 1;
}

int writeOverlay(const QString &path, const QString &limitText)
{
    // A red block of 50 x 30 at (10, 205), near the foot of a 320 x 240 frame.
    OverlayPiece overlay;
    overlay.pixels = QImage(50, 30, QImage::Format_ARGB32_Premultiplied);
    overlay.pixels.fill(QColor(255, 0, 0));
    overlay.at = QPoint(10, 205);
    overlay.extent = {QSize(320, 240), QRect(overlay.at, overlay.pixels.size())};
    if (!limitFileSize(limitText))
        return usage();
    // On a worker thread, as an Apply writes it.
    return report(waitForWrites({writeOverlayFilesInBackground(overlay, path)}));
}

int checkFolder(const QString &path, const QString &limitText)
{
    if (!limitFileSize(limitText))
        return usage();
    return report(prepareWritableFolder(path));
}

int spawn(QCoreApplication &app, bool tied, const QStringList &command)
{
    QProcess tool;
    if (tied)
        endWithStudio(tool);
    tool.start(command.first(), command.mid(1));
    if (!tool.waitForStarted())
        return 1;
    std::printf("started %lld\n", tool.processId());
    std::fflush(stdout);
    return app.exec();
}

int exportVideo(QApplication &app, const QString &video)
{
    if (!setUpDataFolders() || !XMLParser().ensureDocument())
        return 1;
    CExportImages dialog;
    dialog.setVideoSizeKb(int(QFileInfo(video).size() / 1024));
    dialog.setControlsEnabled(true);
    dialog.setSourceList({video});
    dialog.setWatermarkList({});
    dialog.show();
    dialog.findChild<QPushButton *>(QStringLiteral("btnExport"))->click();

    const QString folder = exportFolderPath() + QStringLiteral("/Untitled");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QFileInfoList partial = QDir(folder).entryInfoList(
            {UnfinishedFile::temporaryPrefix() + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
        const QProcess *ffmpeg = dialog.findChild<QProcess *>();
        if (partial.isEmpty() || partial.first().size() == 0 || !ffmpeg ||
            ffmpeg->state() != QProcess::Running)
            return;
        poll.stop();
        std::printf("running %lld %s\n", ffmpeg->processId(), qPrintable(partial.first().absoluteFilePath()));
        std::fflush(stdout);
    });
    poll.start(20);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args.at(0) == QLatin1String("library") &&
        (args.at(1) == QLatin1String("add") || args.at(1) == QLatin1String("remove") ||
         args.at(1) == QLatin1String("update")))
        return changeLibrary(args.at(1), args.at(2), args.at(3));
    if (args.size() == 3 && args.at(0) == QLatin1String("import"))
        return importVideo(args.at(1), args.at(2));
    if (args.size() == 3 && args.at(0) == QLatin1String("overlay"))
        return writeOverlay(args.at(1), args.at(2));
    if (args.size() == 3 && args.at(0) == QLatin1String("folder"))
        return checkFolder(args.at(1), args.at(2));
    if (args.size() >= 3 && args.at(0) == QLatin1String("spawn"))
        return spawn(app, args.at(1) == QLatin1String("tied"), args.mid(2));
    if (args.size() == 2 && args.at(0) == QLatin1String("export"))
        return exportVideo(app, args.at(1));
    return usage();
}
