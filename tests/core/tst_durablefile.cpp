#include "core/appfolders.h"
#include "core/durablefile.h"
#include "core/unfinishedfile.h"
#include "testutils.h"

#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds a file open and locked, as a writer in another process does while it writes.
class HeldLock
{
public:
    explicit HeldLock(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    bool held() const { return fd >= 0; }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    int fd;
};

QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestDurableFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        home = std::make_unique<TestHome>();
        QVERIFY(setUpDataFolders().ok);
        folder = home->path() + QStringLiteral("/files");
        QVERIFY(QDir().mkpath(folder));
    }
    void cleanup() { home.reset(); }

    void rewriteReplacesContentsAndKeepsMode();
    void rewriteThroughLinkKeepsTheLink();
    void failedRewriteNamesFileAndReason();
    void writableFolderCheck_data();
    void writableFolderCheck();
    void abandonedTemporariesGoLiveOnesStay();
    void unfinishedFileCommitAndDiscard_data();
    void unfinishedFileCommitAndDiscard();
    void startRemovesWhatDeadRunsLeft();

private:
    std::unique_ptr<TestHome> home;
    QString folder;
};

void TestDurableFile::rewriteReplacesContentsAndKeepsMode()
{
    const QString path = folder + QStringLiteral("/notes.txt");
    QVERIFY(writeFileDurably(path, "first").ok);
    QCOMPARE(readAll(path), QByteArray("first"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);

    QVERIFY(writeFileDurably(path, "second, longer").ok);
    QCOMPARE(readAll(path), QByteArray("second, longer"));
    QCOMPARE(modeOf(path), mode_t(0640));
    QVERIFY(writeFileDurably(path, QByteArray()).ok);
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(hiddenFiles(folder), QStringList{QStringLiteral("notes.txt")});
}

void TestDurableFile::rewriteThroughLinkKeepsTheLink()
{
    // A user who keeps the file elsewhere through a link keeps the link.
    const QString real = folder + QStringLiteral("/elsewhere/real.xml");
    QVERIFY(writeFile(real, "old"));
    const QString link = folder + QStringLiteral("/link.xml");
    QVERIFY(QFile::link(real, link));

    QVERIFY(writeFileDurably(link, "new").ok);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(real), QByteArray("new"));
}

void TestDurableFile::failedRewriteNamesFileAndReason()
{
    const QString missing = folder + QStringLiteral("/no such folder/file.xml");
    const Outcome outcome = writeFileDurably(missing, "text", QStringLiteral("library file"));
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.startsWith(
                 QStringLiteral("The library file \"%1\" could not be written: No such file or directory.")
                     .arg(missing)),
             qPrintable(outcome.message));
    QVERIFY(!outcome.message.contains(QStringLiteral("still holds")));

    // A folder where the file should be: the rename fails after everything was written.
    const QString blocked = folder + QStringLiteral("/taken");
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inside")));
    const Outcome renamed = writeFileDurably(blocked, "text");
    QVERIFY(!renamed.ok);
    QVERIFY2(renamed.message.contains(QStringLiteral("Is a directory")), qPrintable(renamed.message));
    QCOMPARE(hiddenFiles(folder), QStringList());
}

void TestDurableFile::writableFolderCheck_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("said");
    QTest::newRow("made with its parents") << "new/deeper"
                                           << ""
                                           << "done";
    QTest::newRow("a file in the way") << "afile/inside"
                                       << ""
                                       << "\"%1/afile\" is a file, so no folder can be made there.";
    // What a full disk would refuse: the small file that is written and synced to find out.
    QTest::newRow("a full disk") << "full"
                                 << "1000"
                                 << "Nothing can be written into the folder \"%1/full\": File too large.";
}

