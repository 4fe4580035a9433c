/*
 * Tests for rotating a video. They cover the naming of the rotated and backup files, the ffmpeg
 * argument list, the rotate window's run of the tool and its messages, the swap that puts the
 * rotated file in place while keeping one backup, and restore from that backup. initTestCase makes
 * one clip. init gives each test a fresh home with data folders and a copy of that clip in the
 * import folder "Untitled". Shell scripts installed as ffmpeg through StubTool decide what the
 * tool writes and how it exits. ModalWatcher collects the text of message boxes, and signal spies
 * on closed and UpdateScreen record what the window reports.
 */
#include "core/appfolders.h"
#include "core/platform.h"
#include "media/crotate.h"
#include "media/videorotation.h"
#include "testutils.h"
#include "watermark/calertsheetwidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// A stand-in ffmpeg that writes `content` to its last argument (the output) and goes on as
// `ending` says.
QByteArray stubScript(const QByteArray &content, const QByteArray &ending)
{
    // The empty for loop leaves the shell variable last holding the final argument, the output
    // path. content sits inside single quotes, so it must not contain a single quote.
    return "for last; do :; done\n"
           "printf '%s' '" +
           content + "' > \"$last\"\n" + ending;
}

// The files of `folder`, hidden ones included, with their bytes.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    // Hidden and system entries are listed too, so a leftover dot-file also changes the
    // comparison.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        contents.insert(name, readAll(folder + QStringLiteral("/") + name));
    return contents;
}

QSize frameSize(const QString &video)
{
    // With csv=p=0, ffprobe prints the first video stream as "width,height", for example
    // "320,240".
    const QStringList size =
        QString::fromLocal8Bit(
            runTool(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                     QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=width,height"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                     video}))
            .trimmed()
            .split(QLatin1Char(','));
    // Any output other than exactly two fields gives an invalid QSize, so a size check fails
    // instead of reading past the list.
    return size.size() == 2 ? QSize(size.at(0).toInt(), size.at(1).toInt()) : QSize();
}

} // namespace

class TestRotate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void argumentLists_data();
    void argumentLists();
    void choiceReachesFfmpeg_data();
    void choiceReachesFfmpeg();
    void twoRotationsKeepOneBackup();
    void restoreWithoutBackup();
    void closingRightAfterOpeningAsks_data();
    void closingRightAfterOpeningAsks();
    void failedRunLeavesTheVideo_data();
    void failedRunLeavesTheVideo();
    void missingSourceIsReported();
    void keepsEveryStream();
    void swapThatFailsPutsTheVideoBack_data();
    void swapThatFailsPutsTheVideoBack();

private:
    // Looks the widget up by object name anywhere under the window, and gives null when no such
    // name exists.
    template <typename T> T *child(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
    // Assigning the unique_ptr destroys any window from an earlier open before the new one is
    // shown.
    void open(const QString &video)
    {
        window = std::make_unique<CRotate>(video);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<TestHome> home;
    std::unique_ptr<CRotate> window;
    // Lives for the whole test case, so the clip made in initTestCase outlasts every test.
    QTemporaryDir clips;
    QString clip;
    // Import folder "Untitled" inside the current home, where each test's copy of the clip lives.
    QString folder;
    QString video;
};

void TestRotate::initTestCase()
{
    clip = clips.path() + QStringLiteral("/clip.avi");
    // The clip is made only once because encoding is slow, and each test works on its own copy.
    QVERIFY(makeTestClip(clip, 1));
}

void TestRotate::init()
{
    home = std::make_unique<TestHome>();
    // The data folders must exist in the new home before importFolderPath is read.
    QVERIFY(setUpDataFolders().ok);
    folder = importFolderPath() + QStringLiteral("/Untitled");
    video = folder + QStringLiteral("/clip.avi");
    QVERIFY(QDir().mkpath(folder));
    // QFile::copy does not overwrite, so this relies on the home being new for every test.
    QVERIFY(QFile::copy(clip, video));
}

void TestRotate::cleanup()
{
    // The window goes before the home it may still be reading from.
    window.reset();
    home.reset();
}

void TestRotate::argumentLists_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("transpose");
    QTest::addColumn<QString>("rotated");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QStringList>("arguments");

    // Maps the first video stream, plus any audio, subtitle and data streams, where "?" lets a
    // stream kind be absent. The non-video streams are copied unchanged, and only the video is
    // re-encoded.
    const QStringList streams{"-map", "0:V:0", "-map", "0:a?", "-map", "0:s?", "-map",
                              "0:d?", "-c:a",  "copy", "-c:s", "copy", "-c:d", "copy"};
    // An avi is encoded at quality -q:v 2, while the mp4 and mov use -crf 18. A left turn is
    // transpose=2 and a right turn is transpose=1. The rotated file and the backup take "demo_"
    // and "restore_" in front of the file name, in the same folder.
    QTest::newRow("left, an avi") << "/v/clip.avi" << TransposeLeft << "/v/demo_clip.avi"
                                  << "/v/restore_clip.avi"
                                  << QStringList{"-i", "/v/clip.avi", "-q:v",        "2", "-filter_threads",
                                                 "1",  "-vf",         "transpose=2", "-y"} +
                                         streams + QStringList{"/v/demo_clip.avi"};
    QTest::newRow("right, an mp4") << "/v/clip.mp4" << TransposeRight << "/v/demo_clip.mp4"
                                   << "/v/restore_clip.mp4"
                                   << QStringList{"-i", "/v/clip.mp4", "-crf",        "18", "-filter_threads",
                                                  "1",  "-vf",         "transpose=1", "-y"} +
                                          streams + QStringList{"/v/demo_clip.mp4"};
    // Each path stays one argument, whatever it holds.
    QTest::newRow("left, blanks and quotes")
        << "/v/My \"Videos\"/clip one.mov" << TransposeLeft << "/v/My \"Videos\"/demo_clip one.mov"
        << "/v/My \"Videos\"/restore_clip one.mov"
        << QStringList{"-i",
                       "/v/My \"Videos\"/clip one.mov",
                       "-crf",
                       "18",
                       "-filter_threads",
                       "1",
                       "-vf",
                       "transpose=2",
                       "-y"} +
               streams + QStringList{"/v/My \"Videos\"/demo_clip one.mov"};
}

void TestRotate::argumentLists()
{
    QFETCH(QString, source);
    QFETCH(int, transpose);
    QFETCH(QString, rotated);
    QFETCH(QString, backup);
    QFETCH(QStringList, arguments);

    QCOMPARE(rotatedPathFor(source), rotated);
    QCOMPARE(backupPathFor(source), backup);
    QCOMPARE(rotateArguments(source, transpose, rotated), arguments);
}

void TestRotate::choiceReachesFfmpeg_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("transpose");
    QTest::addColumn<int>("windows");
    // A windows value of 0 means no Windows version is set.
    QTest::newRow("left") << "leftrBtn" << TransposeLeft << 0;
    QTest::newRow("right") << "rightrBtn" << TransposeRight << 0;
    // There, paths under Application Data reach the tool in their roaming form.
    QTest::newRow("right, Windows Vista") << "rightrBtn" << TransposeRight << WindowsVista;
}

