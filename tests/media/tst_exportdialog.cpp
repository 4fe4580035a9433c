/*
 * Tests the export dialog CExportImages from button press to files on disk. init gives each test a
 * fresh TestHome, data folders, album document and a 320x240 watermarkLabel preview. Each test
 * then sets the dialog up through prepare, presses Export and checks the messages, the
 * exportFinished signal and the files left behind. Most tests put a shell script named ffmpeg in
 * the tool folder that records what it was given and writes a small output file. The others run
 * real ffmpeg and ffprobe on generated clips or a helper process. Watermarks are committed on the
 * preview and its applied list is handed to the dialog; cleanup tears down dialog, preview and
 * home in that order.
 */
#include "library/xmlparser.h"
#include "media/burncommand.h"
#include "media/cexportimages.h"
#include "core/appfolders.h"
#include "core/platform.h"
#include "core/unfinishedfile.h"
#include "testutils.h"
#include "watermark/cimagewatermark.h"
#include "watermark/ctextwatermark.h"
#include "watermark/watermarklabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

// A stand-in ffmpeg that writes its last argument (the output) and, as asked, records its
// arguments and working directory, fails, or keeps running.
QByteArray stubScript(const QString &record, const QByteArray &ending = "exit 0\n")
{
    // The first loop leaves $last holding the last argument. The script writes its working
    // directory to record.cwd and each argument on its own line to record, then puts "partial"
    // into the output and runs ending. For example, "ffmpeg -i a.avi out.avi" leaves the three
    // lines -i, a.avi and out.avi in record, and "partial\n" in out.avi.
    return "for last; do :; done\n"
           "pwd > '" + record.toLocal8Bit() + ".cwd'\n"
           "for a; do printf '%s\\n' \"$a\"; done > '" + record.toLocal8Bit() + "'\n"
           "echo partial > \"$last\"\n" + ending;
}

// One stream entry from ffprobe's JSON. width and height stay 0 for streams without them, such as
// audio, because toInt on a missing key gives 0.
struct ProbedStream
{
    QString type;
    int width = 0;
    int height = 0;
};

double probeDuration(const QString &video, QList<ProbedStream> *streams = nullptr)
{
    const QByteArray json = runTool(QStringLiteral("ffprobe"),
                                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                     QStringLiteral("format=duration:stream=codec_type,width,height"),
                                     QStringLiteral("-of"), QStringLiteral("json"), video});
    // Output that is not valid JSON gives an empty object, so no streams are appended and the
    // result is 0.
    const QJsonObject top = QJsonDocument::fromJson(json).object();
    if (streams) {
        for (const QJsonValue &value : top.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            streams->append({stream.value(QStringLiteral("codec_type")).toString(),
                             stream.value(QStringLiteral("width")).toInt(), stream.value(QStringLiteral("height")).toInt()});
        }
    }
    return top.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
}

} // namespace

// Qt Test fixture: each private slot is a test, init and cleanup run around every test and every
// data row, and each _data slot supplies the rows of the test of the same name.
class TestExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void validationStops_data();
    void validationStops();
    void subfolderNumberingOnlyInDefaultFolder();
    void outputNames_data();
    void outputNames();
    void argumentsReachFfmpeg();
    void exportWaitsForOverlayFiles();
    void overlayThatFailedStopsTheExport();
    void overwriteAnsweredNo();
    void cancelDeletesPartialOutput_data();
    void cancelDeletesPartialOutput();
    void failingRunIsReported();
    void progressFollowsFfmpegsTime();
    void toolThatCannotStart();
    void burnsWatermarksEndToEnd();
    void sameAsSourceKeepsEveryStream();
    void exportDiesWithTheStudio();
    void everyOutputFormat_data();
    void everyOutputFormat();

private:
    // Finds a dialog widget by its object name.
    template<typename T> T *child(const char *name) { return dialog->findChild<T *>(QLatin1String(name)); }
    // Resets the dialog for one export: size, enabled controls, one source and the watermarks, in
    // that order. The size is whole kilobytes, so the 5-byte "video" files most tests use give 0.
    void prepare(const QString &source, const QList<CWatermark *> &watermarks = {})
    {
        dialog->setVideoSizeKb(int(QFileInfo(source).size() / 1024));
        dialog->setControlsEnabled(true);
        dialog->setSourceList({source});
        dialog->setWatermarkList(watermarks);
        dialog->show();
    }
    // The spy exists before the click, so an exportFinished emitted during the click itself is
    // caught and the wait is skipped. Returns the signal's bool, or false when nothing came within
    // timeoutMs (90 s by default).
    bool exportAndWait(int timeoutMs = 90000)
    {
        QSignalSpy ended(dialog.get(), &CExportImages::exportFinished);
        child<QPushButton>("btnExport")->click();
        if (ended.isEmpty() && !ended.wait(timeoutMs))
            return false;
        return ended.first().first().toBool();
    }
    // Builds a bold, white, 14-point text watermark on the preview and commits it. Returns the new
    // watermark, or nullptr when the commit fails. Going by the later checks, placement 1 is the
    // top left and 9 the bottom right.
    CTextWatermark *applyText(const QString &text, int placement)
    {
        preview->setImageMode(false);
        preview->createTextWatermark();
        preview->setText(text);
        preview->setFontFamily(QStringLiteral("Liberation Sans"));
        preview->setTextSize(14);
        preview->setBold(true);
        preview->setTextColor(Qt::white);
        preview->setPlacement(placement);
        return preview->commitCurrent().ok ? preview->newText() : nullptr;
    }
    // Same as applyText for a picture file: image mode, the pending picture, the placement, then
    // the commit.
    CImageWatermark *applyImage(const QString &picture, int placement)
    {
        preview->setImageMode(true);
        preview->createImageWatermark();
        preview->setPendingImage(picture);
        preview->setPlacement(placement);
        return preview->commitCurrent().ok ? preview->newImage() : nullptr;
    }

    // Root of the folders each test writes to; it is reset last, after the objects that write into
    // it.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<watermarkLabel> preview;
    std::unique_ptr<CExportImages> dialog;
    // File the ffmpeg script writes its arguments to; the .cwd and .seen files sit beside it under
    // the same name.
    QString record;
    // A folder made immutable, set free again after the test.
    QString lockedFolder;
};

