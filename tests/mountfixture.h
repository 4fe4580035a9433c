#pragma once

// Real mounts made by a test, as the desktop mounts a memory card, so that the studio finds
// them the way it finds a card. Mounting needs root (or CAP_SYS_ADMIN); without it `mount`
// refuses, and the test skips with what it said.

#include <QDir>
#include <QProcess>
#include <QStringList>

class TestMounts
{
public:
    TestMounts() = default;
    TestMounts(const TestMounts &) = delete;
    TestMounts &operator=(const TestMounts &) = delete;
    ~TestMounts()
    {
        while (!points.isEmpty())
            unmount(points.last());
    }

    // A small empty file system at `target` (made when missing). "" when it is mounted, else
    // why not.
    QString mountTmpfs(const QString &target)
    {
        return mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=16m"), QStringLiteral("orvantis-test"), target},
                     target);
    }
    // The folder `source` shown again at `target`.
    QString bind(const QString &source, const QString &target)
    {
        return mount({QStringLiteral("--bind"), source, target}, target);
    }

    bool unmount(const QString &target)
    {
        points.removeAll(target);
        // Lazily when something still looks into it (a folder view's watcher, say).
        return run(QStringLiteral("umount"), {target}).isEmpty() ||
               run(QStringLiteral("umount"), {QStringLiteral("-l"), target}).isEmpty();
    }

private:
    QString mount(const QStringList &arguments, const QString &target)
    {
        QDir().mkpath(target);
        const QString why = run(QStringLiteral("mount"), arguments);
        if (why.isEmpty())
            points << target;
        return why;
    }
    // "" when `program` succeeded, else what it said.
    static QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(20000))
            return program + QStringLiteral(" did not finish: ") + process.errorString();
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return {};
        const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
        return said.isEmpty() ? program + QStringLiteral(" failed") : said;
    }

    QStringList points;
};