void TestRotate::choiceReachesFfmpeg()
{
    QFETCH(QString, button);
    QFETCH(int, transpose);
    QFETCH(int, windows);
    const QString record = home->path() + QStringLiteral("/arguments");
    // The script records each argument on its own line and then exits 1, so no rotation happens
    // and the window closes after reporting the failure.
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"),
                    "for a; do printf '%s\\n' \"$a\"; done > '" + record.toLocal8Bit() + "'\nexit 1\n");
    // The source sits under "Application Data" in the home, so a set Windows version changes the
    // form of the paths handed to the tool.
    const QString source = home->path() + QStringLiteral("/Application Data/Orvantis/clip.avi");
    QVERIFY(QDir().mkpath(QFileInfo(source).path()));
    QVERIFY(QFile::copy(video, source));
    setWindowsVersion(windows);
    // The guard resets the version even when a QVERIFY leaves the test early, so later tests are
    // not affected.
    const auto restore = qScopeGuard([] { setWindowsVersion(0); });

    open(source);
    child<QRadioButton>(qPrintable(button))->click();
    // The failing run shows a message box, and the watcher collects it.
    ModalWatcher watcher;
    QSignalSpy closed(window.get(), &CRotate::closed);
    child<QPushButton>("applyBtn")->click();
    QVERIFY(closed.wait(30000));
    // SkipEmptyParts drops the empty piece left after the final newline, so each remaining line is
    // exactly one argument.
    QCOMPARE(QString::fromLocal8Bit(readAll(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             rotateArguments(roamingForm(source), transpose, roamingForm(rotatedPathFor(source))));
    // Without a Windows version, roamingForm leaves the paths as they are, so the record must not
    // contain AppData/Roaming.
    QCOMPARE(readAll(record).contains("AppData/Roaming"), windows != 0);
}

void TestRotate::twoRotationsKeepOneBackup()
{
    const QByteArray original = readAll(video);
    // Grows by one version per turn, so the entry before the last one is always what the backup
    // should hold.
    QByteArrayList versions{original};
    const QString backup = backupPathFor(video);

    // A left turn and then a right turn bring the video back to 320x240, while the single backup
    // holds the left-turned 240x320 version.
    for (const char *turn : {"leftrBtn", "rightrBtn"}) {
        open(video);
        QSignalSpy changed(window.get(), &CRotate::UpdateScreen);
        QSignalSpy closed(window.get(), &CRotate::closed);
        child<QRadioButton>(turn)->click();
        child<QPushButton>("applyBtn")->click();
        // Right after Apply the run is still going: the window is busy, the progress bar shows and
        // Apply is disabled.
        QVERIFY(window->isBusy());
        QVERIFY(child<QProgressBar>("progressBar")->isVisible());
        QVERIFY(!child<QPushButton>("applyBtn")->isEnabled());
        QVERIFY(closed.wait(60000));
        // Each successful turn reports exactly once, naming the video's path.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), video);
        QVERIFY(!window->isVisible());
        versions << readAll(video);
        // The version before this turn is the one backup.
        QCOMPARE(readAll(backup), versions.at(versions.size() - 2));
        // No "demo_" file is left behind, and a second turn replaces the backup instead of adding
        // one.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("clip.avi"), QStringLiteral("restore_clip.avi")}));
    }
    QCOMPARE(frameSize(backup), QSize(240, 320));
    QCOMPARE(frameSize(video), QSize(320, 240));

    open(video);
    QVERIFY(child<QPushButton>("restoreBtn")->isEnabled());
    QSignalSpy changed(window.get(), &CRotate::UpdateScreen);
    // Restore finishes within the click, so the signal is counted without waiting.
    child<QPushButton>("restoreBtn")->click();
    QCOMPARE(changed.size(), 1);
    QVERIFY(!window->isVisible());
    // One step back, and no further.
    QCOMPARE(readAll(video), versions.at(1));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("clip.avi")});
    open(video);
    // With the backup used up by restore, the button is disabled again.
    QVERIFY(!child<QPushButton>("restoreBtn")->isEnabled());
}

