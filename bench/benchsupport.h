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

// Runs a tool to its end and returns how long it took in seconds; a tool that fails ends the
// benchmark with what it said.
inline double timedRun(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program),
                     process.readAll().right(2000).constData());
        std::exit(1);
    }
    return seconds;
}
