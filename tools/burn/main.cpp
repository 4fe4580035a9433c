// orvantis-burn: burns the watermarks of a watermark project into videos, with no window, on
// the studio's own renderer and command builder. See orvantis-burn.1.

#include "core/outcome.h"
#include "core/unfinishedfile.h"
#include "media/burnbatch.h"
#include "media/burncommand.h"
#include "publishqueue.h"
#include "share/publishaccount.h"
#include "share/publishrequests.h"
#include "watermark/watermarkproject.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <memory>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Exit codes: every video done; some video failed; nothing was tried.
constexpr int allDone = 0;
constexpr int someFailed = 1;
constexpr int usageError = 2;
constexpr int interrupted = 130;

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void say(const QString &text)
{
    std::fprintf(stderr, "orvantis-burn: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// Qt's own remarks (no runtime folder on a server, say) are not the user's business; what
// went wrong with a video is told through say().
void keepQtQuiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "orvantis-burn: %s\n", qPrintable(message));
}

int refuse(const QString &text)
{
    say(text);
    std::fprintf(stderr, "Try 'orvantis-burn --help' for more information.\n");
    return usageError;
}

// The account `target` names ("peertube:INSTANCE" or "youtube"), as the studio kept it; a
// failure says why there is none to publish to.
struct Target
{
    std::unique_ptr<PublishAccount> account;
    QString failure;
};

