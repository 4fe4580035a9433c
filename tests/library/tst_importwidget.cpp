/*
 * Tests the import dialog (CImportWidget) and its video tiles (videoLoader): browsing folders, the
 * tile grid, selection, the import run with its progress dialog, the notice a failing run shows,
 * aborting, importing dropped paths, and recovery through ImportJournal. Each test gets a fresh
 * TestHome, data folders and library document from init(), and cleanup() waits for background
 * thumbnails before dropping the dialog and then the home. Checks made during a run go through
 * DuringRun, whose zero-interval timer fires whenever the import loop processes events and acts
 * once the progress value reaches a count. Tests that cap file sizes, count library writes or kill
 * a run mid-way drive a separate helper process instead of the dialog.
 */
#include "core/appfolders.h"
#include "library/cimportwidget.h"
#include "library/importjournal.h"
#include "library/videoloader.h"
#include "library/videoprobe.h"
#include "library/xmlparser.h"
#include "testutils.h"

#include <QDirIterator>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Runs `action` once, the first time `ready` holds while events are processed; the import
// loop processes events once per file, so this lands between two copies.
class DuringRun : public QObject
{
public:
    // The closures are moved in and kept for the object's lifetime, so anything they capture by
    // reference must outlive this object.
    DuringRun(std::function<bool()> ready, std::function<void()> action)
        : ready(std::move(ready))
        , action(std::move(action))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            // done is tested first, so after the action has run, ready() is no longer evaluated on
            // each tick.
            if (done || !this->ready())
                return;
            // Set before the action runs: an action that spins the event loop itself, as a nested
            // importPaths does, lets this timer tick again, and the flag keeps the action from
            // running twice.
            done = true;
            this->action();
        });
        // An interval of 0 fires on every pass of the event loop, so the check runs each time the
        // import loop processes events, which is between two copies.
        timer.start(0);
    }
    // Read by tests after the run to prove the action took place and the checks made inside it
    // were reached.
    bool done = false;

private:
    std::function<bool()> ready;
    std::function<void()> action;
    // Owned by the object, so ticking stops when a DuringRun goes out of scope at the end of a
    // test.
    QTimer timer;
};

// Finds the run's progress dialog among the top-level widgets by its object name; nullptr means no
// run is showing progress, which tests use to check that a finished run closed it.
QProgressDialog *visibleProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *progress = qobject_cast<QProgressDialog *>(widget);
        // A hidden dialog left from an earlier run counts as absent, so only a live run's progress
        // is returned.
        if (progress && progress->objectName() == QLatin1String("progress") && progress->isVisible())
            return progress;
    }
    return nullptr;
}

// True once the copy of `files` files of the run has been handled.
std::function<bool()> afterFiles(int files)
{
    // The progress value counts handled files. afterFiles(1) holds once the value reaches 1, that
    // is, after the first copy and before the second; afterFiles(0) holds as soon as the progress
    // dialog shows, before any copy.
    return [files] {
        QProgressDialog *progress = visibleProgress();
        return progress && progress->value() >= files;
    };
}

// Each call parses the library document afresh from disk, so the result is what the run wrote, not
// what the dialog holds in memory.
QList<MediaItem> libraryEntries()
{
    XMLParser parser;
    parser.readList(LibraryList);
    return parser.libraryItems;
}

// Keeps only the file name of each entry's filePath, in library order, so tests can compare
// against lists such as {"a.avi", "c.avi"}.
QStringList entryNames()
{
    QStringList names;
    for (const MediaItem &item : libraryEntries())
        names << QFileInfo(item.value(QStringLiteral("filePath"))).fileName();
    return names;
}

// Every file below `folder`, by its path relative to it, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and system files are included so that no stray file escapes the check; folders are
    // not listed, so empty folders are tested separately with QDir::entryList.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files << QDir(folder).relativeFilePath(walk.next());
    files.sort();
    return files;
}

// Takes the first argument of each emission as a string; for importSuccess that is the target
// folder, or an empty string in the aborted case.
QStringList signalTexts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts << arguments.first().toString();
    return texts;
}

} // namespace

class TestImportWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startFolder_data();
    void startFolder();
    void folderShowsTilesThreePerRow();
    void clicksThatKeepTiles_data();
    void clicksThatKeepTiles();
    void rootFolderIsMyLibrary();
    void tileOutline_data();
    void tileOutline();
    void tileTogglesOnPress();
    void selection();
    void importIntoNumberedFolder();
    void failedCopiesAreReported_data();
    void failedCopiesAreReported();
    void targetFolderCannotBeMade();
    void abortCopy_data();
    void abortCopy();
    void importPaths_data();
    void importPaths();
    void importPathsDuringRun();
    void oneNameInThreeFormats();
    void unregisteredCopiesAreRemoved();
    void fullDiskNamesTheReason_data();
    void fullDiskNamesTheReason();
    void manyClipsWriteTheLibraryOnce();
    void interruptedImportKeepsItsClips();