void TestRotate::restoreWithoutBackup()
{
    open(video);
    QSignalSpy changed(window.get(), &CRotate::UpdateScreen);
    QPushButton *restore = child<QPushButton>("restoreBtn");
    QVERIFY(!restore->isEnabled());
    // The disabled button still carries a tooltip.
    QVERIFY(!restore->toolTip().isEmpty());
    restore->click();
    // Calling the slot directly, past the disabled button, must also do nothing: the window stays
    // open, no signal is sent and the files are unchanged.
    window->on_restoreBtn_clicked();
    QVERIFY(window->isVisible());
    QVERIFY(changed.isEmpty());
    QCOMPARE(readAll(video), readAll(clip));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("clip.avi")});
}

void TestRotate::closingRightAfterOpeningAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Cancel") << "btnCancel";
    QTest::newRow("Don't Apply") << "btnDontApply";
    QTest::newRow("Apply") << "btnApply";
}

void TestRotate::closingRightAfterOpeningAsks()
{
    QFETCH(QString, answer);
    open(video);
    window->move(120, 90);
    QSignalSpy changed(window.get(), &CRotate::UpdateScreen);
    QSignalSpy closed(window.get(), &CRotate::closed);

    // close() refuses at once, because the preselected turn counts as a change waiting to be
    // applied.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    CAlertSheetWidget *sheet = window->alertSheetWidget();
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Rotate"));
    // The alert sheet opens at the window's position.
    QCOMPARE(sheet->pos(), window->pos());
    QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("lblMessage"))
                ->text()
                .startsWith(QStringLiteral("Setting has changes")));
    // The sheet goes where the window goes.
    window->move(300, 200);
    // QTRY because the sheet follows the move only after events run.
    QTRY_COMPARE(sheet->pos(), window->pos());

    sheet->findChild<QPushButton *>(answer)->click();
    QVERIFY(!sheet->isVisible());
    // Cancel keeps the window, and the next close asks again.
    if (answer == QLatin1String("btnCancel")) {
        QVERIFY(window->isVisible());
        QVERIFY(closed.isEmpty());
        QVERIFY(!window->close());
        QVERIFY(sheet->isVisible());
    } else if (answer == QLatin1String("btnDontApply")) {
        QVERIFY(!window->isVisible());
        QCOMPARE(closed.size(), 1);
        QVERIFY(changed.isEmpty());
        // Don't Apply closes the window and leaves the file byte for byte as copied.
        QCOMPARE(readAll(video), readAll(clip));
    } else {
        // Apply runs the rotation the buttons chose; the window closes when it is done.
        QVERIFY(window->isBusy());
        QVERIFY(closed.wait(60000));
        QCOMPARE(changed.size(), 1);
        // The default choice is the left turn, so 320x240 becomes 240x320.
        QCOMPARE(frameSize(video), QSize(240, 320));
    }
}

