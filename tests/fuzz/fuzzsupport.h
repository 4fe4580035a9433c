#pragma once

// What the fuzz targets share: the fuzzer's bytes taken piece by piece, a home of their own,
// an application object, and a check that ends the run when a property of a reader fails.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace fuzz {

// Ends the run as a crash, so that libFuzzer keeps the input: `what` did not hold.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "==fuzz== property does not hold: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void require(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

// The fuzzer's bytes, read front to back. Past the end every read gives zero or nothing, so a
// target never needs to count.
class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size)
        : bytes(reinterpret_cast<const char *>(data), qsizetype(size))
    {
    }

    bool atEnd() const { return at >= bytes.size(); }
    quint8 byte() { return atEnd() ? 0 : quint8(bytes.at(at++)); }
    bool flag() { return byte() & 1; }
    // A number from 0 to `count` - 1.
    quint32 choice(quint32 count) { return count == 0 ? 0 : number32() % count; }
    quint32 number32()
    {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }
    // The bytes up to the next NUL (which is skipped), or all that are left. Texts are
    // separated this way rather than by lengths, so that dictionary words stay whole.
    QByteArray piece()
    {
        if (atEnd())
            return {};
        qsizetype end = bytes.indexOf('\0', at);
        if (end < 0)
            end = bytes.size();
        const QByteArray result = bytes.mid(at, end - at);
        at = end + 1;
        return result;
    }
    QByteArray rest()
    {
        const QByteArray result = bytes.mid(at);
        at = bytes.size();
        return result;
    }

private:
    QByteArray bytes;
    qsizetype at = 0;
};

// A HOME (and so a data folder and settings) of the run's own, in the temporary folder
// (./scripts/fuzz gives each target one of its own, in memory where it can: targets that
// write files write them for every input, and one that crashes leaves them behind).
inline QString privateHome()
{
    static std::unique_ptr<QTemporaryDir> home;
    if (!home) {
        home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvantis-fuzz-XXXXXX"));
        if (!home->isValid())
            fail("a private home can be made");
        qputenv("HOME", QFile::encodeName(home->path()));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
    }
    return home->path();
}

// The application object the Qt classes under test need, made once, on the offscreen
// platform when it draws.
// It lives until the process ends, and is never destroyed: at exit, libFuzzer's arguments it
// would read are gone. Qt gets none of them.
enum class Application { Core, Gui };
inline void startApplication(int *argc, char ***argv, Application kind)
{
    static QCoreApplication *application = nullptr;
    if (application)
        return;
    static int count = 1;
    static char *arguments[] = {**argv, nullptr};
    Q_UNUSED(argc);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's warnings about what the fuzzer feeds it would fill the log.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
    if (kind == Application::Gui)
        application = new QGuiApplication(count, arguments);
    else
        application = new QCoreApplication(count, arguments);
}

// Runs the event loop until `done` holds or `limitMs` pass; whether it came to hold.
inline bool runUntil(const std::function<bool()> &done, int limitMs = 2000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    limit.start(limitMs);
    loop.exec();
    return done();
}

} // namespace fuzz
