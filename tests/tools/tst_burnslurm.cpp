// orvantis-burn --slurm on a real one-node Slurm cluster (slurmctld, slurmd and a munged of
// its own) on 127.0.0.1: the job array, its exit status and hostile video names.

#include "core/appfolders.h"
#include "library/xmlparser.h"
#include "testutils.h"
#include "watermark/watermarkproject.h"
#include "watermarkfixture.h"

#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Every program the test cluster needs. main checks each path before anything else and skips the
// whole test with status 77 when one of them is not executable, so a computer without Slurm skips
// the test rather than failing it.
const QStringList daemons{QStringLiteral("/usr/sbin/munged"),  QStringLiteral("/usr/sbin/slurmctld"),
                          QStringLiteral("/usr/sbin/slurmd"),  QStringLiteral("/usr/bin/sbatch"),
                          QStringLiteral("/usr/bin/scontrol"), QStringLiteral("/usr/bin/sinfo")};

// Asks the system for a free port by listening on the loopback address without naming a port, then
// reads back the port it was given. Returns 0 when listening fails.
quint16 freePort()
{
    // The server closes when the function returns. The port is therefore only free, not held, by
    // the time slurmctld or slurmd binds it.
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0;
}

// A cluster of this one computer, in a folder of its own; its daemons go with it.
class SlurmCluster
{
public:
    // Starts the daemons in order: munged, then slurmctld and slurmd on a configuration written
    // into the folder, then polls until the node is idle. A step that fails sets problem and
    // returns at once; the pid files listed so far let the destructor stop whatever did start.
    SlurmCluster()
    {
        // Others need read and traverse rights on the temporary folder, otherwise the munge user
        // cannot reach its socket folder inside it.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther);
        // munged runs as its own user and insists on a socket folder only it may write.
        const QString munge = path(QStringLiteral("munge"));
        QDir().mkpath(munge);
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("munge:munge"), munge});
        QFile::setPermissions(munge, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ExeGroup | QFile::ExeOther);
        // execute waits for runuser to finish and gives back its exit status. A non-zero status is
        // taken as munged not having started, and its own log is quoted as the reason.
        if (QProcess::execute(QStringLiteral("runuser"),
                              {QStringLiteral("-u"), QStringLiteral("munge"), QStringLiteral("--"),
                               QStringLiteral("/usr/sbin/munged"),
                               QStringLiteral("--socket=") + munge + "/socket",
                               QStringLiteral("--pid-file=") + munge + "/pid",
                               QStringLiteral("--log-file=") + munge + "/log",
                               QStringLiteral("--seed-file=") + munge + "/seed",
                               QStringLiteral("--key-file=/etc/munge/munge.key")}) != 0) {
            problem =
                QStringLiteral("munged did not start: ") + QString::fromLocal8Bit(readAll(munge + "/log"));
            return;
        }
        // Recorded only once munged has started, so the destructor reads this pid file only in
        // that case.
        pidFiles << munge + "/pid";

        // The buffer is zero-filled and one byte is held back, so the name stays terminated even
        // when gethostname truncates it.
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        // Only the first label of the host name is kept: "node1.lab.local" becomes "node1". This
        // is the name written as SlurmctldHost, NodeName and the partition's node.
        const QString host = QString::fromLocal8Bit(name).section(QLatin1Char('.'), 0, 0);
        QDir().mkpath(path(QStringLiteral("state")));
        QDir().mkpath(path(QStringLiteral("spool")));
        // Each .arg fills the lowest-numbered marker left, and every occurrence of it. The calls
        // must therefore stay in this order: %1 host, %2 and %3 two separately asked-for ports, %4
        // the folder (used many times), %5 the CPU count.
        const QString conf =
            QStringLiteral("ClusterName=orvantis\n"
                           "SlurmctldHost=%1(127.0.0.1)\n"
                           "SlurmctldPort=%2\n"
                           "SlurmdPort=%3\n"
                           "SlurmUser=root\n"
                           "SlurmdUser=root\n"
                           "AuthType=auth/munge\n"
                           "AuthInfo=socket=%4/munge/socket\n"
                           "CredType=cred/munge\n"
                           "StateSaveLocation=%4/state\n"
                           "SlurmdSpoolDir=%4/spool\n"
                           "SlurmctldPidFile=%4/slurmctld.pid\n"
                           "SlurmdPidFile=%4/slurmd.pid\n"
                           "SlurmctldLogFile=%4/slurmctld.log\n"
                           "SlurmdLogFile=%4/slurmd.log\n"
                           "ProctrackType=proctrack/linuxproc\n"
                           "TaskPlugin=task/none\n"
                           "JobAcctGatherType=jobacct_gather/none\n"
                           "SelectType=select/cons_tres\n"
                           "SelectTypeParameters=CR_Core\n"
                           "MpiDefault=none\n"
                           "ReturnToService=2\n"
                           "NodeName=%1 NodeAddr=127.0.0.1 CPUs=%5 State=UNKNOWN\n"
                           "PartitionName=burn Nodes=%1 Default=YES MaxTime=INFINITE State=UP\n")
                .arg(host)
                .arg(freePort())
                .arg(freePort())
                .arg(folder.path())
                .arg(QThread::idealThreadCount());
        // The file that environment() hands to every Slurm client through SLURM_CONF.
        configuration = path(QStringLiteral("slurm.conf"));
        writeFile(configuration, conf.toUtf8());
        // Both pid files are listed before either daemon starts, so the destructor tries each one.
        // A file that was never written reads as pid 0 and is skipped.
        pidFiles << path(QStringLiteral("slurmctld.pid")) << path(QStringLiteral("slurmd.pid"));
        // -c starts the controller without state saved before. An exit status other than 0 from
        // either daemon counts as a failed start.
        if (QProcess::execute(QStringLiteral("slurmctld"),
                              {QStringLiteral("-f"), configuration, QStringLiteral("-c")}) != 0 ||
            QProcess::execute(QStringLiteral("slurmd"), {QStringLiteral("-f"), configuration}) != 0) {
            problem = QStringLiteral("the Slurm daemons did not start");
            return;
        }
        // Polls for up to 30 s, sleeping 100 ms between tries. -h drops the header and the cluster
        // has one node, so the only output expected is its state, "idle".
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QProcess sinfo;
            sinfo.setProcessEnvironment(environment());
            sinfo.start(QStringLiteral("sinfo"),
                        {QStringLiteral("-h"), QStringLiteral("-o"), QStringLiteral("%T")});
            if (sinfo.waitForFinished(10000) && sinfo.readAllStandardOutput().trimmed() == "idle")
                return;
            QThread::msleep(100);
        }
        // Only the last 2000 characters of the controller's log go into the message.
        problem = QStringLiteral("the node never became idle: ") +
                  QString::fromLocal8Bit(readAll(path(QStringLiteral("slurmctld.log"))).right(2000));
    }

    // Sends SIGTERM to munged, slurmctld and slurmd in the order their pid files were listed. It
    // waits up to 100 × 50 ms = 5 s for each to be gone before going on to the next.
    ~SlurmCluster()
    {
        for (const QString &pidFile : std::as_const(pidFiles)) {
            // A missing or empty pid file reads as 0, which the check below skips.
            const pid_t pid = readAll(pidFile).trimmed().toInt();
            if (pid <= 0)
                continue;
            ::kill(pid, SIGTERM);
            for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
                QThread::msleep(50);
        }
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    // The system environment plus SLURM_CONF. sinfo, scontrol and the burn tool, which submits the
    // job, all reach this cluster rather than any other.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SLURM_CONF"), configuration);
        return environment;
    }

    // Empty when the cluster came up; otherwise the reason it did not, shown by initTestCase.
    QString problem;