void TestExportDialog::init()
{
    home = std::make_unique<TestHome>();
    // Each step must succeed, or the test stops here before any dialog exists.
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    preview = std::make_unique<watermarkLabel>();
    preview->setVideoSize(320, 240);
    // Clears the saved quality so that every test starts from the default, which
    // sameAsSourceKeepsEveryStream checks.
    QSettings().remove(QStringLiteral("Export/Quality"));
    // Made after the setting is cleared; as that test's last lines show, a new dialog picks up the
    // quality that was saved last.
    dialog = std::make_unique<CExportImages>();
    record = home->path() + QStringLiteral("/ffmpeg-arguments");
    // The stand-in ffmpeg of most tests answers for one run, while "Same as source" first reads
    // the source in a run of its own: those tests burn at the fixed quality.
    if (qstrcmp(QTest::currentTestFunction(), "sameAsSourceKeepsEveryStream") != 0)
        child<QComboBox>("cmbQuality")->setCurrentIndex(1);
}

// Clears the immutable flag first, since an immutable folder could not be removed along with the
// home. std::exchange empties lockedFolder so the next test does not repeat it.
void TestExportDialog::cleanup()
{
    if (!lockedFolder.isEmpty())
        runTool(QStringLiteral("chattr"), {QStringLiteral("-i"), std::exchange(lockedFolder, QString())});
    // The dialog goes before the preview because it was given raw watermark pointers taken from
    // the preview.
    dialog.reset();
    preview.reset();
    home.reset();
}

// Each row names a setup and the start of the one message expected; %1 stands for the home path.
void TestExportDialog::validationStops_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");

    QTest::newRow("blank subfolder") << "blank" << "Put in sub folder should not be blank if it is selected";
    QTest::newRow("specific folder not chosen") << "unchosen" << "Please choose the folder to export to with \"Choose...\".";
    // The chosen folder lies under a regular file, so no folder can be made on that path.
    QTest::newRow("folder cannot be made")
        << "blocked"
        << "The video cannot be exported there. \"%1/afile\" is a file, so no folder "
           "can be made there.";
    // Root ignores permissions: an immutable folder refuses it all the same.
    QTest::newRow("folder that takes no files")
        << "read-only"
        << (::geteuid() == 0
                ? "The video cannot be exported there. The folder \"%1/locked/Untitled\" could not be made: "
                  "Operation not permitted."
                : "The video cannot be exported there. The folder \"%1/locked/Untitled\" could not be made: "
                  "Permission denied.");
}

void TestExportDialog::validationStops()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);

    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"), stubScript(record));
    const QString source = home->path() + QStringLiteral("/clip.avi");
    QVERIFY(writeFile(source, "video"));
    prepare(source);

    if (situation == QLatin1String("blank")) {
        // With nothing typed, the subfolder name falls back to the placeholder, so clearing it
        // leaves a blank name.
        child<QLineEdit>("txtPutinSubFolder")->setPlaceholderText(QString());
    } else {
        // Entry 5 is the folder the user picks; until one is picked the label shows "Choose
        // folder...". Entry 4 is the Desktop, as subfolderNumberingOnlyInDefaultFolder shows.
        child<QComboBox>("cmbExportTo")->setCurrentIndex(5);
        QCOMPARE(child<QLabel>("lblOutputFolderPath")->text(), QStringLiteral("Choose folder..."));
        if (situation == QLatin1String("blocked")) {
            QVERIFY(writeFile(home->path() + QStringLiteral("/afile"), "x"));
            // The chooser lambda takes the place of the folder dialog when btnChoose is clicked.
            dialog->setFolderChooser([this] { return home->path() + QStringLiteral("/afile/inside"); });
            child<QPushButton>("btnChoose")->click();
        } else if (situation == QLatin1String("read-only")) {
            const QString locked = home->path() + QStringLiteral("/locked");
            QVERIFY(QDir().mkpath(locked));
            if (::geteuid() == 0) {
                // A null result is taken to mean chattr failed, and the row is skipped. Otherwise
                // the folder is recorded so that cleanup lifts the flag.
                if (!runTool(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}).isNull())
                    lockedFolder = locked;
                else
                    QSKIP("chattr +i does not work on this file system");
            } else {
                // Read and enter but no write, so making Untitled inside it fails for a normal
                // user.
                QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
            }
            dialog->setFolderChooser([locked] { return locked; });
            child<QPushButton>("btnChoose")->click();
        }
    }

    // Created before the click so that the modal box is caught and closed instead of blocking the
    // test.
    ModalWatcher watcher;
    QSignalSpy ended(dialog.get(), &CExportImages::exportFinished);
    child<QPushButton>("btnExport")->click();
    QCOMPARE(watcher.texts.size(), 1);
    // Only rows with %1 are filled in, so arg is never called on a message that has no
    // placeholder.
    const QString expected = message.contains(QLatin1String("%1")) ? message.arg(home->path()) : message;
    // startsWith, because the shown text may carry more after the expected sentence.
    QVERIFY2(watcher.texts.first().startsWith(expected), qPrintable(watcher.texts.first()));
    QCOMPARE(watcher.titles.first(), QStringLiteral("Orvantis"));
    // Back to ready: nothing ran (ffmpeg was never started), everything can be changed and tried again.
    QVERIFY(ended.isEmpty());
    // No record file means the ffmpeg script never ran.
    QVERIFY(!QFileInfo::exists(record));
    QVERIFY(child<QPushButton>("btnExport")->isEnabled());
    QVERIFY(child<QProgressBar>("progressBar")->isHidden());
}