private:
    // Recursive lookup by object name; returns nullptr if no child of that type has the name.
    template <typename T> T *child(const char *name) { return dialog->findChild<T *>(QLatin1String(name)); }
    QTreeView *tree() { return child<QTreeView>("treeView"); }
    // qobject_cast gives nullptr if the tree's model is not a QFileSystemModel.
    QFileSystemModel *model() { return qobject_cast<QFileSystemModel *>(tree()->model()); }
    QString putClip(const QString &path) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QFile::copy does not overwrite, so an older file at the path is removed first.
        QFile::remove(path);
        // An empty string signals a failed copy, which callers check with isEmpty().
        return QFile::copy(clip, path) ? path : QString();
    }
    // Copy failures are not checked here; they would show up later as missing tiles or entries.
    QString folderOfClips(const QString &name, const QStringList &files)
    {
        const QString folder = home->path() + QStringLiteral("/") + name;
        for (const QString &file : files)
            putClip(folder + QStringLiteral("/") + file);
        return folder;
    }
    void clickFolder(const QString &path)
    {
        const QModelIndex index = model()->index(path);
        QVERIFY2(index.isValid(), qPrintable(path));
        // The clicked signal is emitted directly rather than sending a mouse click, so the row
        // need not be visible or laid out in the tree.
        emit tree()->clicked(index);
    }
    // The tiles in grid order, row by row.
    QList<videoLoader *> gridTiles()
    {
        // The grid is looked up inside the middleUpper widget by its object name.
        auto *grid = child<QWidget>("middleUpper")->findChild<QGridLayout *>(QStringLiteral("tileGrid"));
        QList<videoLoader *> result;
        // Scanning row by row and then column by column gives reading order; empty cells are
        // skipped, so a half-filled last row adds only its tiles.
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int column = 0; column < grid->columnCount(); ++column) {
                QLayoutItem *item = grid->itemAtPosition(row, column);
                if (item && item->widget())
                    result << qobject_cast<videoLoader *>(item->widget());
            }
        }
        return result;
    }
    void showDialog()
    {
        dialog->show();
        // Tiles must be on a mapped window before QTest::mouseClick can reach them.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Shows the dialog on the folder of `files` and clicks their tiles in the order given.
    void chooseClips(const QStringList &files)
    {
        // The folder is always home/Source; tests later look for the sources under that path.
        const QString folder = folderOfClips(QStringLiteral("Source"), files);
        showDialog();
        clickFolder(folder);
        const QList<videoLoader *> shown = gridTiles();
        // The outer loop follows `files`, not the grid, so tiles are chosen in the caller's order;
        // importIntoNumberedFolder relies on the library following that order rather than the
        // alphabetical grid.
        for (const QString &file : files) {
            for (videoLoader *tile : shown) {
                if (QFileInfo(tile->videoPath()).fileName() == file)
                    QTest::mouseClick(tile, Qt::LeftButton);
            }
        }
        // Import is enabled only while at least one tile is chosen, so this proves the clicks
        // reached their tiles.
        QVERIFY(child<QPushButton>("importButton")->isEnabled());
    }

    // Lives for the whole test case; the clip is made once and copied into each test's home.
    QTemporaryDir clipFolder;
    QString clip;
    // Recreated for each test in init().
    std::unique_ptr<TestHome> home;
    // Reset before home in cleanup(), so the dialog goes before the folders it shows.
    std::unique_ptr<CImportWidget> dialog;
};

void TestImportWidget::initTestCase()
{
    QVERIFY(clipFolder.isValid());
    clip = clipFolder.path() + QStringLiteral("/clip.avi");
    // A 2-second clip; the imported entries are expected to have a duration of 00:00:02.
    QVERIFY(makeTestClip(clip, 2.0));
}

void TestImportWidget::init()
{
    // The dialog is built last, after the home, the data folders and the library document exist.
    home = std::make_unique<TestHome>();
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    // startFolder builds a second dialog after changing the home; the one made here sees the home
    // as init() left it.
    dialog = std::make_unique<CImportWidget>();
}

void TestImportWidget::cleanup()
{
    // Thumbnails are written in the background; let them land before the folder goes.
    for (const MediaItem &item : libraryEntries()) {
        const QString thumb = item.value(QStringLiteral("path"));
        // Waits up to 5 s for each entry's thumbnail to have content; a missing one only warns and
        // does not fail the test.
        if (!QTest::qWaitFor([&] { return QFileInfo(thumb).size() > 0; }, 5000))
            qWarning("No thumbnail at %s", qPrintable(thumb));
    }
    dialog.reset();
    home.reset();
}

void TestImportWidget::startFolder_data()
{
    QTest::addColumn<bool>("havePictures");
    QTest::newRow("Pictures folder") << true;
    QTest::newRow("no Pictures folder: home") << false;
}

void TestImportWidget::startFolder()
{
    QFETCH(bool, havePictures);
    const QString pictures = home->path() + QStringLiteral("/Pictures");
    if (havePictures)
        QVERIFY(QDir().mkpath(pictures));
    // The start folder is home/Pictures when that folder exists, otherwise the home itself.
    const QString expected = havePictures ? pictures : home->path();
    QCOMPARE(CImportWidget::startFolderPath(), expected);

    // The start folder is taken when the dialog is built, and the one from init() was built before
    // Pictures was made.
    dialog = std::make_unique<CImportWidget>();
    QVERIFY(tree()->isExpanded(model()->index(expected)));
}

void TestImportWidget::folderShowsTilesThreePerRow()
{
    // Mixes upper- and lower-case video suffixes with text files, one of them ending in .avi
    // before its last suffix.
    const QString folder = home->path() + QStringLiteral("/Holiday");
    for (const char *name : {"d.mov", "a.avi", "notes.txt", "c.mkv", "b.MP4", "report.avi.txt"})
        QVERIFY(writeFile(folder + QStringLiteral("/") + QLatin1String(name), "x"));
    // A folder named like a video must not get a tile.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub.avi")));

    clickFolder(folder);
    const QList<videoLoader *> shown = gridTiles();
    QStringList names;
    for (videoLoader *tile : shown)
        names << QFileInfo(tile->videoPath()).fileName();
    // Tiles are sorted by name, and b.MP4 counts despite its upper-case suffix.
    QCOMPARE(names, (QStringList{"a.avi", "b.MP4", "c.mkv", "d.mov"}));
    auto *grid = child<QWidget>("middleUpper")->findChild<QGridLayout *>(QStringLiteral("tileGrid"));
    // Three per row: the fourth tile, index 3, opens row 1 at column 0 and leaves (1, 1) empty.
    QCOMPARE(grid->itemAtPosition(1, 0)->widget(), shown.at(3));
    QVERIFY(!grid->itemAtPosition(1, 1));
    QCOMPARE(shown.at(0)->videoPath(), folder + QStringLiteral("/a.avi"));

    QCOMPARE(child<QLineEdit>("nameEdit")->text(), QStringLiteral("Holiday"));
    // The description counts the videos shown: 4 here, with the two text files and the folder left
    // out.
    QCOMPARE(child<QLineEdit>("descriptionEdit")->text(), QStringLiteral("4 Video(s)"));
    QVERIFY(child<QPushButton>("selectAllButton")->isEnabled());
    QVERIFY(child<QPushButton>("clearAllButton")->isEnabled());
    // Showing a folder chooses nothing, so Import stays disabled.
    QVERIFY(!child<QPushButton>("importButton")->isEnabled());

    // The next folder replaces the tiles.
    const QString other = home->path() + QStringLiteral("/Other");
    QVERIFY(writeFile(other + QStringLiteral("/e.flv"), "x"));
    clickFolder(other);
    QCOMPARE(gridTiles().size(), 1);
    // Only one videoLoader remains under the dialog, so the old tiles were deleted, not just taken
    // out of the grid.
    QCOMPARE(dialog->findChildren<videoLoader *>().size(), 1);
}

