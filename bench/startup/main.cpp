// The studio's start with a library of 1,000, 10,000 and 50,000 videos (or the counts given as
// arguments), against the empty library in the same run: the work of the start (from the
// program's first line until the window is built and its queued events are done, without the
// splash's wait) and the peak memory of the process. Every video has a real thumbnail of the
// size an import stores and a real small video file; to spare the disk, all of them are links
// to one thumbnail and one video (the studio reads each as a file of its own all the same).
// Each start runs in a process of its own, so that its peak memory is its own.
//
//   bench_startup [videos...]          the whole comparison
//   bench_startup --start              one start in this process's HOME (used by the above)

#include "benchsupport.h"
#include "core/appfolders.h"
#include "library/xmlparser.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rounds = 3;

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// One start, timed from the first line of main. Prints "<ms> <peak KiB> <tiles>".
int startOnce(int argc, char **argv, const QElapsedTimer &sinceMain)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // The getting-started guide, switched off as after its first run: a modal guide would
        // otherwise wait for an answer 1 s after the window shows.
        QSettings wizard(QStringLiteral("Orvantis"), QStringLiteral("wizard"));
        wizard.setValue(QStringLiteral("wizard/CheckState"), 2);
    }
    int tiles = 0;
    {
        // Its time is up already: nothing of the measured work waits for the splash.
        MainWindow window(QDeadlineTimer(0));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const double ms = sinceMain.nsecsElapsed() / 1e6;
        tiles = int(window.libraryTileList().size());
        std::printf("%.1f %lld %d\n", ms, statusKb("VmHWM:"), tiles);
        std::fflush(stdout);
        // Ending the window and its tools is not part of the start.
        _exit(0);
    }
}

// A data folder in `home` whose library lists `count` videos.
bool makeLibrary(const QString &home, int count, const QString &video, const QString &thumb)
{
    qputenv("HOME", QFile::encodeName(home));
    if (!setUpDataFolders())
        return false;
    QByteArray text =
        "<!DOCTYPE OrvantisXML>\n<orvantis_root>\n <left_widget_list>\n  <root name=\"Library\">\n";
    // Imports of 100 videos each, as a user builds a library.
    for (int i = 0; i < count; ++i) {
        const QString folder = importFolderPath() + QStringLiteral("/Untitled- %1").arg(i / 100);
        const QString name = QStringLiteral("holiday %1.avi").arg(i);
        const QString path = folder + QLatin1Char('/') + name;
        const QString thumbPath = folder + QStringLiteral("/thumb/") + name + QStringLiteral(".jpg");
        if (i % 100 == 0 && !QDir().mkpath(folder + QStringLiteral("/thumb")))
            return false;
        if (::link(QFile::encodeName(video).constData(), QFile::encodeName(path).constData()) != 0 ||
            ::link(QFile::encodeName(thumb).constData(), QFile::encodeName(thumbPath).constData()) != 0)
            return false;
        text +=
            "   <child id=\"" +
            QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(i, 8, 10, QLatin1Char('0')).toLatin1() +
            "\" path=\"" + thumbPath.toUtf8() +
            "\" selected=\"false\" fileSize=\"0.0915 mb\" resolution=\"320x240\" duration=\"00:00:02\" "
            "filePath=\"" +
            path.toUtf8() + "\"/>\n";
    }
    text += "  </root>\n  <root name=\"Album\"/>\n </left_widget_list>\n</orvantis_root>\n";
    QFile file(libraryFilePath());
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

struct Start
{
    double ms = 0;
    double mb = 0;
};

Start measureStarts(const QString &program, const QString &home)
{
    std::vector<double> times, peaks;
    for (int round = 0; round < rounds; ++round) {
        QProcess start;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        start.setProcessEnvironment(environment);
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start.start(program, {QStringLiteral("--start")});
        if (!start.waitForFinished(-1) || start.exitCode() != 0) {
            std::fprintf(stderr, "a start failed\n");
            std::exit(1);
        }
        const QList<QByteArray> figures = start.readAllStandardOutput().trimmed().split(' ');
        times.push_back(figures.value(0).toDouble());
        peaks.push_back(figures.value(1).toDouble() / 1024.0);
    }
    return {median(times), median(peaks)};
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (argc == 2 && qstrcmp(argv[1], "--start") == 0)
        return startOnce(argc, argv, sinceMain);

    const BenchHome bench;
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (const QString &arg : app.arguments().mid(1))
        counts << arg.toInt();
    if (counts.isEmpty())
        counts = {1000, 10000, 50000};

    // One real small video and the thumbnail an import stores for it.
    const QString video = bench.path() + QStringLiteral("/clip.avi");
    const QString thumb = bench.path() + QStringLiteral("/clip.avi.jpg");
    timedRun(QStringLiteral("ffmpeg"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25"),
              QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
              video});
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
    if (!picture.save(thumb, "JPG", 90))
        return 1;

    const QString program = QCoreApplication::applicationFilePath();
    const QString emptyHome = bench.path() + QStringLiteral("/empty");
    if (!QDir().mkpath(emptyHome) || !makeLibrary(emptyHome, 0, video, thumb))
        return 1;
    const Start empty = measureStarts(program, emptyHome);
    std::printf("Start of the studio (median of %d starts each; ratios against the empty library)\n", rounds);
    std::printf("  %-14s %10s %8s %10s %8s\n", "videos", "start", "ratio", "peak", "ratio");
    std::printf("  %-14s %7.0f ms %7.2fx %7.0f MB %7.2fx\n", "0", empty.ms, 1.0, empty.mb, 1.0);
    std::fflush(stdout);
    for (const int count : std::as_const(counts)) {
        const QString home = bench.path() + QStringLiteral("/library%1").arg(count);
        if (!QDir().mkpath(home) || !makeLibrary(home, count, video, thumb)) {
            std::fprintf(stderr, "the library of %d videos could not be made\n", count);
            return 1;
        }
        const Start start = measureStarts(program, home);
        std::printf("  %-14d %7.0f ms %7.2fx %7.0f MB %7.2fx\n", count, start.ms, start.ms / empty.ms,
                    start.mb, start.mb / empty.mb);
        std::fflush(stdout);
        QDir(home).removeRecursively();
    }
    return 0;
}