void TestExportDialog::subfolderNumberingOnlyInDefaultFolder()
{
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"), stubScript(record));
    const QString source = home->path() + QStringLiteral("/clip.avi");
    QVERIFY(writeFile(source, "video"));
    // With Untitled, Trip and Party already present in the export folder, the export is expected
    // in "Untitled- 4".
    for (const char *name : {"Untitled", "Trip", "Party"})
        QVERIFY(QDir(exportFolderPath()).mkdir(QLatin1String(name)));
    QVERIFY(QDir().mkpath(home->path() + QStringLiteral("/Desktop/Untitled")));

    prepare(source);
    // Without the album step the export is only the ffmpeg run.
    child<QCheckBox>("chkAlbum")->setChecked(false);
    QVERIFY(exportAndWait());
    QVERIFY(QFileInfo::exists(exportFolderPath() + QStringLiteral("/Untitled- 4/clip.avi")));

    // The same dialog is prepared again for a second export, now to the Desktop.
    prepare(source);
    child<QComboBox>("cmbExportTo")->setCurrentIndex(4);
    QCOMPARE(child<QLabel>("lblOutputFolderPath")->text(), home->path() + QStringLiteral("/Desktop"));
    QVERIFY(exportAndWait());
    QVERIFY(QFileInfo::exists(home->path() + QStringLiteral("/Desktop/Untitled/clip.avi")));
    // Outside the default export folder an existing Untitled is reused and no numbered folder is
    // made.
    QVERIFY(!QFileInfo::exists(home->path() + QStringLiteral("/Desktop/Untitled- 2")));
}

void TestExportDialog::outputNames_data()
{
    // format is the cmbOutputFormat index: 0 keeps the source's extension, 1 is avi, 2 mpg and 5
    // mp4, as in everyOutputFormat_data.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // A typed extension gives way to the chosen format. With 0 the source's .mov wins, and
    // "../../escape.avi" loses its folder parts as well as its extension.
    QTest::newRow("keep original, typed name") << 0 << "holiday.avi" << "holiday.mov";
    QTest::newRow("keep original, nothing typed") << 0 << "" << "clip.mov";
    QTest::newRow("mp4") << 5 << "" << "clip.mp4";
    QTest::newRow("typed without extension") << 1 << "holiday" << "holiday.avi";
    QTest::newRow("typed with a folder") << 2 << "../../escape.avi" << "escape.mpg";
}

void TestExportDialog::outputNames()
{
    QFETCH(int, format);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"), stubScript(record));
    // The dot in the folder name checks that the extension comes from the file name alone.
    const QString source = home->path() + QStringLiteral("/in.folder/clip.mov");
    QVERIFY(writeFile(source, "video"));
    prepare(source);
    QCOMPARE(child<QLineEdit>("sourceFileNameLEdit")->text(), QStringLiteral("clip.mov"));
    child<QCheckBox>("chkAlbum")->setChecked(false);
    child<QComboBox>("cmbOutputFormat")->setCurrentIndex(format);
    child<QLineEdit>("outputFileNameLEdit")->setText(typed);

    QVERIFY(exportAndWait());
    QCOMPARE(QDir(exportFolderPath() + QStringLiteral("/Untitled")).entryList(QDir::Files), QStringList{expected});
    // The name field is emptied after a successful export.
    QVERIFY(child<QLineEdit>("outputFileNameLEdit")->text().isEmpty());
}