void TestImportWidget::clicksThatKeepTiles_data()
{
    QTest::addColumn<bool>("onFile");
    QTest::newRow("folder without videos") << false;
    QTest::newRow("a file") << true;
}

void TestImportWidget::clicksThatKeepTiles()
{
    QFETCH(bool, onFile);
    const QString folder = home->path() + QStringLiteral("/Holiday");
    for (const char *name : {"a.avi", "b.avi"})
        QVERIFY(writeFile(folder + QStringLiteral("/") + QLatin1String(name), "x"));
    const QString second = home->path() + QStringLiteral("/Notes");
    QVERIFY(writeFile(second + QStringLiteral("/notes.txt"), "x"));

    showDialog();
    clickFolder(folder);
    const QList<videoLoader *> before = gridTiles();
    QCOMPARE(before.size(), 2);
    // One tile is chosen before the second click, so the test can see whether the choice survives
    // it.
    QTest::mouseClick(before.first(), Qt::LeftButton);
    QVERIFY(child<QPushButton>("importButton")->isEnabled());

    // The index is taken while the path is still a folder, so it stays valid after the folder
    // becomes a file.
    const QModelIndex index = model()->index(second);
    QVERIFY(index.isValid());
    if (onFile) {
        // The tree lists folders only; a file turns up where the model still shows a folder.
        QVERIFY(removeFolderTree(second));
        QVERIFY(writeFile(second, "now a file"));
    }
    emit tree()->clicked(index);

    // Either click leaves the grid as it was; Select All and Clear All are disabled either way.
    QCOMPARE(gridTiles(), before);
    QVERIFY(!child<QPushButton>("selectAllButton")->isEnabled());
    QVERIFY(!child<QPushButton>("clearAllButton")->isEnabled());
    // After a folder without videos, the earlier choice still counts and Import stays enabled;
    // after a file, the name and description fields are emptied and Import is disabled.
    QCOMPARE(child<QPushButton>("importButton")->isEnabled(), !onFile);
    QCOMPARE(child<QLineEdit>("nameEdit")->text(), onFile ? QString() : QStringLiteral("Holiday"));
    QCOMPARE(child<QLineEdit>("descriptionEdit")->text(), onFile ? QString() : QStringLiteral("2 Video(s)"));
}

void TestImportWidget::rootFolderIsMyLibrary()
{
    // The process id in the name keeps runs of this test from clashing over the file.
    const QString file = QStringLiteral("/orvantis-import-test-%1.avi").arg(::getpid());
    if (!writeFile(file, "x"))
        QSKIP("The root folder is not writable here.");
    // The guard removes the file on every exit from the test, including a failing check.
    const auto removeFile = qScopeGuard([&] { QFile::remove(file); });

    clickFolder(QStringLiteral("/"));
    // The root folder is named MyLibrary in the name field instead of its own name.
    QCOMPARE(child<QLineEdit>("nameEdit")->text(), QStringLiteral("MyLibrary"));
    bool found = false;
    for (videoLoader *tile : gridTiles())
        found = found || tile->videoPath() == file;
    QVERIFY(found);
}

void TestImportWidget::tileOutline_data()
{
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("outline");
    // An invalid QColor marks the plain case: the edge pixel must then be neither of the two
    // outline colours.
    QTest::newRow("plain") << false << false << QColor();
    QTest::newRow("hover") << true << false << QColor(249, 153, 95);
    QTest::newRow("selected") << false << true << QColor(0, 158, 255);
    // With both hover and selection set, the hover colour is painted.
    QTest::newRow("hover wins over selected") << true << true << QColor(249, 153, 95);
}

void TestImportWidget::tileOutline()
{
    QFETCH(bool, hover);
    QFETCH(bool, selected);
    QFETCH(QColor, outline);

    videoLoader tile;
    tile.setPath(home->path() + QStringLiteral("/clip.avi"));
    // The tile has a fixed size of 120×140.
    QCOMPARE(tile.size(), QSize(120, 140));
    tile.setSelected(selected);
    if (hover) {
        // The enter point (60, 70) is the centre of the 120×140 tile.
        QEnterEvent enter(QPointF(60, 70), QPointF(60, 70), QPointF(60, 70));
        QApplication::sendEvent(&tile, &enter);
    }
    QCOMPARE(tile.isHovered(), hover);

    // Left edge, beside the icon and clear of the name: only the outline paints there.
    const QImage picture = tile.grab().toImage();
    const QColor edge = picture.pixelColor(1, 50);
    if (outline.isValid()) {
        QCOMPARE(edge, outline);
    } else {
        // With no outline there is no single colour to expect, so only the two outline colours are
        // ruled out.
        QVERIFY(edge != QColor(249, 153, 95) && edge != QColor(0, 158, 255));
    }

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    QVERIFY(!tile.isHovered());
}

void TestImportWidget::tileTogglesOnPress()
{
    videoLoader tile;
    tile.setPath(home->path() + QStringLiteral("/a folder/clip.avi"));
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    // The spies record the tile pointer that each toggle emits.
    QSignalSpy chosen(&tile, &videoLoader::selectedVideo);
    QSignalSpy dropped(&tile, &videoLoader::unselectedVideo);

    QEnterEvent enter(QPointF(60, 70), QPointF(60, 70), QPointF(60, 70));
    QApplication::sendEvent(&tile, &enter);
    QTest::mouseClick(&tile, Qt::LeftButton);
    QVERIFY(tile.isSelected());
    // Even with the pointer still over the tile, a press drops the hover state so the selection
    // outline shows.
    QVERIFY2(!tile.isHovered(), "a press shows the selection, not the hover");
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().value<videoLoader *>(), &tile);
    QVERIFY(dropped.isEmpty());

    QTest::mouseClick(&tile, Qt::LeftButton);
    QVERIFY(!tile.isSelected());
    // The second press deselects: unselectedVideo fires once and selectedVideo is not emitted
    // again.
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(dropped.size(), 1);
    // Toggling leaves the path unchanged, including the space in the folder name.
    QCOMPARE(tile.videoPath(), home->path() + QStringLiteral("/a folder/clip.avi"));
}