void TestRotate::failedRunLeavesTheVideo_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QByteArray>("stub");
    QTest::addColumn<QString>("told");

    // The script writes a partial rotated file and then fails. The message must end with the
    // tool's last output line.
    QTest::newRow("ffmpeg fails") << "run" << stubScript("partial", "echo 'Conversion failed!'\nexit 1\n")
                                  << "ffmpeg stopped with exit code 1.";
    // An exit code of 0 is not enough: output that is not a playable video is still a failure.
    QTest::newRow("ffmpeg writes no video")
        << "run" << stubScript("not a video", "exit 0\n") << "ffmpeg wrote no video that can be played.";
    // No script is installed here, and the source is overwritten with bytes that are not a video.
    // The explicit length keeps the embedded zero bytes.
    QTest::newRow("an unreadable source")
        << "unreadable" << QByteArray() << "ffmpeg stopped with exit code 1.";
    // exec replaces the shell with sleep after the partial file is written, so the process id the
    // window holds is the one killed.
    QTest::newRow("ffmpeg killed during the run")
        << "kill" << stubScript("partial", "exec sleep 30\n") << "ffmpeg ended before it was done.";
    // PATH points to the home, and no script is installed.
    QTest::newRow("ffmpeg missing") << "missing" << QByteArray() << "could not be run";
    // The window is destroyed during the run, so no message is expected and told stays empty.
    QTest::newRow("the studio closes during the run")
        << "close" << stubScript("partial", "exec sleep 30\n") << "";
}

void TestRotate::failedRunLeavesTheVideo()
{
    QFETCH(QString, situation);
    QFETCH(QByteArray, stub);
    QFETCH(QString, told);

    std::unique_ptr<StubTool> ffmpeg;
    if (!stub.isEmpty())
        ffmpeg = std::make_unique<StubTool>(toolFolderPath(), QStringLiteral("ffmpeg"), stub);
    const QByteArray path = qgetenv("PATH");
    // Restores PATH however the test ends, even after the "missing" row changes it.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    if (situation == QLatin1String("missing"))
        qputenv("PATH", home->path().toLocal8Bit());
    if (situation == QLatin1String("unreadable"))
        QVERIFY(writeFile(video, QByteArray("\x00\x01 not a video at all \xff", 24).repeated(100)));
    const QString backup = backupPathFor(video);
    // An older backup with known bytes, which must survive the failed run untouched.
    QVERIFY(writeFile(backup, "the version before the last rotation"));
    const QMap<QString, QByteArray> before = folderContents(folder);

    open(video);
    QSignalSpy changed(window.get(), &CRotate::UpdateScreen);
    QSignalSpy closed(window.get(), &CRotate::closed);
    ModalWatcher watcher;
    child<QPushButton>("applyBtn")->click();
    if (situation == QLatin1String("kill") || situation == QLatin1String("close")) {
        // Waiting for the partial rotated file ensures the tool is mid-run before it is killed or
        // the window is dropped.
        QTRY_VERIFY(QFileInfo::exists(rotatedPathFor(video)));
        const qint64 pid = window->toolProcessId();
        QVERIFY(pid > 0);
        if (situation == QLatin1String("kill")) {
            ::kill(pid_t(pid), SIGKILL);
        } else {
            window.reset();
            // Destroying the window must end the tool's process as well.
            QVERIFY(processEnded(pid));
        }
    }
    if (window) {
        // A fast failure may already have emitted closed, and wait() only sees new emissions, so
        // it is skipped then.
        if (closed.isEmpty())
            QVERIFY(closed.wait(60000));
        QVERIFY(!window->isVisible());
        QVERIFY(!window->isBusy());
        // Exactly one message is shown, with a fixed opening and the reason from the row.
        QCOMPARE(watcher.texts.size(), 1);
        QVERIFY2(watcher.texts.first().startsWith(QStringLiteral("The video could not be rotated: ")),
                 qPrintable(watcher.texts.first()));
        QVERIFY2(watcher.texts.first().contains(told), qPrintable(watcher.texts.first()));
        if (situation == QLatin1String("run") && stub.contains("Conversion"))
            QVERIFY(watcher.texts.first().endsWith(QStringLiteral("Conversion failed!")));
    }
    QVERIFY(changed.isEmpty());
    // The video, its older backup and nothing else, byte for byte.
    QCOMPARE(folderContents(folder), before);
}