void TestExportDialog::argumentsReachFfmpeg()
{
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"), stubScript(record));
    // The quotes and space in the path check that it reaches ffmpeg as one argument.
    const QString source = home->path() + QStringLiteral("/My \"Videos\"/clip one.avi");
    QVERIFY(writeFile(source, "video"));
    CTextWatermark *first = applyText(QStringLiteral("one"), 1);
    CTextWatermark *hidden = applyText(QStringLiteral("two"), 5);
    CTextWatermark *third = applyText(QStringLiteral("three"), 9);
    QVERIFY(first && hidden && third);
    // The hidden watermark must not appear in the command; the expected graph below is built from
    // the first and third only.
    hidden->hide();

    prepare(source, preview->appliedWatermarks());
    child<QCheckBox>("chkAlbum")->setChecked(false);
    QVERIFY(exportAndWait());

    const QString folder = exportFolderPath() + QStringLiteral("/Untitled");
    // Each overlay cut to the box it draws in and laid where that box is.
    const QString graph = croppedFilterGraph({appliedOverlay(first->overlayFileName(), first->overlayExtent()),
                                              appliedOverlay(third->overlayFileName(), third->overlayExtent())});
    const QRect thirdBox = burnCropBox(third->overlayExtent());
    // Placement 9 puts the third box in the lower right of the 320x240 frame.
    QVERIFY(thirdBox.right() > 160 && thirdBox.bottom() > 180);
    // The second overlay in the graph is labelled watermark1 and is laid at its box's top-left
    // corner.
    QVERIFY(graph.contains(
        QStringLiteral("[watermark1] overlay=%1:%2 [out]").arg(thirdBox.x()).arg(thirdBox.y())));
    const QStringList arguments = QString::fromLocal8Bit(readAll(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // ffmpeg writes beside the chosen name under a hidden one of the same extension, which
    // becomes the chosen name once the run has succeeded.
    const QFileInfo written(arguments.last());
    QCOMPARE(written.absolutePath(), folder);
    QVERIFY2(written.fileName().startsWith(QStringLiteral(".orvantis-part-")), qPrintable(written.fileName()));
    QCOMPARE(written.suffix(), QStringLiteral("avi"));
    // The whole command line must match the expected one, in order, with the hidden part name as
    // its last argument.
    QCOMPARE(arguments, burnArguments(source, graph, written.filePath()));
    // After success only the chosen name is left, and it holds the script's "partial" line. So the
    // file ffmpeg wrote was renamed rather than written again.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("clip one.avi")});
    QCOMPARE(readAll(folder + QStringLiteral("/clip one.avi")), QByteArray("partial\n"));
    // No entry for the run is left in the unfinished-files folder once it has succeeded.
    QVERIFY(QDir(unfinishedFolderPath()).isEmpty());
    // ffmpeg runs in the overlay folder, which is where the overlay file names in the graph are
    // found.
    QCOMPARE(readAll(record + QStringLiteral(".cwd")).trimmed(), overlayFolderPath().toLocal8Bit());
}

void TestExportDialog::exportWaitsForOverlayFiles()
{
    // ffmpeg notes which files its working directory holds as it starts.
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"),
                    "ls > '" + record.toLocal8Bit() + ".seen'\n" + stubScript(record));
    const QString source = home->path() + QStringLiteral("/clip.avi");
    QVERIFY(writeFile(source, "video"));

    // Every worker busy: the Apply's picture cannot reach the disk until they are let go.
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore go;
    // One task per pool thread blocks on the semaphore, so no other task on the global pool can
    // start.
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&go] { go.acquire(); });
    // If a check fails before the release below, the guard still frees the pool threads for later
    // tests.
    auto release = qScopeGuard([&] { go.release(pool->maxThreadCount()); });
    CTextWatermark *text = applyText(QStringLiteral("late"), 5);
    QVERIFY(text);
    // The committed text's overlay is not on disk yet.
    QVERIFY(!QFileInfo::exists(overlayFolderPath() + QStringLiteral("/") + text->overlayFileName()));

    prepare(source, preview->appliedWatermarks());
    child<QCheckBox>("chkAlbum")->setChecked(false);
    QSignalSpy ended(dialog.get(), &CExportImages::exportFinished);
    child<QPushButton>("btnExport")->click();
    // The export counts as running even though ffmpeg has not been started.
    QVERIFY(dialog->isRunning());
    QVERIFY(!QFileInfo::exists(record)); // ffmpeg waits

    // The guard is dismissed so that the threads are released only once, by hand.
    release.dismiss();
    go.release(pool->maxThreadCount());
    QVERIFY(ended.wait(30000));
    QVERIFY(ended.first().first().toBool());
    // ffmpeg's listing of its working directory holds the overlay, so the run started only after
    // the write had finished.
    QVERIFY(readAll(record + QStringLiteral(".seen")).contains(text->overlayFileName().toLocal8Bit()));
}

void TestExportDialog::overlayThatFailedStopsTheExport()
{
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"), stubScript(record));
    const QString source = home->path() + QStringLiteral("/clip.avi");
    QVERIFY(writeFile(source, "video"));
    CTextWatermark *text = applyText(QStringLiteral("lost"), 5);
    QVERIFY(text);
    // What a full disk makes of the Apply's write.
    text->setOverlayWrite(text->overlayExtent(), QtFuture::makeReadyFuture(Outcome::failure(QStringLiteral(
                                                     "The watermark picture \"x\" could "
                                                     "not be written: No space left on device."))));
    prepare(source, preview->appliedWatermarks());
    child<QCheckBox>("chkAlbum")->setChecked(false);

    ModalWatcher watcher;
    child<QPushButton>("btnExport")->click();
    // QTRY, because the failure is reported only once the export has looked at the write's result.
    QTRY_COMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().contains(QStringLiteral("No space left on device")),
             qPrintable(watcher.texts.first()));
    QVERIFY(watcher.texts.first().contains(QStringLiteral("apply that watermark again")));
    QVERIFY(!QFileInfo::exists(record));
    QVERIFY(!dialog->isRunning());
    QVERIFY(child<QPushButton>("btnExport")->isEnabled());
    // Hidden files are counted too, so a part file left behind would also fail this.
    QVERIFY(QDir(exportFolderPath() + QStringLiteral("/Untitled"))
                .entryList(QDir::Files | QDir::Hidden)
                .isEmpty());
    QVERIFY(QDir(unfinishedFolderPath()).isEmpty());
}