void TestImportWidget::selection()
{
    const QString folder = home->path() + QStringLiteral("/Holiday");
    for (const char *name : {"a.avi", "b.avi", "c.avi", "d.avi"})
        QVERIFY(writeFile(folder + QStringLiteral("/") + QLatin1String(name), "x"));
    showDialog();
    clickFolder(folder);
    const QList<videoLoader *> shown = gridTiles();
    QCOMPARE(shown.size(), 4);
    auto *importButton = child<QPushButton>("importButton");

    // Select All chooses every tile in the grid.
    child<QPushButton>("selectAllButton")->click();
    QVERIFY(importButton->isEnabled());
    for (videoLoader *tile : shown)
        QVERIFY(tile->isSelected());

    // Dropping one of four chosen tiles keeps Import enabled while three are still chosen.
    QTest::mouseClick(shown.at(1), Qt::LeftButton);
    QVERIFY(!shown.at(1)->isSelected());
    QVERIFY(importButton->isEnabled());

    child<QPushButton>("clearAllButton")->click();
    QVERIFY(!importButton->isEnabled());
    for (videoLoader *tile : shown)
        QVERIFY(!tile->isSelected());

    // One tile toggled on and off again: Import follows whether anything is chosen.
    QTest::mouseClick(shown.at(2), Qt::LeftButton);
    QVERIFY(importButton->isEnabled());
    QTest::mouseClick(shown.at(2), Qt::LeftButton);
    QVERIFY(!importButton->isEnabled());

    // A chosen tile of a folder left behind is no longer chosen: Import has nothing to do
    // (and must not reach the deleted tile).
    QTest::mouseClick(shown.at(0), Qt::LeftButton);
    const QString other = home->path() + QStringLiteral("/Other");
    QVERIFY(writeFile(other + QStringLiteral("/e.avi"), "x"));
    clickFolder(other);
    QVERIFY(!importButton->isEnabled());
    QSignalSpy succeeded(dialog.get(), &CImportWidget::importSuccess);
    // The slot is called directly because the button is disabled; it emits nothing and makes no
    // folder.
    dialog->onClickImport();
    QVERIFY(succeeded.isEmpty());
    // No folder of any name was created under the import folder.
    QVERIFY(QDir(importFolderPath()).entryList(QDir::AllDirs | QDir::NoDotAndDotDot).isEmpty());

    // Cancel forgets the choice and hides the dialog.
    QTest::mouseClick(gridTiles().first(), Qt::LeftButton);
    // Cancel hides the dialog and clears the choice, but the tiles stay in the grid.
    child<QPushButton>("cancelButton")->click();
    QVERIFY(dialog->isHidden());
    QVERIFY(!gridTiles().first()->isSelected());
    QVERIFY(!importButton->isEnabled());
}

