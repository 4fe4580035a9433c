#pragma once

// What every benchmark needs: a data folder of its own, a robust middle value, timed tools.

#include "core/appfolders.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

// Points HOME at a fresh folder (so the real user's data is never touched), for the
// program's whole run; create it before the QApplication.
class BenchHome
{
public:
    BenchHome()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", folder.path().toLocal8Bit());
        qunsetenv("XDG_DATA_HOME");
    }
    QString path() const { return folder.path(); }

private:
    QTemporaryDir folder;
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How long a tool took: on the clock, and on the processors (its own time and its children's,
// user and system), which other work on a shared machine disturbs far less.
struct RunTime
{
    double wall = 0;
    double cpu = 0;

    RunTime operator+(const RunTime &other) const { return {wall + other.wall, cpu + other.cpu}; }
};

inline double childrenCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a tool to its end and times it; a tool that fails ends the benchmark with what it said,
// unless its exit code does not matter (ffmpeg reading a video without writing one ends with 1).
inline RunTime timedRun(const QString &program, const QStringList &arguments,
                        const QString &workingDirectory = QString(), bool anyExitCode = false)
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const RunTime taken{timer.nsecsElapsed() / 1e9, childrenCpuSeconds() - cpuBefore};
    if (process.exitStatus() != QProcess::NormalExit || (process.exitCode() != 0 && !anyExitCode)) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program),
                     process.readAll().right(2000).constData());
        std::exit(1);
    }
    return taken;
}

// Medians of the clock and processor times of several runs.
inline RunTime medianTime(const std::vector<RunTime> &runs)
{
    std::vector<double> wall, cpu;
    for (const RunTime &run : runs) {
        wall.push_back(run.wall);
        cpu.push_back(run.cpu);
    }
    return {median(wall), median(cpu)};
}