void TestExportDialog::overwriteAnsweredNo()
{
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"), stubScript(record));
    const QString source = home->path() + QStringLiteral("/clip.avi");
    QVERIFY(writeFile(source, "video"));
    const QString output = exportFolderPath() + QStringLiteral("/Mine/clip.avi");
    QVERIFY(writeFile(output, "keep me"));

    prepare(source);
    child<QLineEdit>("txtPutinSubFolder")->setText(QStringLiteral("Mine"));
    child<QComboBox>("cmbExportTo")->setCurrentIndex(5);
    // The chosen folder is the export folder itself, so the output with subfolder Mine lands on
    // the file made above.
    dialog->setFolderChooser([] { return exportFolderPath(); });
    child<QPushButton>("btnChoose")->click();

    // The watcher answers No to the overwrite question.
    ModalWatcher watcher(QMessageBox::No);
    QSignalSpy ended(dialog.get(), &CExportImages::exportFinished);
    child<QPushButton>("btnExport")->click();
    // Exactly one box, carrying the full output path.
    QCOMPARE(watcher.texts, QStringList{output + QStringLiteral(" already exists.\n\nDo you want to overwrite it?")});
    QCOMPARE(watcher.titles, QStringList{QStringLiteral("Orvantis")});
    QVERIFY(ended.isEmpty());
    QVERIFY(!QFileInfo::exists(record));
    QCOMPARE(readAll(output), QByteArray("keep me"));
    QVERIFY(child<QPushButton>("btnExport")->isEnabled());
}

void TestExportDialog::cancelDeletesPartialOutput_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("new name") << false;
    QTest::newRow("overwriting an old file") << true;
}

void TestExportDialog::cancelDeletesPartialOutput()
{
    QFETCH(bool, oldFile);
    // exec makes sleep take the shell's place, so the run stays alive until it is cancelled.
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"), stubScript(record, "exec sleep 30\n"));
    const QString source = home->path() + QStringLiteral("/clip.avi");
    QVERIFY(writeFile(source, "video"));
    const QString folder = exportFolderPath() + QStringLiteral("/Mine");
    const QString output = folder + QStringLiteral("/clip.avi");
    if (oldFile)
        QVERIFY(writeFile(output, "the user's earlier export"));
    prepare(source);
    child<QLineEdit>("txtPutinSubFolder")->setText(QStringLiteral("Mine"));
    child<QComboBox>("cmbExportTo")->setCurrentIndex(5);
    dialog->setFolderChooser([] { return exportFolderPath(); });
    child<QPushButton>("btnChoose")->click();

    ModalWatcher yes(QMessageBox::Yes);
    QSignalSpy ended(dialog.get(), &CExportImages::exportFinished);
    child<QPushButton>("btnExport")->click();
    // The overwrite question comes only when a file of that name already exists.
    QCOMPARE(yes.texts.size(), oldFile ? 1 : 0);
    // Waits until the script has written its part file beside the chosen name: two files when the
    // old one is there, otherwise one.
    QTRY_COMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), oldFile ? 2 : 1);
    QVERIFY(dialog->isRunning());

    child<QPushButton>("btnCancel")->click();
    // exportFinished has already come, with false, by the time the click returns.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toBool(), false);
    // What ffmpeg wrote is gone; an old file of the chosen name is as it was.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             oldFile ? QStringList{QStringLiteral("clip.avi")} : QStringList());
    if (oldFile)
        QCOMPARE(readAll(output), QByteArray("the user's earlier export"));
    QVERIFY(QDir(unfinishedFolderPath()).isEmpty());
    QVERIFY(!dialog->isRunning());
    // A cancelled run adds nothing to the album, either on the dialog or in the album list.
    QVERIFY(!dialog->isCreateAlbum());
    XMLParser parser;
    QVERIFY(parser.readList(AlbumList).ok);
    QVERIFY(parser.albumItems.isEmpty());

    // Closing the dialog later never touches the folder again.
    QVERIFY(writeFile(output, "a later file of the user's"));
    dialog->show();
    dialog->close();
    QCOMPARE(readAll(output), QByteArray("a later file of the user's"));
}

