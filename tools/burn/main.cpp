// orvantis-burn: burns the watermarks of a watermark project into videos, with no window, on
// the studio's own renderer and command builder. See orvantis-burn.1.

#include "core/outcome.h"
#include "core/platform.h"
#include "core/unfinishedfile.h"
#include "media/burnbatch.h"
#include "media/burncommand.h"
#include "publishqueue.h"
#include "share/publishaccount.h"
#include "share/publishrequests.h"
#include "watermark/watermarkproject.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

#include <csignal>
#include <cstdio>
#include <functional>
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

// The arguments the system gave whose bytes are not UTF-8, each with what Qt made of it. Qt
// reads every argument as UTF-8, so such a name reaches us with its odd bytes replaced and
// names no file; saying that it "does not exist" would send the user looking for the wrong fault.
QList<QPair<QString, QByteArray>> notUtf8Arguments(int argc, char *argv[])
{
    QList<QPair<QString, QByteArray>> found;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString read = decoder(bytes);
        if (decoder.hasError())
            found.append({read, bytes});
    }
    return found;
}

// A name that is not UTF-8 as it can be shown: plain ASCII as it is, every other byte as \xNN.
QString escapedName(const QByteArray &bytes)
{
    QString shown;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7f && value != '\\')
            shown += QLatin1Char(byte);
        else
            shown += QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

QString shownName(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString read = decoder(bytes);
    return decoder.hasError() ? escapedName(bytes) : read;
}

// The bytes an argument that is not UTF-8 came from, taken from `odd` so that two such
// arguments are told apart; empty for an argument that is UTF-8.
QByteArray takeNotUtf8(QList<QPair<QString, QByteArray>> &odd, const QString &argument)
{
    for (qsizetype i = 0; i < odd.size(); ++i)
        if (odd.at(i).first == argument)
            return odd.takeAt(i).second;
    return {};
}