private:
    QTemporaryDir folder;
    QString configuration;
    QStringList pidFiles;
};

} // namespace

class TestBurnSlurm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void jobArray();

private:
    std::unique_ptr<TestHome> home;
    // Members are destroyed in reverse order, so the cluster's daemons stop before the test HOME
    // is removed and restored.
    std::unique_ptr<SlurmCluster> cluster;
};

// The test HOME comes first, so the data folders and the document are made inside it. The cluster
// is started once for the whole test.
void TestBurnSlurm::initTestCase()
{
    home = std::make_unique<TestHome>();
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    cluster = std::make_unique<SlurmCluster>();
    QVERIFY2(cluster->problem.isEmpty(), qPrintable(cluster->problem));
}

// Burns six videos as a Slurm job array, two at a time. Then it checks the tool's report and exit
// status, the files written, that no name was run as a command, and Slurm's own record of each
// task.
void TestBurnSlurm::jobArray()
{
    watermarkLabel preview;
    preview.setVideoSize(320, 240);
    QVERIFY(applyTextWatermark(preview, QStringLiteral("#C Orvantis"), 9, 16, Qt::yellow, 15, 8));
    WatermarkProject design{QSize(320, 240), {}};
    for (const CWatermark *watermark : preview.appliedWatermarks())
        design.watermarks << designOf(watermark);
    // The project's name has a space in it, so the tool must pass it on as one word.
    const QString project = home->path() + QStringLiteral("/my design.wlt");
    QVERIFY(saveProject(project, design).ok);

    // Six videos, named as hostile as a file name may be; the last cannot be read.
    const QString clips = home->path() + QStringLiteral("/clips $(touch pwned)");
    // Two spaces in a row, a leading dash, a command substitution and every kind of quote: each
    // breaks differently when split or read by a shell.
    const QStringList names{QStringLiteral("plain.avi"),      QStringLiteral("two  words.avi"),
                            QStringLiteral("-dash.avi"),      QStringLiteral("$(touch pwned).avi"),
                            QStringLiteral("q\"u'o`te;.avi"), QStringLiteral("broken.avi")};
    // Only the first is a real 1 s clip. Names two to five are copies of it, and broken.avi is
    // 4096 bytes of 'x' that no decoder can read.
    QVERIFY(makeTestClip(clips + QStringLiteral("/") + names.first(), 1));
    for (const QString &name : names.mid(1, 4))
        QVERIFY(QFile::copy(clips + QStringLiteral("/") + names.first(), clips + QStringLiteral("/") + name));
    QVERIFY(writeFile(clips + QStringLiteral("/broken.avi"), QByteArray(4096, 'x')));

    QProcess tool;
    // The names are given relative to this folder. The folder's own name also holds a command
    // substitution.
    tool.setWorkingDirectory(clips);
    QProcessEnvironment environment = cluster->environment();
    tool.setProcessEnvironment(environment);
    const QString out = home->path() + QStringLiteral("/done 'n' \"out\"");
    // "--" ends the options, so "-dash.avi" reaches the tool as a video name and not an option.
    tool.start(QStringLiteral(ORVANTIS_BURN),
               QStringList{QStringLiteral("--slurm"), QStringLiteral("--project"), project,
                           QStringLiteral("--format"), QStringLiteral("mp4"), QStringLiteral("--out"), out,
                           QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("--")} +
                   names);
    QVERIFY(tool.waitForFinished(240000));
    const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
    // Exit status 1 means some videos failed and the rest were done.
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(said.contains(QStringLiteral("5 of 6 videos done, 1 failed")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("[6/6] broken.avi: failed")), qPrintable(said));

    // Five outputs, and nothing else left in the folder (the list is gone).
    QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
    // The default sort compares code units: '$' (0x24) < '-' (0x2D) < 'p' < 'q' < 't'. That gives
    // the order expected below.
    written.sort();
    QCOMPARE(written, (QStringList{QStringLiteral("$(touch pwned).mp4"), QStringLiteral("-dash.mp4"),
                                   QStringLiteral("plain.mp4"), QStringLiteral("q\"u'o`te;.mp4"),
                                   QStringLiteral("two  words.mp4")}));
    // Each output must decode to a 320×240 frame at 0.5 s.
    for (const QString &name : std::as_const(written))
        QCOMPARE(frameAt(out + QStringLiteral("/") + name, 0.5, home->path()).size(), QSize(320, 240));
    // No name ran as a command anywhere on the way.
    QVERIFY(!QFileInfo::exists(clips + QStringLiteral("/pwned")));
    QVERIFY(!QFileInfo::exists(home->path() + QStringLiteral("/pwned")));

    // Slurm's own account: five tasks completed, one failed.
    static const QRegularExpression submitted(QStringLiteral("Slurm job (\\d+)"));
    // The job number is read from the tool's report, e.g. "Slurm job 42" gives "42".
    const QString job = submitted.match(said).captured(1);
    QVERIFY2(!job.isEmpty(), qPrintable(said));
    QProcess scontrol;
    scontrol.setProcessEnvironment(environment);
    scontrol.start(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("job"), job});
    QVERIFY(scontrol.waitForFinished(30000));
    const QString states = QString::fromLocal8Bit(scontrol.readAllStandardOutput());
    // For an array job, scontrol lists every task with its own JobState, so the counts 5 and 1
    // cover all six videos.
    QCOMPARE(states.count(QStringLiteral("JobState=COMPLETED")), 5);
    QCOMPARE(states.count(QStringLiteral("JobState=FAILED")), 1);
}

int main(int argc, char *argv[])
{
    // Skipped only where Slurm cannot be had at all (scripts/setup --tests installs it; the
    // daemons need root to run as munge).
    for (const QString &program : daemons)
        if (!QFileInfo(program).isExecutable()) {
            std::fprintf(stderr, "skipped: %s is missing (scripts/setup --tests installs Slurm)\n",
                         qPrintable(program));
            return 77;
        }
    // Checked after the programs, so a computer without Slurm reports that first.
    if (::geteuid() != 0) {
        std::fprintf(stderr, "skipped: the test cluster's daemons need root\n");
        return 77;
    }
    // A QApplication is needed because jobArray builds a widget, the watermark label.
    QApplication app(argc, argv);
    TestBurnSlurm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_burnslurm.moc"