void TestDurableFile::writableFolderCheck()
{
    QFETCH(QString, place);
    QFETCH(QString, limit);
    QFETCH(QString, said);
    QVERIFY(writeFile(folder + QStringLiteral("/afile"), "x"));
    const QString path = folder + QStringLiteral("/") + place;
    QString outcome;
    if (limit.isEmpty()) {
        const Outcome ready = prepareWritableFolder(path);
        outcome = ready ? QStringLiteral("done") : ready.message;
    } else {
        QProcess helper;
        helper.start(QStringLiteral(ORVANTIS_TEST_HELPER), {QStringLiteral("folder"), path, limit});
        QVERIFY(helper.waitForFinished(30000));
        outcome = QString::fromLocal8Bit(helper.readAllStandardOutput()).trimmed();
    }
    QCOMPARE(outcome, said.contains(QLatin1String("%1")) ? said.arg(folder) : said);
    // The file that tried the folder never stays.
    if (QFileInfo(path).isDir())
        QCOMPARE(QDir(path).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestDurableFile::abandonedTemporariesGoLiveOnesStay()
{
    const QString dead = folder + QStringLiteral("/.Orvantis.xml.orvantis-abc123");
    const QString live = folder + QStringLiteral("/.Orvantis.xml.orvantis-XYZ789");
    const QString other = folder + QStringLiteral("/.Orvantis.xml.backup");
    for (const QString &path : {dead, live, other})
        QVERIFY(writeFile(path, "x"));
    HeldLock writer(live);
    QVERIFY(writer.held());

    removeAbandonedTemporaries(folder);
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(live));
    QVERIFY(QFileInfo::exists(other));

    writer.release();
    removeAbandonedTemporaries(folder);
    QVERIFY(!QFileInfo::exists(live));
    QVERIFY(QFileInfo::exists(other));
}

void TestDurableFile::unfinishedFileCommitAndDiscard_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("commit") << true << false;
    QTest::newRow("commit over an old file") << true << true;
    QTest::newRow("discard") << false << false;
    QTest::newRow("discard keeps the old file") << false << true;
}

void TestDurableFile::unfinishedFileCommitAndDiscard()
{
    QFETCH(bool, commit);
    QFETCH(bool, oldFile);
    const QString final = folder + QStringLiteral("/holiday.mp4");
    if (oldFile)
        QVERIFY(writeFile(final, "the user's earlier export"));

    UnfinishedFile file;
    QVERIFY(file.begin(final).ok);
    QVERIFY(file.isActive());
    const QFileInfo temporary(file.temporaryPath());
    QCOMPARE(temporary.absolutePath(), folder);
    QVERIFY(temporary.fileName().startsWith(QStringLiteral(".orvantis-part-")));
    QCOMPARE(temporary.suffix(), QStringLiteral("mp4"));
    QCOMPARE(file.finalPath(), final);
    QCOMPARE(hiddenFiles(unfinishedFolderPath()).size(), 1);
    QVERIFY(writeFile(file.temporaryPath(), "the new video"));

    if (commit) {
        QVERIFY(file.commit().ok);
        QCOMPARE(readAll(final), QByteArray("the new video"));
    } else {
        file.discard();
        QCOMPARE(QFileInfo::exists(final), oldFile);
        if (oldFile)
            QCOMPARE(readAll(final), QByteArray("the user's earlier export"));
    }
    QVERIFY(!file.isActive());
    QVERIFY(!QFileInfo::exists(temporary.absoluteFilePath()));
    QVERIFY(hiddenFiles(unfinishedFolderPath()).isEmpty());
}

void TestDurableFile::startRemovesWhatDeadRunsLeft()
{
    // A run of this studio, still going, and the records of two that died with theirs: one
    // left its file, one names a file that is not a temporary one (a damaged record).
    UnfinishedFile going;
    QVERIFY(going.begin(folder + QStringLiteral("/going.avi")).ok);
    QVERIFY(writeFile(going.temporaryPath(), "being written"));
    const QString leftover = folder + QStringLiteral("/.orvantis-part-0123456789ab.avi");
    QVERIFY(writeFile(leftover, "half a video"));
    QVERIFY(writeFile(unfinishedFolderPath() + QStringLiteral("/run-dead"), QFile::encodeName(leftover)));
    const QString usersFile = folder + QStringLiteral("/holiday.avi");
    QVERIFY(writeFile(usersFile, "the user's video"));
    QVERIFY(writeFile(unfinishedFolderPath() + QStringLiteral("/run-odd"), QFile::encodeName(usersFile)));
    // A rewrite of the library document cut short.
    const QString documentCopy = home->data() + QStringLiteral("/.Orvantis.xml.orvantis-a1b2c3");
    QVERIFY(writeFile(documentCopy, "<!DOCTYPE"));

    removeUnfinishedFiles();
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(!QFileInfo::exists(documentCopy));
    QCOMPARE(readAll(usersFile), QByteArray("the user's video"));
    QCOMPARE(readAll(going.temporaryPath()), QByteArray("being written"));
    QCOMPARE(hiddenFiles(unfinishedFolderPath()).size(), 1);

    QVERIFY(going.commit().ok);
    QCOMPARE(readAll(folder + QStringLiteral("/going.avi")), QByteArray("being written"));
}

QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durablefile.moc"