QString notUtf8Reason(const QByteArray &bytes)
{
    return QStringLiteral("the file name \"%1\" is not valid UTF-8; rename it (for example with "
                          "convmv) and try again")
        .arg(escapedName(bytes));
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

// The script each task of a Slurm job array runs: beside this program in a build, in the
// private folder of an installed Orvantis.
QString arrayScript()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {here + QStringLiteral("/orvantis-burn-array.sh"),
                                     here + QStringLiteral("/../libexec/orvantis/orvantis-burn-array.sh")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return {};
}

struct SlurmBatch
{
    // Each video's path as the list file holds it: bytes, since a name that is not UTF-8 is
    // handed on as it is, for its task to report.
    QList<QByteArray> videos;
    // How each video is named in what the user is told.
    QStringList shown;
    QStringList outputs;
    QStringList burnOptions;
    int atOnce = 0;
};

// Writes the list of videos beside the outputs (the folder every node sees) and hands the
// batch to Slurm as a job array of one task per video, waiting until every task has ended.
int runOnSlurm(const SlurmBatch &batch, const QString &folder, const bool &stopped,
               std::function<void()> &stop)
{
    const QString sbatch = QStandardPaths::findExecutable(QStringLiteral("sbatch"));
    if (sbatch.isEmpty()) {
        say(QStringLiteral("sbatch was not found on PATH (Debian package slurm-client)"));
        return usageError;
    }
    const QString script = arrayScript();
    if (script.isEmpty()) {
        say(QStringLiteral("orvantis-burn-array.sh was not found beside orvantis-burn"));
        return usageError;
    }
    QTemporaryFile list(folder + QStringLiteral("/.orvantis-burn-XXXXXX.list"));
    if (!list.open()) {
        say(QStringLiteral("the list of videos could not be written in \"%1\": %2")
                .arg(folder, list.errorString()));
        return usageError;
    }
    for (const QByteArray &video : batch.videos)
        list.write(video + '\n');
    if (!list.flush()) {
        say(QStringLiteral("the list of videos could not be written: %1").arg(list.errorString()));
        return usageError;
    }
    list.close();

    const QStringList arguments = slurmArrayArguments(int(batch.videos.size()), batch.atOnce, script,
                                                      QStringList{list.fileName()} + batch.burnOptions);
    QProcess submit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tasks run this very program (the nodes share the installation or the build).
    environment.insert(QStringLiteral("ORVANTIS_BURN"), QCoreApplication::applicationFilePath());
    submit.setProcessEnvironment(environment);
    submit.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QString job;
    QObject::connect(&submit, &QProcess::readyReadStandardOutput, [&] {
        const QString said = QString::fromLocal8Bit(submit.readAllStandardOutput());
        static const QRegularExpression submitted(QStringLiteral("Submitted batch job (\\d+)"));
        if (const QRegularExpressionMatch match = submitted.match(said); match.hasMatch()) {
            job = match.captured(1);
            say(QStringLiteral("Slurm job %1: %2 tasks, at most %3 at a time")
                    .arg(job)
                    .arg(batch.videos.size())
                    .arg(batch.atOnce));
        }
    });
    QEventLoop waiting;
    QObject::connect(&submit, &QProcess::finished, &waiting, &QEventLoop::quit);
    // Interrupted: the job is cancelled, and its tasks remove what they were writing.
    stop = [&] {
        if (!job.isEmpty())
            QProcess::execute(QStringLiteral("scancel"), {job});
        waiting.quit();
    };
    const QDateTime begun = QDateTime::currentDateTime().addSecs(-1);
    submit.start(sbatch, arguments);
    if (!submit.waitForStarted(30000)) {
        say(QStringLiteral("sbatch could not be started: %1").arg(submit.errorString()));
        return usageError;
    }
    waiting.exec();
    stop = nullptr;
    if (stopped) {
        submit.waitForFinished(30000);
        return interrupted;
    }
    submit.waitForFinished(-1);
    if (job.isEmpty()) {
        say(QStringLiteral("Slurm did not take the job (sbatch exit status %1)").arg(submit.exitCode()));
        return usageError;
    }

    int done = 0;
    for (int i = 0; i < batch.outputs.size(); ++i) {
        const QFileInfo output(batch.outputs.at(i));
        if (output.exists() && output.lastModified() >= begun)
            ++done;
        else
            say(QStringLiteral("[%1/%2] %3: failed; see slurm-%4_%1.out")
                    .arg(i + 1)
                    .arg(batch.outputs.size())
                    .arg(batch.shown.at(i), job));
    }
    const int total = int(batch.outputs.size());
    say(QStringLiteral("%1 of %2 videos done, %3 failed").arg(done).arg(total).arg(total - done));
    return submit.exitStatus() == QProcess::NormalExit && submit.exitCode() == 0 && done == total
               ? allDone
               : someFailed;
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
    const QCommandLineOption slurm(
        QStringLiteral("slurm"),
        QStringLiteral("Hand the videos to a Slurm cluster as a job array, one task per video, and "
                       "wait until every task has ended; --jobs is then how many tasks run at the "
                       "same time (default: as many as Slurm gives). --out must be a folder every "
                       "node sees."));
    const QCommandLineOption quality(
        QStringLiteral("quality"),
        QStringLiteral("\"source\" (the default) keeps each video's own quality: its codec where the "
                       "format takes it, its bit rate, pixel format and colours, and all its sound, "
                       "subtitles and chapters. \"fixed\" uses one fine setting per format."),
        QStringLiteral("source|fixed"), QStringLiteral("source"));
    const QCommandLineOption encoderChoice(
        QStringLiteral("encoder"),
        QStringLiteral("How to encode: \"auto\" (the default: a graphics card's encoder when one "
                       "works, found by a one-frame test of each, else software), \"software\", "
                       "\"vaapi\", \"nvenc\" or \"qsv\"."),
        QStringLiteral("auto|software|vaapi|nvenc|qsv"), QStringLiteral("auto"));
    parser.addOptions({project, format, out, jobs, overwrite, quality, encoderChoice, slurm, publish, privacy});
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("The videos to watermark."),
                                 QStringLiteral("VIDEO..."));

    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(allDone);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    // Options come before the videos on the command line, so their odd names are taken first.
    QList<QPair<QString, QByteArray>> notUtf8 = notUtf8Arguments(argc, argv);
    for (const QCommandLineOption &named : {project, out})
        if (parser.isSet(named))
            if (const QByteArray odd = takeNotUtf8(notUtf8, parser.value(named)); !odd.isEmpty())
                return refuse(notUtf8Reason(odd));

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
    const bool onSlurm = parser.isSet(slurm);
    const int mostJobs = onSlurm ? 10000 : 64;
    const int parallel =
        onSlurm && !parser.isSet(jobs) ? int(videos.size()) : parser.value(jobs).toInt(&jobsOk);
    if ((!jobsOk && parser.isSet(jobs)) || parallel < 1 || parallel > mostJobs)
        return refuse(QStringLiteral("--jobs takes a number from 1 to %1").arg(mostJobs));

    const QString qualityName = parser.value(quality);
    if (qualityName != QLatin1String("source") && qualityName != QLatin1String("fixed"))
        return refuse(QStringLiteral("--quality takes \"source\" or \"fixed\""));
    const ExportQuality kept =
        qualityName == QLatin1String("fixed") ? ExportQuality::Fixed : ExportQuality::SameAsSource;

    const QString wantedEncoder = parser.value(encoderChoice);
    EncoderMethod named = EncoderMethod::Software;
    if (wantedEncoder != QLatin1String("auto") && !encoderMethodFromName(wantedEncoder, named))
        return refuse(QStringLiteral("--encoder takes auto, software, vaapi, nvenc or qsv"));

    const QStringList privacies{QStringLiteral("private"), QStringLiteral("unlisted"),
                                QStringLiteral("public")};
    const int privacyIndex = int(privacies.indexOf(parser.value(privacy).toLower()));
    if (privacyIndex < 0)
        return refuse(QStringLiteral("--privacy takes private, unlisted or public"));
    if (parser.isSet(privacy) && !parser.isSet(publish))
        return refuse(QStringLiteral("--privacy goes with --publish"));
    // The videos are burnt on other computers, which hold no account.
    if (onSlurm && parser.isSet(publish))
        return refuse(QStringLiteral("--publish does not go with --slurm"));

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

    QStringList sources;
    for (const QString &video : videos)
        sources << QFileInfo(video).absoluteFilePath();
    const QStringList outputs = plannedOutputs(sources, folder, extension);

    bool stopped = false;
    std::function<void()> stop;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, [&] {
            char byte;
            [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
            stopped = true;
            if (stop)
                stop();
        });
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, onSignal);
    }

    if (onSlurm) {
        SlurmBatch batch;
        batch.atOnce = parallel;
        batch.burnOptions =
            QStringList{QStringLiteral("--project"), QFileInfo(parser.value(project)).absoluteFilePath(),
                        QStringLiteral("--out"), folder};
        if (!extension.isEmpty())
            batch.burnOptions << QStringLiteral("--format") << extension;
        if (parser.isSet(overwrite))
            batch.burnOptions << QStringLiteral("--overwrite");
        batch.burnOptions << QStringLiteral("--quality") << qualityName << QStringLiteral("--encoder")
                          << wantedEncoder;
        for (int i = 0; i < videos.size(); ++i) {
            // Each task names its own output, so two videos may not share one.
            if (QFileInfo(outputs.at(i)).completeBaseName() != QFileInfo(sources.at(i)).completeBaseName())
                return refuse(QStringLiteral("two videos would both become \"%1\"; a Slurm batch needs "
                                             "a name of its own for each")
                                  .arg(QFileInfo(sources.at(i)).completeBaseName()));
            const QByteArray odd = takeNotUtf8(notUtf8, videos.at(i));
            QByteArray path = odd.isEmpty() ? sources.at(i).toUtf8() : odd;
            if (!path.startsWith('/'))
                path = QDir::currentPath().toUtf8() + '/' + path;
            // The list holds one name a line.
            if (path.contains('\n') || path.contains('\r'))
                return refuse(QStringLiteral("the name of \"%1\" holds a line break, which a Slurm "
                                             "batch's list cannot hold; rename it")
                                  .arg(shownName(path).simplified()));
            batch.videos << path;
            batch.shown << (odd.isEmpty() ? videos.at(i) : escapedName(odd));
        }
        batch.outputs = outputs;
        return runOnSlurm(batch, folder, stopped, stop);
    }

    // What runs of this tool or the studio killed midway left behind goes first.
    removeUnfinishedFiles();
    QList<BurnJob> list;
    QStringList shownVideos = videos;
    for (int i = 0; i < sources.size(); ++i) {
        const QByteArray odd = takeNotUtf8(notUtf8, videos.at(i));
        if (!odd.isEmpty())
            shownVideos[i] = escapedName(odd);
        list << BurnJob{sources.at(i), outputs.at(i), odd.isEmpty() ? QString() : notUtf8Reason(odd)};
    }

    BurnBatch batch(design);
    batch.setParallelJobs(parallel);
    batch.setOverwrite(parser.isSet(overwrite));
    batch.setQuality(kept);
    // Which of the card's encoders work is only known by trying them, a fraction of a second
    // each; worth it only where an output's format takes the card's H.264.
    static const QStringList takesH264{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                       QStringLiteral("mkv"), QStringLiteral("flv")};
    const bool anyH264 = std::any_of(outputs.cbegin(), outputs.cend(), [](const QString &output) {
        return takesH264.contains(QFileInfo(output).suffix().toLower());
    });
    if (wantedEncoder != QLatin1String("software") && anyH264) {
        EncoderProbe probe;
        QEventLoop probing;
        QList<HardwareEncoder> working;
        QObject::connect(&probe, &EncoderProbe::finished, &probing, [&](const QList<HardwareEncoder> &found) {
            working = found;
            probing.quit();
        });
        probe.start(ffmpegProgram());
        probing.exec();
        QString why;
        const HardwareEncoder chosen = chooseEncoder(wantedEncoder, working, &why);
        if (!why.isEmpty())
            say(why);
        batch.setEncoder(chosen);
    }
    QObject::connect(&batch, &BurnBatch::notice, [](const QString &text) { say(text); });

    const int total = int(list.size());
    int done = 0;
    int failed = 0;
    QList<int> reported(total, -1);
    const auto tag = [&](int index) {
        return QStringLiteral("[%1/%2] %3").arg(index + 1).arg(total).arg(shownVideos.at(index));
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
    stop = [&] {
        batch.abort();
        if (publisher)
            publisher->stop();
    };

    batch.start(list);
    if (batch.isRunning() || (publisher && !publisher->isIdle()))
        app.exec();
    say(QStringLiteral("%1 of %2 videos done, %3 failed").arg(done).arg(total).arg(failed));
    if (stopped)
        return interrupted;
    return failed > 0 ? someFailed : allDone;
}
