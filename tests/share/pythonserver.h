#pragma once

// The tests' own servers are Python scripts that print "PORT <n>" once they listen.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

// Starts `arguments` (the script first) on Debian's own interpreter, which has the modules
// the scripts need, and returns the port the server listens on; empty when it did not start.
inline QByteArray startPythonServer(QProcess &process, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    const QDeadlineTimer deadline(30000);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(200);
    const QByteArray line = process.readLine().trimmed();
    return line.startsWith("PORT ") ? line.mid(5) : QByteArray();
}