void TestImportWidget::importIntoNumberedFolder()
{
    // The name Untitled is already taken, so the run must use a numbered folder (checked against
    // target below).
    for (const char *name : {"Untitled", "Trip"})
        QVERIFY(QDir(importFolderPath()).mkdir(QLatin1String(name)));
    const QStringList order{"three.avi", "one.avi", "two.avi"};
    chooseClips(order);

    // The watcher is set up before the click, and the checks right after it rely on the run having
    // finished by the time click() returns.
    ModalWatcher watcher;
    QSignalSpy succeeded(dialog.get(), &CImportWidget::importSuccess);
    child<QPushButton>("importButton")->click();

    const QString target = importFolderPath() + QStringLiteral("/Untitled- 3");
    // Exactly one success, carrying the target folder's path.
    QCOMPARE(signalTexts(succeeded), QStringList{target});
    QVERIFY(watcher.texts.isEmpty());
    QVERIFY(dialog->isHidden());
    QVERIFY(!visibleProgress());
    QVERIFY(dialog->importFinished);
    QVERIFY(!dialog->isImporting());

    const QList<MediaItem> entries = libraryEntries();
    QCOMPARE(entries.size(), 3);
    // Each id is a lower-case UUID in braces.
    const QRegularExpression bracedUuid(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    QSet<QString> ids;
    for (int i = 0; i < 3; ++i) {
        const MediaItem &entry = entries.at(i);
        const QString dest = target + QStringLiteral("/") + order.at(i);
        QCOMPARE(entry.value(QStringLiteral("filePath")), dest);
        QCOMPARE(readAll(dest), readAll(clip));
        QCOMPARE(entry.value(QStringLiteral("path")), thumbnailPathFor(dest));
        // The size text is derived from the source clip's size, since the copy is byte-for-byte
        // equal.
        QCOMPARE(entry.value(QStringLiteral("fileSize")), sizeText(QFileInfo(clip).size()));
        QCOMPARE(entry.value(QStringLiteral("resolution")), QStringLiteral("320x240"));
        QCOMPARE(entry.value(QStringLiteral("duration")), QStringLiteral("00:00:02"));
        QVERIFY2(bracedUuid.match(entry.value(QStringLiteral("id"))).hasMatch(),
                 qPrintable(entry.value("id")));
        ids.insert(entry.value(QStringLiteral("id")));
        // Leave all source videos was checked.
        QVERIFY(QFileInfo::exists(home->path() + QStringLiteral("/Source/") + order.at(i)));
    }
    // Three distinct ids, one per entry.
    QCOMPARE(ids.size(), 3);
    // The thumbnail is written in the background, so its content is awaited for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(entries.first().value(QStringLiteral("path"))).size() > 0, 10000);

    // The run leaves nothing chosen behind.
    QVERIFY(!child<QPushButton>("importButton")->isEnabled());
    // After the run no tile is chosen and Import is disabled.
    for (videoLoader *tile : gridTiles())
        QVERIFY(!tile->isSelected());
}

void TestImportWidget::failedCopiesAreReported_data()
{
    // fault selects how the copy fails, failing is the index of the file that fails, reason is a
    // phrase the notice must contain.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("failing");
    QTest::addColumn<QString>("reason");
    // finished is the value importFinished must have after the run.
    QTest::addColumn<bool>("finished");

    // A file of the same name appears in the target folder before the copy: the copy fails
    // with the source still there.
    QTest::newRow("middle copy fails") << "in the way" << 1 << "already copied" << true;
    QTest::newRow("last copy fails") << "in the way" << 2 << "already copied" << false;
    QTest::newRow("source vanished") << "vanished" << 1 << "no longer exists" << true;
}

void TestImportWidget::failedCopiesAreReported()
{
    QFETCH(QString, fault);
    QFETCH(int, failing);
    QFETCH(QString, reason);
    QFETCH(bool, finished);

    const QStringList names{"a.avi", "b.avi", "c.avi"};
    chooseClips(names);
    // With deleting sources chosen, the test can check that sources of good copies go and the
    // failed one stays.
    child<QRadioButton>("deleteSourcesRadio")->setChecked(true);
    const QString source = home->path() + QStringLiteral("/Source/");
    const QString target = importFolderPath() + QStringLiteral("/Untitled");
    // The blocker is a file in the target folder with the failing file's name.
    const QString blocker = target + QStringLiteral("/") + names.at(failing);

    std::unique_ptr<DuringRun> inject;
    // A vanished source is removed before the run starts but after its tile is shown; otherwise
    // the blocker is written once `failing` files are handled, so with failing 1 it appears after
    // a.avi is copied and before b.avi.
    if (fault == QLatin1String("vanished"))
        QVERIFY(QFile::remove(source + names.at(failing)));
    else
        inject = std::make_unique<DuringRun>(afterFiles(failing), [&] { writeFile(blocker, "in the way"); });

    ModalWatcher watcher;
    QSignalSpy succeeded(dialog.get(), &CImportWidget::importSuccess);
    child<QPushButton>("importButton")->click();

    // The run ends as any other: progress closed, dialog hidden, the others in the library.
    QVERIFY(!visibleProgress());
    QVERIFY(dialog->isHidden());
    QCOMPARE(signalTexts(succeeded), QStringList{target});
    QStringList others = names;
    // others holds the names that must still reach the library, in their original order.
    others.removeAt(failing);
    QCOMPARE(entryNames(), others);
    QCOMPARE(dialog->importFinished, finished);

    // A single notice names only the failed source, in native separators, with its reason.
    QCOMPARE(watcher.texts.size(), 1);
    const QString notice = watcher.texts.first();
    QVERIFY2(notice.contains(QDir::toNativeSeparators(source + names.at(failing))), qPrintable(notice));
    QVERIFY2(notice.contains(reason), qPrintable(notice));
    for (const QString &other : others)
        QVERIFY2(!notice.contains(other), qPrintable(notice));

    // Sources go only once their copy is in the library; what was in the way stays as it was.
    for (const QString &other : others)
        QVERIFY(!QFileInfo::exists(source + other));
    // Only with a blocker: the injection must have run, the failed source is kept, and the
    // blocker's content is untouched.
    if (inject) {
        QVERIFY(inject->done);
        QVERIFY(QFileInfo::exists(source + names.at(failing)));
        QCOMPARE(readAll(blocker), QByteArray("in the way"));
    }
}

void TestImportWidget::targetFolderCannotBeMade()
{
    chooseClips({"a.avi", "b.avi"});
    child<QRadioButton>("deleteSourcesRadio")->setChecked(true);
    // Tests may run as root, whom no permission stops: a file where the folder must go does.
    QVERIFY(removeFolderTree(importFolderPath()));
    // With a file where the import folder must be, creating the target folder fails.
    QVERIFY(writeFile(importFolderPath(), "not a folder"));

    ModalWatcher watcher;
    QSignalSpy succeeded(dialog.get(), &CImportWidget::importSuccess);
    child<QPushButton>("importButton")->click();

    // Nothing is reported as imported, the library stays empty and both sources remain although
    // deleting them was chosen.
    QVERIFY(succeeded.isEmpty());
    QVERIFY(!visibleProgress());
    QVERIFY(dialog->isHidden());
    QVERIFY(!dialog->importFinished);
    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().contains(QDir::toNativeSeparators(importFolderPath())) &&
                 watcher.texts.first().contains(QStringLiteral("could not be created")),
             qPrintable(watcher.texts.first()));
    QVERIFY(libraryEntries().isEmpty());
    for (const char *name : {"a.avi", "b.avi"})
        QVERIFY(QFileInfo::exists(home->path() + QStringLiteral("/Source/") + QLatin1String(name)));
}

void TestImportWidget::abortCopy_data()
{
    QTest::addColumn<int>("copiedBeforeAbort");
    // 0 aborts as soon as the progress dialog shows; 1 aborts after the first of three copies.
    QTest::newRow("before the first copy") << 0;
    QTest::newRow("after the first copy") << 1;
}

void TestImportWidget::abortCopy()
{
    QFETCH(int, copiedBeforeAbort);
    const QStringList names{"a.avi", "b.avi", "c.avi"};
    chooseClips(names);

    // The abort button is the progress dialog's only QPushButton, and its label is checked before
    // it is clicked.
    DuringRun abort(afterFiles(copiedBeforeAbort), [] {
        QProgressDialog *progress = visibleProgress();
        QPushButton *button = progress ? progress->findChild<QPushButton *>() : nullptr;
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Abort Copy"));
        button->click();
    });
    ModalWatcher watcher;
    QSignalSpy succeeded(dialog.get(), &CImportWidget::importSuccess);
    child<QPushButton>("importButton")->click();

    QVERIFY(abort.done);
    const QString target = importFolderPath() + QStringLiteral("/Untitled");
    // Aborting before any copy gives one emission with an empty string; aborting after one copy
    // gives the empty string and then the target.
    const QStringList expected = copiedBeforeAbort ? QStringList{QString(), target} : QStringList{QString()};
    QCOMPARE(signalTexts(succeeded), expected);
    // Only the files copied before the abort are in the library, in order.
    QCOMPARE(entryNames(), names.mid(0, copiedBeforeAbort));
    QCOMPARE(dialog->importFinished, copiedBeforeAbort > 0);
    QVERIFY(watcher.texts.isEmpty());
    QVERIFY(dialog->isHidden());
    QVERIFY(!visibleProgress());
    // No later file reached the target folder.
    for (const QString &name : names.mid(copiedBeforeAbort))
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/") + name));
    // An aborted run that copied nothing leaves no empty folder behind.
    QCOMPARE(QFileInfo(target).isDir(), copiedBeforeAbort > 0);
}

