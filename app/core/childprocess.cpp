#include "childprocess.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void endWithStudio(QProcess &process)
{
    const pid_t studio = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls here.
    process.setChildProcessModifier([studio] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A studio that died before the line above would never send the signal.
        if (::getppid() != studio)
            ::_exit(127);
    });
}

void stopTool(QProcess &process, const QObject *listener, int limitMs)
{
    process.disconnect(listener);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(limitMs);
    }
}