void TestExportDialog::failingRunIsReported()
{
    // The script prints two lines of ffmpeg-like output and then exits with status 1.
    StubTool ffmpeg(toolFolderPath(), QStringLiteral("ffmpeg"),
                    stubScript(record, "echo 'TextWatermark9.png: No such file or directory'\necho 'Conversion failed!'\nexit 1\n"));
    const QString source = home->path() + QStringLiteral("/clip.avi");
    QVERIFY(writeFile(source, "video"));
    prepare(source);

    ModalWatcher watcher;
    QVERIFY(!exportAndWait());
    QCOMPARE(watcher.texts.size(), 1);
    // The main text gives the exit code, while ffmpeg's lines are kept for the details.
    QVERIFY2(watcher.texts.first().contains(QStringLiteral("exit code 1")), qPrintable(watcher.texts.first()));
    // ffmpeg's own words wait behind Details.
    QVERIFY(!watcher.texts.first().contains(QStringLiteral("Conversion failed!")));
    QVERIFY(watcher.details.first().contains(
        QStringLiteral("TextWatermark9.png: No such file or directory\nConversion failed!")));
    // Nothing is left in the output folder, hidden part files included.
    QVERIFY(QDir(exportFolderPath() + QStringLiteral("/Untitled")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(!dialog->isCreateAlbum());
    XMLParser parser;
    QVERIFY(parser.readList(AlbumList).ok);
    QVERIFY(parser.albumItems.isEmpty());
}

// The bar follows the video time ffmpeg says it has written, against the source's length: a
// stand-in that writes a 20 s video at an even pace over four seconds shows half at half time.
void TestExportDialog::progressFollowsFfmpegsTime()
{
    // The script claims a 20 s input, then prints one progress line ending in \r every 0.2 s for
    // times 1 to 20 s, about 4 s in all, and finally writes the output.
    StubTool ffmpeg(
        toolFolderPath(), QStringLiteral("ffmpeg"),
        "for last; do :; done\n"
        "echo \"Input #0, avi, from 'clip.avi':\"\n"
        "echo '  Duration: 00:00:20.00, start: 0.000000, bitrate: 1000 kb/s'\n"
        "i=1\n"
        "while [ $i -le 20 ]; do\n"
        "  sleep 0.2\n"
        "  printf 'frame=%4d fps=25 q=2.0 size=%8dkB time=00:00:%02d.00 bitrate=1000.0kbits/s speed=5x\\r' "
        "$((i * 25)) $((i * 4000)) $i\n"
        "  i=$((i + 1))\n"
        "done\n"
        "echo partial > \"$last\"\n");
    const QString source = home->path() + QStringLiteral("/clip.avi");
    QVERIFY(writeFile(source, "video"));
    prepare(source);
    // Only ffmpeg's run: no album copy after it.
    child<QCheckBox>("chkAlbum")->setChecked(false);

    auto *bar = child<QProgressBar>("progressBar");
    QSignalSpy ended(dialog.get(), &CExportImages::exportFinished);
    QElapsedTimer clock;
    clock.start();
    child<QPushButton>("btnExport")->click();
    QList<QPair<qint64, int>> samples;
    bool timeLeftShown = false;
    // Samples the bar every 40 ms while it is shown, for at most 30 s.
    while (ended.isEmpty() && clock.elapsed() < 30000) {
        QTest::qWait(40);
        if (bar->isHidden())
            continue;
        samples << qMakePair(clock.elapsed(), bar->value());
        timeLeftShown |= bar->format().contains(QLatin1String("left"));
    }
    QCOMPARE(ended.size(), 1);
    QVERIFY(ended.first().first().toBool());
    // The run's full length, used to turn each sample's time into a fraction of the run.
    const double whole = double(clock.elapsed());
    int looked = 0;
    for (const auto &[at, value] : std::as_const(samples)) {
        const double done = at / whole;
        // Only the middle of the run is judged, away from the delays at start-up and at the end.
        if (done < 0.3 || done > 0.7)
            continue;
        ++looked;
        // The bar's value is read in thousandths. At 2 s of a 4 s run, done is 0.5 and ffmpeg
        // reports 10 of 20 s, which should show about 500, within 0.1 of the fraction.
        QVERIFY2(
            qAbs(value / 1000.0 - done) < 0.1,
            qPrintable(QStringLiteral("%1 % shown at %2 % of the run").arg(value / 10.0).arg(done * 100.0)));
    }
    // At least three samples must fall in the window, so the checks cannot pass with nothing
    // checked.
    QVERIFY(looked >= 3);
    // The bar's text showed the time left at least once.
    QVERIFY(timeLeftShown);
}

void TestExportDialog::toolThatCannotStart()
{
    const QByteArray path = qgetenv("PATH");
    // PATH is pointed at the home folder alone, so ffmpeg cannot be found; the guard puts the old
    // value back.
    qputenv("PATH", home->path().toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    const QString source = home->path() + QStringLiteral("/clip.avi");
    QVERIFY(writeFile(source, "video"));
    prepare(source);

    ModalWatcher watcher;
    QVERIFY(!exportAndWait());
    QCOMPARE(watcher.texts.size(), 1);
    // The failure is reported as a tool that could not start, not as a failed run.
    QVERIFY2(watcher.texts.first().contains(QStringLiteral("could not start")), qPrintable(watcher.texts.first()));
    QVERIFY(!dialog->isCreateAlbum());
}

void TestExportDialog::sameAsSourceKeepsEveryStream()
{
    // What a user who never chose gets.
    QCOMPARE(child<QComboBox>("cmbQuality")->currentText(), QStringLiteral("Same as source"));
    const QString source = importFolderPath() + QStringLiteral("/Untitled/phone.mp4");
    QVERIFY(makeRichClip(source));
    CTextWatermark *text = applyText(QStringLiteral("#C Orvantis"), 9);
    QVERIFY(text);
    // Waits until the overlay is on disk before the real ffmpeg run.
    QVERIFY(preview->waitForOverlayWrites().ok);
    prepare(source, preview->appliedWatermarks());
    child<QCheckBox>("chkAlbum")->setChecked(false);
    QVERIFY(exportAndWait());

    const QJsonObject before = probeVideo(source);
    const QJsonObject after = probeVideo(exportFolderPath() + QStringLiteral("/Untitled/phone.mp4"));
    // The export must keep the source's codec, colour primaries, both audio tracks, the subtitle
    // track and every chapter.
    QCOMPARE(firstStream(after, QStringLiteral("video")).value(QStringLiteral("codec_name")).toString(),
             QStringLiteral("h264"));
    QCOMPARE(firstStream(after, QStringLiteral("video")).value(QStringLiteral("color_primaries")).toString(),
             QStringLiteral("bt709"));
    QCOMPARE(streamCount(after, QStringLiteral("audio")), 2);
    QCOMPARE(streamCount(after, QStringLiteral("subtitle")), 1);
    QCOMPARE(after.value(QStringLiteral("chapters")).toArray().size(),
             before.value(QStringLiteral("chapters")).toArray().size());

    // A choice made stays for the next export.
    child<QComboBox>("cmbQuality")->setCurrentIndex(1);
    CExportImages next;
    QCOMPARE(next.quality(), ExportQuality::Fixed);
}

void TestExportDialog::burnsWatermarksEndToEnd()
{
    const QString source = importFolderPath() + QStringLiteral("/Untitled/clip.avi");
    QVERIFY(makeTestClip(source, 3));
    const QString picture = home->path() + QStringLiteral("/badge.png");
    // A 40x30 solid red picture, laid at placement 1, which is the frame's top-left corner.
    QImage badge(40, 30, QImage::Format_ARGB32);
    badge.fill(QColor(255, 0, 0));
    QVERIFY(badge.save(picture));

    CTextWatermark *text = applyText(QStringLiteral("#C Orvantis"), 9);
    CImageWatermark *image = applyImage(picture, 1);
    QVERIFY(text && image);
    QVERIFY(preview->waitForOverlayWrites().ok);
    const QImage textOverlay(overlayFolderPath() + QStringLiteral("/") + text->overlayFileName());
    // The text overlay is drawn on a full-frame transparent picture of the preview's size.
    QCOMPARE(textOverlay.size(), QSize(320, 240));

    prepare(source, preview->appliedWatermarks());
    // exportSuccess carries the folder the video went to.
    QSignalSpy success(dialog.get(), &CExportImages::exportSuccess);
    QVERIFY(exportAndWait());
    QVERIFY(dialog->isCreateAlbum());
    QCOMPARE(success.size(), 1);
    const QString folder = exportFolderPath() + QStringLiteral("/Untitled");
    QCOMPARE(success.first().first().toString(), folder);

    const QString output = folder + QStringLiteral("/clip.avi");
    QList<ProbedStream> streams;
    // The output's duration stays within 0.1 s of the source's.
    QVERIFY(std::abs(probeDuration(output, &streams) - probeDuration(source)) <= 0.1);
    QVERIFY(std::any_of(streams.begin(), streams.end(),
                        [](const ProbedStream &s) { return s.type == QLatin1String("video") && s.width == 320 && s.height == 240; }));
    QVERIFY(std::any_of(streams.begin(), streams.end(), [](const ProbedStream &s) { return s.type == QLatin1String("audio"); }));

    const QRect badgeBox(0, 0, 40, 30);
    QRect textBox;
    // The text's box is the bounding box of every overlay pixel that is not fully transparent.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (qAlpha(textOverlay.pixel(x, y)) > 0)
                textBox |= QRect(x, y, 1, 1);
    QVERIFY(textBox.left() > 160 && textBox.top() > 180); // placement 9: bottom right
    QVERIFY(QDir().mkpath(home->path() + QStringLiteral("/source-frames")));

    // Three moments spread over the 3 s clip.
    for (double at : {0.2, 1.5, 2.7}) {
        const QImage out = frameAt(output, at, home->path());
        const QImage original = frameAt(source, at, home->path() + QStringLiteral("/source-frames"));
        QVERIFY(!out.isNull() && !original.isNull());
        QCOMPARE(out.size(), QSize(320, 240));

        // The picture, inside its edges (chroma is shared between pixels), is red.
        for (const QPoint &p : {QPoint(8, 8), QPoint(20, 15), QPoint(32, 22)}) {
            const QColor c = out.pixelColor(p);
            QVERIFY2(c.red() > 180 && c.green() < 90 && c.blue() < 90, qPrintable(c.name()));
        }
        // The text's solid pixels are white.
        qint64 brightness = 0;
        int solid = 0;
        for (int y = textBox.top(); y <= textBox.bottom(); ++y)
            for (int x = textBox.left(); x <= textBox.right(); ++x)
                if (qAlpha(textOverlay.pixel(x, y)) == 255) {
                    brightness += qGray(out.pixel(x, y));
                    ++solid;
                }
        // More than 20 such pixels, so the average rests on enough samples.
        QVERIFY(solid > 20);
        QVERIFY2(brightness / solid > 190, qPrintable(QString::number(brightness / solid)));

        // Away from the watermarks the video is the source's.
        double squared = 0;
        int counted = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // Pixels within 4 px of either watermark are left out of the comparison.
                if (badgeBox.adjusted(-4, -4, 4, 4).contains(x, y) || textBox.adjusted(-4, -4, 4, 4).contains(x, y))
                    continue;
                const QRgb a = out.pixel(x, y), b = original.pixel(x, y);
                for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                    squared += d * d;
                counted += 3;
            }
        // PSNR from the mean squared error over every counted channel. An MSE of 65 gives
        // 10*log10(65025/65), about 30 dB, the limit. The 1e-9 floor keeps identical frames from
        // dividing by zero.
        const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squared / counted, 1e-9));
        qInfo("PSNR outside the watermarks at %.1f s: %.1f dB", at, psnr);
        QVERIFY2(psnr > 30, qPrintable(QString::number(psnr)));
    }

    XMLParser parser;
    QVERIFY(parser.readList(AlbumList).ok);
    // One album entry, filed in "Untitled- 2" of the import folder because the source already sits
    // in its Untitled.
    QCOMPARE(parser.albumItems.size(), 1);
    const MediaItem item = parser.albumItems.first();
    QCOMPARE(QFileInfo(item.value(QStringLiteral("filePath"))).dir().absolutePath(),
             importFolderPath() + QStringLiteral("/Untitled- 2"));
    QCOMPARE(item.value(QStringLiteral("resolution")), QStringLiteral("320x240"));
    // The entry's picture appears later, so it is polled for up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(!QImage(item.value(QStringLiteral("path"))).isNull(), 20000);
}