void TestImportWidget::importPaths_data()
{
    // videos are real clips, others are text files, dropped are the paths passed in, imported are
    // the expected library names sorted, and notice is a phrase expected in the one notice, or
    // empty when none may show.
    QTest::addColumn<QStringList>("videos");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("imported");
    QTest::addColumn<QString>("notice");

    QTest::newRow("folder with subfolders")
        << QStringList{"drop/a.avi", "drop/sub/b.mp4", "drop/sub/deeper/c.MKV"}
        << QStringList{"drop/notes.txt", "drop/sub/report.avi.txt"} << QStringList{"drop"}
        << QStringList{"a.avi", "b.mp4", "c.MKV"} << QString();
    QTest::newRow("capital suffix") << QStringList{"movie.AVI"} << QStringList{} << QStringList{"movie.AVI"}
                                    << QStringList{"movie.AVI"} << QString();
    QTest::newRow("text file") << QStringList{} << QStringList{"notes.txt"} << QStringList{"notes.txt"}
                               << QStringList{} << "Video not found";
    QTest::newRow("avi inside a longer suffix") << QStringList{} << QStringList{"drop/report.avi.txt"}
                                                << QStringList{"drop"} << QStringList{} << "Video not found";
    QTest::newRow("missing path") << QStringList{} << QStringList{} << QStringList{"nowhere"} << QStringList{}
                                  << "Video not found";
    // A file reached both through its folder and by itself is imported once.
    QTest::newRow("the same file twice")
        << QStringList{"drop/a.avi"} << QStringList{} << QStringList{"drop", "drop/a.avi"}
        << QStringList{"a.avi"} << QString();
    // A file named as a video that is none is refused, and its copy goes again.
    QTest::newRow("text named as a video") << QStringList{} << QStringList{"notes.avi"} << QStringList{"notes.avi"}
                                           << QStringList{} << "notes.avi: no video picture could be read from it";
    QTest::newRow("a video beside text named as one")
        << QStringList{"drop/a.avi"} << QStringList{"drop/b.mp4"} << QStringList{"drop"} << QStringList{"a.avi"}
        << "drop/b.mp4: no video picture could be read from it, so it was not imported.";
    // Videos land side by side in one target folder, so a second clip.avi finds the first in the
    // way.
    QTest::newRow("one name in two folders")
        << QStringList{"drop/x/clip.avi", "drop/y/clip.avi"} << QStringList{} << QStringList{"drop"}
        << QStringList{"clip.avi"} << "drop/y/clip.avi: it could not be copied: a file of the same name";
}

void TestImportWidget::importPaths()
{
    QFETCH(QStringList, videos);
    QFETCH(QStringList, others);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, imported);
    QFETCH(QString, notice);

    // All paths are relative to the home folder.
    const QString root = home->path() + QStringLiteral("/");
    for (const QString &video : videos)
        QVERIFY(!putClip(root + video).isEmpty());
    for (const QString &other : others)
        QVERIFY(writeFile(root + other, "just text"));
    QStringList paths;
    for (const QString &path : dropped)
        paths << root + path;
    // Dropped files are never deleted, whatever the dialog holds.
    child<QRadioButton>("deleteSourcesRadio")->setChecked(true);

    ModalWatcher watcher;
    QSignalSpy succeeded(dialog.get(), &CImportWidget::importSuccess);
    // Paths are imported without showing the dialog.
    dialog->importPaths(paths);

    QStringList names = entryNames();
    names.sort();
    QCOMPARE(names, imported);
    // One success carrying Untitled when anything was imported, none otherwise.
    QCOMPARE(signalTexts(succeeded), imported.isEmpty()
                                         ? QStringList{}
                                         : QStringList{importFolderPath() + QStringLiteral("/Untitled")});
    if (notice.isEmpty()) {
        QVERIFY2(watcher.texts.isEmpty(), qPrintable(watcher.texts.join('\n')));
    } else {
        QCOMPARE(watcher.texts.size(), 1);
        QVERIFY2(watcher.texts.first().contains(QDir::toNativeSeparators(notice)),
                 qPrintable(watcher.texts.first()));
    }
    if (imported.isEmpty())
        QVERIFY(QDir(importFolderPath()).entryList(QDir::AllDirs | QDir::NoDotAndDotDot).isEmpty());
    // The import folder holds the imported videos and their thumbnails, nothing else.
    for (const QString &file : filesBelow(importFolderPath())) {
        const QString name = file.section(QLatin1Char('/'), -1);
        // Videos must sit directly in Untitled and thumbnails under Untitled/thumb, named after
        // the video plus .jpg: "Untitled/thumb/a.avi.jpg" gives "a.avi.jpg", chopped(4) gives
        // "a.avi", which must be in imported. A video from drop/sub is thus expected flattened to
        // "Untitled/b.mp4".
        const bool known = file.startsWith(QStringLiteral("Untitled/thumb/"))
                               ? imported.contains(name.chopped(4)) && name.endsWith(QStringLiteral(".jpg"))
                               : file == QStringLiteral("Untitled/") + name && imported.contains(name);
        QVERIFY2(known, qPrintable(file));
    }
    // Every source is still there despite deleting sources being chosen.
    for (const QString &file : videos + others)
        QVERIFY(QFileInfo::exists(root + file));
    QVERIFY(dialog->isHidden());
    // The run leaves no tiles in the dialog.
    QVERIFY(dialog->findChildren<videoLoader *>().isEmpty());
}