Target publishTarget(const QString &target, QNetworkAccessManager *network)
{
    const QString peerTube = QStringLiteral("peertube:");
    PublishService service = PublishService::YouTube;
    QUrl instance;
    if (target.startsWith(peerTube, Qt::CaseInsensitive)) {
        const InstanceAddress address = peerTubeInstance(target.mid(peerTube.size()));
        if (!address.problem.isEmpty())
            return {nullptr, QStringLiteral("--publish %1: %2").arg(target, address.problem)};
        service = PublishService::PeerTube;
        instance = address.url;
    } else if (target.compare(QLatin1String("youtube"), Qt::CaseInsensitive) != 0) {
        return {nullptr,
                QStringLiteral("--publish takes peertube:INSTANCE or youtube, not \"%1\"").arg(target)};
    }
    auto account = std::make_unique<PublishAccount>(service, network);
    // The tokens may come from the keyring, a moment later.
    QEventLoop loop;
    bool loaded = false;
    account->load(&loop, [&] {
        loaded = true;
        loop.quit();
    });
    if (!loaded)
        loop.exec();
    const QString signIn =
        QStringLiteral("sign in to it in the studio first (Publish, in the toolbar's share group)");
    if (!account->isSignedIn())
        return {nullptr,
                QStringLiteral("the studio keeps no %1 account: %2").arg(account->serviceName(), signIn)};
    if (service == PublishService::PeerTube && account->instance != instance)
        return {nullptr, QStringLiteral("the studio keeps a PeerTube account of %1, not of %2: %3")
                             .arg(account->instance.authority(), instance.authority(), signIn)};
    return {std::move(account), QString()};
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawn without a screen: the tool runs on servers and over ssh as well as on a desktop.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(keepQtQuiet);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("orvantis-burn"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ORVANTIS_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Burns the watermarks of a watermark project (.wlt, saved by the studio with File > Save "
        "Watermark) into each VIDEO, drawn for that video's own size.\n\n"
        "Exit status: 0 when every video was done, 1 when any failed, 2 when nothing could be "
        "tried (a wrong option, a project that cannot be read)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption project(QStringLiteral("project"),
                                     QStringLiteral("The watermark project to burn in."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("The output format by its extension (mp4, avi, mov, ...); by "
                       "default each video keeps its own."),
        QStringLiteral("EXT"));
    const QCommandLineOption out(
        QStringLiteral("out"),
        QStringLiteral("The folder the watermarked videos go to, made when missing; by "
                       "default the current folder. Each keeps its video's name."),
        QStringLiteral("DIR"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("How many videos to burn at the same time (default 1)."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption overwrite(
        QStringLiteral("overwrite"),
        QStringLiteral("Replace outputs that exist already; otherwise such a video fails "
                       "and its file is left alone."));
    const QCommandLineOption publish(
        QStringLiteral("publish"),
        QStringLiteral("Publish each video once it is burnt, titled with its file name, to the account the "
                       "studio signed in to: peertube:INSTANCE (the instance of that account) or youtube."),
        QStringLiteral("TARGET"));
    const QCommandLineOption privacy(
        QStringLiteral("privacy"),
        QStringLiteral("Who may see what --publish publishes: private (the default), unlisted or public."),
        QStringLiteral("WHO"), QStringLiteral("private"));
    parser.addOptions({project, format, out, jobs, overwrite, publish, privacy});
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("The videos to watermark."),
                                 QStringLiteral("VIDEO..."));

    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(allDone);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    if (!parser.isSet(project))
        return refuse(QStringLiteral("no watermark project given (--project FILE)"));
    const QStringList videos = parser.positionalArguments();
    if (videos.isEmpty())
        return refuse(QStringLiteral("no video given"));
    QString extension = parser.value(format);
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    static const QRegularExpression plainExtension(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    if (parser.isSet(format) && !plainExtension.match(extension).hasMatch())
        return refuse(
            QStringLiteral("\"%1\" is not a format's extension (mp4, avi, ...)").arg(parser.value(format)));
    bool jobsOk = false;
    const int parallel = parser.value(jobs).toInt(&jobsOk);
    if (!jobsOk || parallel < 1 || parallel > 64)
        return refuse(QStringLiteral("--jobs takes a number from 1 to 64"));

    const QStringList privacies{QStringLiteral("private"), QStringLiteral("unlisted"),
                                QStringLiteral("public")};
    const int privacyIndex = int(privacies.indexOf(parser.value(privacy).toLower()));
    if (privacyIndex < 0)
        return refuse(QStringLiteral("--privacy takes private, unlisted or public"));
    if (parser.isSet(privacy) && !parser.isSet(publish))
        return refuse(QStringLiteral("--privacy goes with --publish"));

    WatermarkProject design;
    if (const Outcome loaded = loadProject(parser.value(project), design); !loaded) {
        say(loaded.message);
        return usageError;
    }
    const QString folder =
        QFileInfo(parser.isSet(out) ? parser.value(out) : QStringLiteral(".")).absoluteFilePath();
    if (!QDir().mkpath(folder)) {
        say(QStringLiteral("the folder \"%1\" could not be made").arg(folder));
        return usageError;
    }

    // Where the videos go once burnt: checked before anything is burnt.
    QNetworkAccessManager network;
    std::unique_ptr<PublishAccount> account;
    std::unique_ptr<PublishQueue> publisher;
    if (parser.isSet(publish)) {
        Target target = publishTarget(parser.value(publish), &network);
        if (!target.account) {
            say(target.failure);
            return usageError;
        }
        account = std::move(target.account);
        publisher = std::make_unique<PublishQueue>(account.get(), &network, Privacy(privacyIndex));
    }

    // What runs of this tool or the studio killed midway left behind goes first.
    removeUnfinishedFiles();

    QStringList sources;
    for (const QString &video : videos)
        sources << QFileInfo(video).absoluteFilePath();
    const QStringList outputs = plannedOutputs(sources, folder, extension);
    QList<BurnJob> list;
    for (int i = 0; i < sources.size(); ++i)
        list << BurnJob{sources.at(i), outputs.at(i)};

    BurnBatch batch(design);
    batch.setParallelJobs(parallel);
    batch.setOverwrite(parser.isSet(overwrite));

    const int total = int(list.size());
    int done = 0;
    int failed = 0;
    QList<int> reported(total, -1);
    const auto tag = [&](int index) {
        return QStringLiteral("[%1/%2] %3").arg(index + 1).arg(total).arg(videos.at(index));
    };
    QObject::connect(&batch, &BurnBatch::jobProgress, [&](int index, int percent) {
        // A line every tenth, so a log stays readable.
        if (percent / 10 > reported.at(index) / 10 && percent < 100) {
            reported[index] = percent;
            say(QStringLiteral("%1: %2%").arg(tag(index)).arg(percent));
        }
    });
    QObject::connect(&batch, &BurnBatch::jobFinished, [&](int index, bool succeeded, const QString &reason) {
        if (succeeded) {
            say(QStringLiteral("%1: done, %2").arg(tag(index), QDir::toNativeSeparators(outputs.at(index))));
            if (publisher) {
                publisher->add(index, outputs.at(index));
                return;
            }
            ++done;
        } else {
            ++failed;
            say(QStringLiteral("%1: failed: %2").arg(tag(index), reason));
        }
    });
    // The run ends when the batch has, and every burnt video has been published.
    const auto endWhenAllIsDone = [&] {
        if (!batch.isRunning() && (!publisher || publisher->isIdle()))
            app.quit();
    };
    QObject::connect(&batch, &BurnBatch::finished, &app, endWhenAllIsDone, Qt::QueuedConnection);
    if (publisher) {
        QObject::connect(publisher.get(), &PublishQueue::progress, [&](int index, int percent) {
            say(QStringLiteral("%1: published %2%").arg(tag(index)).arg(percent));
        });
        QObject::connect(publisher.get(), &PublishQueue::published,
                         [&](int index, const QUrl &link, const QString &failure) {
                             if (failure.isEmpty()) {
                                 ++done;
                                 say(QStringLiteral("%1: published, %2")
                                         .arg(tag(index), link.isValid() ? link.toString(QUrl::FullyEncoded)
                                                                         : QStringLiteral("no link given")));
                             } else {
                                 ++failed;
                                 say(QStringLiteral("%1: publishing failed: %2").arg(tag(index), failure));
                             }
                         });
        QObject::connect(publisher.get(), &PublishQueue::idle, &app, endWhenAllIsDone, Qt::QueuedConnection);
    }

    // Ctrl+C, or GNU parallel ending its jobs: the videos being written are removed, not left
    // half done.
    bool stopped = false;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, [&] {
            char byte;
            [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
            stopped = true;
            batch.abort();
            if (publisher)
                publisher->stop();
        });
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, onSignal);
    }

    batch.start(list);
    if (batch.isRunning() || (publisher && !publisher->isIdle()))
        app.exec();
    say(QStringLiteral("%1 of %2 videos done, %3 failed").arg(done).arg(total).arg(failed));
    if (stopped)
        return interrupted;
    return failed > 0 ? someFailed : allDone;
}