void TestRotate::missingSourceIsReported()
{
    // The script only leaves a marker file, so the marker's absence proves the tool never ran.
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"), "touch \"$HOME/ffmpeg-ran\"\n");
    open(video);
    // The video disappears after the window opened, so the check at Apply time is what catches it.
    QVERIFY(QFile::remove(video));
    QSignalSpy closed(window.get(), &CRotate::closed);
    ModalWatcher watcher;
    child<QPushButton>("applyBtn")->click();
    // The message is shown within the click and quotes the full path.
    QCOMPARE(watcher.texts,
             QStringList{
                 QStringLiteral("The video \"%1\" could not be found, so it was not rotated.").arg(video)});
    QVERIFY(!child<QProgressBar>("progressBar")->isVisible());
    QVERIFY(window->isVisible());
    QVERIFY(!QFileInfo::exists(home->path() + QStringLiteral("/ffmpeg-ran")));
    // Nothing waits to be applied any more: the window closes without asking.
    QVERIFY(window->close());
    QCOMPARE(closed.size(), 1);
    // Closing raised no alert sheet.
    QVERIFY(!window->alertSheetWidget());
}

void TestRotate::keepsEveryStream()
{
    // A phone's video: two sound tracks and a subtitle track, all still there once turned.
    const QString phone = home->path() + QStringLiteral("/phone.mp4");
    QVERIFY(makeRichClip(phone, 2));
    // Drives VideoRotation directly, without a window.
    VideoRotation rotation;
    QSignalSpy finished(&rotation, &VideoRotation::finished);
    QVERIFY(rotation.start(phone, TransposeRight).ok);
    QVERIFY(finished.wait(60000));
    // The first argument of finished is success, and the last argument is shown when it fails.
    QVERIFY2(finished.first().first().toBool(), qPrintable(finished.first().last().toString()));
    const QJsonObject turned = probeVideo(phone);
    QCOMPARE(streamCount(turned, QStringLiteral("video")), 1);
    QCOMPARE(streamCount(turned, QStringLiteral("audio")), 2);
    QCOMPARE(streamCount(turned, QStringLiteral("subtitle")), 1);
    // The right turn also swaps the frame to 240x320.
    QCOMPARE(frameSize(phone), QSize(240, 320));
}

void TestRotate::swapThatFailsPutsTheVideoBack_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("told");
    QTest::newRow("the rotated file is gone") << "no rotated file"
                                              << "could not be written: No such file or directory";
    QTest::newRow("a folder has the backup's name") << "folder backup"
                                                    << "could not be written: Is a directory";
    QTest::newRow("the video is gone") << "no source"
                                       << "could not be replaced: No such file or directory";
}

void TestRotate::swapThatFailsPutsTheVideoBack()
{
    QFETCH(QString, situation);
    QFETCH(QString, told);
    const QString rotated = rotatedPathFor(video);
    const QString backup = backupPathFor(video);
    QVERIFY(writeFile(rotated, "the turned video"));
    if (situation == QLatin1String("no rotated file"))
        QVERIFY(QFile::remove(rotated));
    if (situation == QLatin1String("folder backup"))
        QVERIFY(QDir().mkpath(backup + QStringLiteral("/inside")));
    else
        QVERIFY(writeFile(backup, "the older backup"));
    if (situation == QLatin1String("no source"))
        QVERIFY(QFile::remove(video));
    // The expected result is the folder as it is now, minus the rotated file: after a failed swap
    // every other file, including the older backup, stays as it was.
    QMap<QString, QByteArray> expected = folderContents(folder);
    expected.remove(QStringLiteral("demo_clip.avi"));

    // Called directly, with no window or tool run.
    const Outcome outcome = swapInRotated(video, rotated, backup);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.contains(told), qPrintable(outcome.message));
    QVERIFY2(outcome.message.contains(QStringLiteral("left as it was")), qPrintable(outcome.message));
    QCOMPARE(folderContents(folder), expected);
    if (situation == QLatin1String("folder backup"))
        QVERIFY(QFileInfo(backup + QStringLiteral("/inside")).isDir());
}

QTEST_MAIN(TestRotate)
#include "tst_rotate.moc"