void TestImportWidget::importPathsDuringRun()
{
    // The webcam link may hand over a recording while an import is copying; it deletes the
    // recording's folder as soon as importPaths returns.
    chooseClips({"a.avi", "b.avi"});
    // The recording is put in a folder of its own, which the action removes.
    const QString roll = home->path() + QStringLiteral("/roll");
    QVERIFY(!putClip(roll + QStringLiteral("/WebCamRecord.mp4")).isEmpty());

    // After the first of two copies, the nested importPaths runs and returns, and the folder is
    // deleted straight away, so its copy must already be complete.
    DuringRun recording(afterFiles(1), [&] {
        dialog->importPaths({roll});
        QVERIFY(removeFolderTree(roll));
    });
    ModalWatcher watcher;
    QSignalSpy succeeded(dialog.get(), &CImportWidget::importSuccess);
    child<QPushButton>("importButton")->click();

    QVERIFY(recording.done);
    // The nested run finishes first; it takes "Untitled- 2", since Untitled belongs to the outer
    // run, which then reports Untitled.
    QCOMPARE(signalTexts(succeeded), (QStringList{importFolderPath() + QStringLiteral("/Untitled- 2"),
                                                  importFolderPath() + QStringLiteral("/Untitled")}));
    // Entries are added as copies complete, so the recording falls between the outer run's two
    // clips.
    const QStringList expected{"a.avi", "WebCamRecord.mp4", "b.avi"};
    QCOMPARE(entryNames(), expected);
    QVERIFY(QFileInfo::exists(importFolderPath() + QStringLiteral("/Untitled- 2/WebCamRecord.mp4")));
    QVERIFY(watcher.texts.isEmpty());
    QVERIFY(!visibleProgress());
    QVERIFY(!dialog->isImporting());
}

