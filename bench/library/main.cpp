// Reading, appending to and removing from the library document at 1,000 and 10,000 entries
// (or the counts given as arguments): the time and the peak memory each takes, against
// reading and writing the same bytes with plain QFile calls in the same run, which is the
// least any change to the file costs. A change also syncs the file to the disk; the line
// "write + fsync" shows what that part costs on this disk.

#include "benchsupport.h"
#include "core/appfolders.h"
#include "library/xmlparser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rounds = 9;

// Peak memory above the level before an operation: the kernel's high-water mark, reset
// just before it starts.
class PeakMemory
{
public:
    PeakMemory()
    {
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        before = statusKb("VmRSS:");
    }
    double megabytes() const { return (statusKb("VmHWM:") - before) / 1024.0; }

private:
    static qint64 statusKb(const char *field)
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
    qint64 before = 0;
};

struct Figures
{
    double ms;
    double mb;
};

// `prepare` runs before each round, outside what is measured.
Figures measure(
    const std::function<void(int)> &operation, const std::function<void()> &prepare = [] {})
{
    std::vector<double> times, peaks;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        PeakMemory peak;
        QElapsedTimer clock;
        clock.start();
        operation(round);
        times.push_back(clock.nsecsElapsed() / 1e6);
        peaks.push_back(peak.megabytes());
    }
    return {median(times), median(peaks)};
}

QString entryId(int i)
{
    return QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(i, 8, 10, QLatin1Char('0'));
}

// A library of `count` entries as the studio writes them, of the sizes an import makes.
QByteArray libraryText(int count)
{
    QByteArray text =
        "<!DOCTYPE OrvantisXML>\n<orvantis_root>\n <left_widget_list>\n  <root name=\"Library\">\n";
    const QByteArray folder = QFile::encodeName(importFolderPath());
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "   <child id=\"" + entryId(i).toLatin1() + "\" path=\"" + folder + "/Untitled- " + n +
                "/thumb/holiday " + n +
                ".avi.jpg\" selected=\"false\" fileSize=\"11.7738 mb\" "
                "resolution=\"640x480\" duration=\"00:02:05\" filePath=\"" +
                folder + "/Untitled- " + n + "/holiday " + n + ".avi\"/>\n";
    }
    return text + "  </root>\n  <root name=\"Album\"/>\n </left_widget_list>\n</orvantis_root>\n";
}

void report(const char *what, const Figures &figures, const Figures &baseline)
{
    std::printf("  %-22s %9.2f ms  x%6.2f   %8.2f MB", what, figures.ms, figures.ms / baseline.ms,
                figures.mb);
    // Writing bytes already in memory takes next to none; no ratio to that.
    if (baseline.mb >= 0.05)
        std::printf("  x%6.2f\n", figures.mb / baseline.mb);
    else
        std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QCoreApplication app(argc, argv);
    setUpDataFolders();
    QList<int> counts;
    for (const QString &arg : app.arguments().mid(1))
        counts << arg.toInt();
    if (counts.isEmpty())
        counts = {1000, 10000};

    const QString path = libraryFilePath();
    for (const int count : counts) {
        const QByteArray text = libraryText(count);
        QFile::remove(path);
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(text);
        }
        const QString scratch = path + QStringLiteral(".plain");

        const Figures read = measure([&](int) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            Q_UNUSED(bytes);
        });
        // A new file each time, as a change writes one.
        const auto noScratch = [&] { QFile::remove(scratch); };
        const Figures write = measure(
            [&](int) {
                QFile file(scratch);
                file.open(QIODevice::WriteOnly);
                file.write(text);
            },
            noScratch);
        const Figures synced = measure(
            [&](int) {
                QFile file(scratch);
                file.open(QIODevice::WriteOnly);
                file.write(text);
                file.flush();
                ::fsync(file.handle());
            },
            noScratch);
        const Figures readWrite{read.ms + write.ms, qMax(read.mb, write.mb)};

        XMLParser parser;
        bool allDone = true;
        const Figures readList = measure(
            [&](int) {
                allDone = parser.readList(LibraryList).ok && parser.libraryItems.size() == count && allDone;
            },
            [&] { parser.libraryItems.clear(); });
        parser.libraryItems.clear();
        const Figures append = measure([&](int round) {
            allDone =
                parser
                    .addItem(QUuid::createUuid().toString(), QStringLiteral("/v/new %1.avi").arg(round),
                             QStringLiteral("/v/thumb/new %1.avi.jpg").arg(round), QStringLiteral("1 mb"),
                             QStringLiteral("320x240"), QStringLiteral("00:00:03"), LibraryList)
                    .ok &&
                allDone;
        });
        const Figures remove = measure([&](int round) {
            allDone = parser.removeItem(entryId(count / 2 + round), LibraryList).ok && allDone;
        });
        QFile::remove(scratch);

        std::printf("%d entries, %.2f MB (median of %d rounds; ratios against plain QFile)\n", count,
                    text.size() / 1048576.0, rounds);
        std::printf("  %-22s %9s     %7s   %8s     %6s\n", "", "time", "ratio", "peak", "ratio");
        report("QFile read", read, read);
        report("QFile write", write, write);
        report("QFile write + fsync", synced, write);
        report("readList", readList, read);
        report("addItem", append, readWrite);
        report("removeItem", remove, readWrite);
        if (!allDone) {
            std::fprintf(stderr, "an operation failed\n");
            return 1;
        }
    }
    return 0;
}