// The studio killed in the middle of an export: ffmpeg goes with it, nothing under the chosen
// name, and the next start removes what the run wrote.
void TestExportDialog::exportDiesWithTheStudio()
{
    const QString source = home->path() + QStringLiteral("/long.avi");
    QVERIFY(makeTestClip(source, 20));
    QProcess studio;
    studio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper runs an export of source and reports the run on its output.
    studio.start(QStringLiteral(ORVANTIS_TEST_HELPER), {QStringLiteral("export"), source});
    QVERIFY(studio.waitForStarted());
    QDeadlineTimer deadline(60000);
    // Waits for a whole line, the helper's exit or 60 s, whichever comes first.
    while (!studio.canReadLine() && studio.state() == QProcess::Running && !deadline.hasExpired())
        studio.waitForReadyRead(int(deadline.remainingTime()));
    const QList<QByteArray> said = studio.readLine().trimmed().split(' ');
    // The expected line is "running", ffmpeg's process id and the path being written.
    QVERIFY2(said.size() == 3 && said.first() == "running", said.join(' ').constData());
    const qint64 ffmpeg = said.at(1).toLongLong();
    const QString written = QFile::decodeName(said.at(2));
    // Held still, so that it cannot finish before the studio is gone.
    QCOMPARE(::kill(pid_t(ffmpeg), SIGSTOP), 0);
    // If a check fails before ffmpeg is gone, the guard still kills it, stopped or not.
    const auto endTool = qScopeGuard([ffmpeg] { ::kill(pid_t(ffmpeg), SIGKILL); });

    studio.kill();
    QVERIFY(studio.waitForFinished());
    // ffmpeg ends once the helper is gone, even though it is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(processEnded(ffmpeg), 10000);
    const QString folder = exportFolderPath() + QStringLiteral("/Untitled");
    // Only the part file ffmpeg was writing is there, with data in it, and nothing under the
    // chosen name.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(written).fileName()});
    QVERIFY(QFileInfo(written).size() > 0);

    // Does what the next start does: it removes the part file and the unfinished-files entry.
    removeUnfinishedFiles();
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QDir(unfinishedFolderPath()).isEmpty());
}