void TestImportWidget::oneNameInThreeFormats()
{
    const QString folder = home->path() + QStringLiteral("/Holiday");
    QVERIFY(makeTestClip(folder + QStringLiteral("/holiday.avi"), 2.0));
    // Extra encoder options give each clip a different format under the same base name.
    QVERIFY(makeTestClip(folder + QStringLiteral("/holiday.mp4"), 2.0, QSize(320, 240),
                         {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac")}));
    QVERIFY(makeTestClip(folder + QStringLiteral("/holiday.mpg"), 2.0, QSize(320, 240),
                         {QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-c:a"), QStringLiteral("mp2")}));

    ModalWatcher watcher;
    dialog->importPaths({folder});
    QVERIFY2(watcher.texts.isEmpty(), qPrintable(watcher.texts.join('\n')));
    const QList<MediaItem> entries = libraryEntries();
    QCOMPARE(entries.size(), 3);
    QSet<QString> thumbs;
    for (const MediaItem &entry : entries) {
        QCOMPARE(entry.value(QStringLiteral("path")), thumbnailPathFor(entry.value(QStringLiteral("filePath"))));
        thumbs.insert(entry.value(QStringLiteral("path")));
    }
    // Three distinct thumbnail paths, so the clips' thumbnails do not share a file.
    QCOMPARE(thumbs.size(), 3);
}

void TestImportWidget::unregisteredCopiesAreRemoved()
{
    // The library cannot list the videos (here: the file is a web page someone saved there).
    const QByteArray page("<!DOCTYPE html>\n<html><body><p>not a library</p></body></html>\n");
    // The library file is replaced with text that is not a library document.
    QVERIFY(writeFile(libraryFilePath(), page));
    chooseClips({"a.avi", "b.avi"});
    child<QRadioButton>("deleteSourcesRadio")->setChecked(true);

    ModalWatcher watcher;
    QSignalSpy succeeded(dialog.get(), &CImportWidget::importSuccess);
    child<QPushButton>("importButton")->click();

    // Nothing counts as imported, and one notice lists each source together with the library's
    // fault.
    QVERIFY(succeeded.isEmpty());
    QVERIFY(!dialog->importFinished);
    QCOMPARE(watcher.texts.size(), 1);
    const QString notice = watcher.texts.first();
    for (const char *name : {"a.avi", "b.avi"}) {
        const QString source = home->path() + QStringLiteral("/Source/") + QLatin1String(name);
        QVERIFY2(notice.contains(QDir::toNativeSeparators(source) + QStringLiteral(": it could not be added to the library")),
                 qPrintable(notice));
        QVERIFY(QFileInfo::exists(source));
    }
    // The notice says the file is not a library of the kind expected.
    QVERIFY2(notice.contains(QStringLiteral("is not an Orvantis library")), qPrintable(notice));
    QCOMPARE(readAll(libraryFilePath()), page);
    const QString target = importFolderPath() + QStringLiteral("/Untitled");
    // The target folder is left without the copied files, the library file is byte-for-byte as it
    // was, and the sources remain.
    QVERIFY(QDir(target).entryList(QDir::Files).isEmpty());
}

void TestImportWidget::fullDiskNamesTheReason_data()
{
    QTest::addColumn<qint64>("room");
    QTest::newRow("no room at all") << qint64(0);
    // The second case allows half the clip's size, so the copy fails part way rather than at once.
    QTest::newRow("room for half the video") << QFileInfo(clip).size() / 2;
}

void TestImportWidget::fullDiskNamesTheReason()
{
    QFETCH(qint64, room);
    const QString source = putClip(home->path() + QStringLiteral("/Camera/clip.avi"));
    QVERIFY(!source.isEmpty());
    const QByteArray library = readAll(libraryFilePath());

    // The studio in a process of its own whose files may not grow past `room` bytes: writes
    // beyond fail as on a full disk.
    QProcess studio;
    studio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper imports `source` with its files capped at `room` bytes and prints to standard
    // output what the run reported.
    studio.start(QStringLiteral(ORVANTIS_TEST_HELPER), {QStringLiteral("import"), source, QString::number(room)});
    QVERIFY(studio.waitForFinished(60000));
    QCOMPARE(studio.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromLocal8Bit(studio.readAllStandardOutput()).trimmed();
    // Exit code 1 reports a failed import.
    QCOMPARE(studio.exitCode(), 1);

    const QString dest = importFolderPath() + QStringLiteral("/Untitled/clip.avi");
    // The notice names the source, the destination and the system's reason for the refused write.
    QVERIFY2(said.endsWith(QStringLiteral("%1: it could not be copied to \"%2\": File too large.")
                               .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(dest))),
             qPrintable(said));
    // Nothing half-copied, no empty folder, the library as it was, the source untouched.
    QCOMPARE(filesBelow(importFolderPath()), QStringList());
    // No file and no folder remains under the import folder.
    QCOMPARE(QDir(importFolderPath()).entryList(QDir::AllDirs | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(readAll(libraryFilePath()), library);
    // The source still matches the original clip byte for byte.
    QCOMPARE(readAll(source), readAll(clip));
}

void TestImportWidget::manyClipsWriteTheLibraryOnce()
{
    QStringList names;
    // Zero-padded names: i = 7 gives clip007.avi, so names sort in the order they were made.
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("clip%1.avi").arg(i, 3, 10, QLatin1Char('0'));
    const QString folder = folderOfClips(QStringLiteral("Camera"), names);

    // Every write of the library file ends in a new file taking its name (or in the file
    // being written in place); both are seen here, whoever does the writing.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The directory is watched rather than the file, since a file taking the library's name by
    // rename is a new file; IN_MOVED_TO sees such a rename and IN_CLOSE_WRITE a write in place.
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(inotify_add_watch(watch,
                              QFile::encodeName(QFileInfo(libraryFilePath()).absolutePath()).constData(),
                              IN_MOVED_TO | IN_CLOSE_WRITE) >= 0);

    QProcess studio;
    studio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A cap of 10000000000 bytes is far above what the 200 clips need.
    studio.start(QStringLiteral(ORVANTIS_TEST_HELPER),
                 {QStringLiteral("import"), folder, QStringLiteral("10000000000")});
    QVERIFY(studio.waitForFinished(300000));
    QCOMPARE(studio.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromLocal8Bit(studio.readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    QCOMPARE(studio.exitCode(), 0);

    int writes = 0;
    // The buffer is aligned for inotify_event so that events can be read through a cast pointer.
    alignas(inotify_event) char buffer[64 * 1024];
    // The descriptor is non-blocking, so read() returns -1 once the queue is drained and the loop
    // ends.
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // Only events naming the library file count; writes to files of other names in the
            // folder are ignored.
            if (event->len && QFileInfo(libraryFilePath()).fileName() == QFile::decodeName(event->name))
                ++writes;
            // Each record is a fixed header plus len bytes of name, so the next event starts right
            // after them.
            at += sizeof(inotify_event) + event->len;
        }
    }
    // 200 clips may cause at most 3 writes of the library file, proving it is not rewritten once
    // per clip.
    QVERIFY2(writes >= 1 && writes <= 3, qPrintable(QString::number(writes)));

    const QList<MediaItem> entries = libraryEntries();
    QCOMPARE(entries.size(), 200);
    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(QFileInfo(entries.at(i).value(QStringLiteral("filePath"))).fileName(), names.at(i));
    // A complete run leaves no journal behind.
    QVERIFY(!QFileInfo::exists(ImportJournal::path()));
}

void TestImportWidget::interruptedImportKeepsItsClips()
{
    QStringList names;
    // Two-digit names, clip00 to clip39, in creation order.
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("clip%1.avi").arg(i, 2, 10, QLatin1Char('0'));
    const QString folder = folderOfClips(QStringLiteral("Camera"), names);
    // Already in the library before the import: must stay there, once.
    QVERIFY(XMLParser().addItem(QStringLiteral("{earlier}"), QStringLiteral("/v/earlier.avi"),
                                QStringLiteral("/v/thumb/earlier.avi.jpg"), QStringLiteral("1 mb"),
                                QStringLiteral("320x240"), QStringLiteral("00:00:02"), LibraryList));

    // The studio dies (killed, as by a crash or a power cut) in the middle of the run.
    QProcess studio;
    studio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    studio.start(QStringLiteral(ORVANTIS_TEST_HELPER),
                 {QStringLiteral("import"), folder, QStringLiteral("10000000000")});
    QVERIFY(studio.waitForStarted());
    // Waits up to 120 s until the journal notes at least 3 clips, then kills the helper with
    // SIGKILL so it has no chance to clean up.
    QVERIFY(QTest::qWaitFor([] { return ImportJournal::read().size() >= 3; }, 120000));
    ::kill(pid_t(studio.processId()), SIGKILL);
    // The helper must be gone before the journal is read.
    QVERIFY(studio.waitForFinished());

    const QList<MediaItem> noted = ImportJournal::read();
    QVERIFY(noted.size() >= 3);
    // Fewer noted than named proves the kill came before the run ended.
    QVERIFY2(noted.size() < names.size(), "the run ended before it was cut short");
    // The library file was not written by the run: it still holds only the earlier entry.
    QCOMPARE(libraryEntries().size(), 1);

    // The next start puts every noted clip into the library, after what was there.
    QVERIFY(ImportJournal::recover());
    const QList<MediaItem> entries = libraryEntries();
    // Recovery appends one entry per noted clip after the earlier entry.
    QCOMPARE(entries.size(), 1 + noted.size());
    QCOMPARE(entries.first().value(QStringLiteral("id")), QStringLiteral("{earlier}"));
    // Noted clips follow the names in order, so entry 1 + i is names[i], each pointing at an
    // existing copy.
    for (int i = 0; i < noted.size(); ++i) {
        const MediaItem &entry = entries.at(1 + i);
        QCOMPARE(QFileInfo(entry.value(QStringLiteral("filePath"))).fileName(), names.at(i));
        QVERIFY(QFileInfo(entry.value(QStringLiteral("filePath"))).isFile());
        QCOMPARE(entry.value(QStringLiteral("resolution")), QStringLiteral("320x240"));
        QCOMPARE(entry.value(QStringLiteral("duration")), QStringLiteral("00:00:02"));
    }
    // Recovery removes the journal.
    QVERIFY(!QFileInfo::exists(ImportJournal::path()));
    // A second start finds nothing more to do.
    const QByteArray library = readAll(libraryFilePath());
    // With no journal left, a second recovery still succeeds and leaves the library file byte for
    // byte as it was.
    QVERIFY(ImportJournal::recover());
    QCOMPARE(readAll(libraryFilePath()), library);
}

// Generates main(), which creates the application object the widgets need and runs every private
// slot as a test.
QTEST_MAIN(TestImportWidget)
#include "tst_importwidget.moc"