void TestExportDialog::everyOutputFormat_data()
{
    QTest::addColumn<int>("row");
    // Rows 1 to 8 of cmbOutputFormat, named by the extension each one gives.
    const char *names[] = {"avi", "mpg", "mpeg", "mov", "mp4", "wmv", "vob", "flv"};
    for (int row = 1; row <= 8; ++row)
        QTest::newRow(names[row - 1]) << row;
}

void TestExportDialog::everyOutputFormat()
{
    QFETCH(int, row);
    const QString source = home->path() + QStringLiteral("/short.avi");
    QVERIFY(makeTestClip(source, 1));
    CTextWatermark *text = applyText(QStringLiteral("fmt"), 5);
    QVERIFY(text);

    prepare(source, preview->appliedWatermarks());
    child<QCheckBox>("chkAlbum")->setChecked(false);
    child<QComboBox>("cmbOutputFormat")->setCurrentIndex(row);
    QVERIFY(exportAndWait());

    const QStringList files = QDir(exportFolderPath() + QStringLiteral("/Untitled")).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are counted, so a part file left beside the output would make two.
    QCOMPARE(files.size(), 1);
    QList<ProbedStream> streams;
    const double duration = probeDuration(exportFolderPath() + QStringLiteral("/Untitled/") + files.first(), &streams);
    // Real ffmpeg must write a playable file of about the clip's 1 s with 320-pixel-wide video,
    // whatever the format.
    QVERIFY2(duration > 0.5, qPrintable(files.first()));
    QVERIFY(std::any_of(streams.begin(), streams.end(),
                        [](const ProbedStream &s) { return s.type == QLatin1String("video") && s.width == 320; }));
}

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
