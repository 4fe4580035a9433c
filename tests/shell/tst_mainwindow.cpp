/*
 * Exercises the main window of the video program through its widgets, menus, toolbar buttons and
 * library tiles. A two-second test clip is made once for the whole run. Before each test a fresh
 * home is created and its data folders and library document are prepared; cleanup discards that
 * home afterwards. Each test adds the clips it needs with addLibraryClip before it builds a
 * MainWindow, because the window reads the library when it is constructed. Questions and messages
 * the window shows are collected and answered by a ModalWatcher.
 */
#include "core/appfolders.h"
#include "core/clinklable.h"
#include "library/clibrarylabel.h"
#include "library/videoprobe.h"
#include "library/xmlparser.h"
#include "libraryfixture.h"
#include "media/cexportimages.h"
#include "share/ctwitter.h"
#include "shell/caboutwidget.h"
#include "shell/mainwindow.h"
#include "testutils.h"
#include "watermark/ctextwatermark.h"
#include "watermark/watermarklabel.h"

#include <QAction>
#include <QHelpEvent>
#include <QMimeData>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>

namespace {

// Tile and toolbar labels may hold rich text. Parsing the text as HTML and taking the plain text
// lets the comparison ignore markup, so "<b>Share</b>" compares as "Share".
QString bareText(QLabel *label)
{
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

} // namespace

// QtTest runs these slots in the order they are declared. Each slot ending in _data supplies the
// rows for the test slot of the same name, which is then run once per row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAndToolbar();
    void menuEntries_data();
    void menuEntries();
    void twitterShortcut();
    void emptyLibraryDisablesControls();
    void tilesShowTheirVideos();
    void lateThumbnailIsShown();
    void disabledButtonsTellWhatTheyNeed_data();
    void disabledButtonsTellWhatTheyNeed();
    void switchingTilesAsksAboutWatermarks();
    void pressOnNameDoesNotSelect();
    void deleteCommands_data();
    void deleteCommands();
    void deletingLastVideoRemovesItsFolder();
    void deletingVideoTakesItsRotationBackup_data();
    void deletingVideoTakesItsRotationBackup();
    void closeRemovesOnlyOverlays();
    void exportAddsAlbumTile();
    void droppedFolderIsImported();
    void aboutBoxOpensOnce();

private:
    // Replaced in init and destroyed in cleanup, so no test sees the library, overlays or
    // snapshots left by another.
    std::unique_ptr<TestHome> home;
    // Holds the test clip for the whole run. The directory and the clip are removed when the test
    // object is destroyed.
    QTemporaryDir clips;
    // The same file is copied into the library under different folder and file names by each test
    // that needs videos.
    QString clip;
};

// Runs once before all tests. The length passed here matches the "Duration: 00:00:02" expected on
// each tile in tilesShowTheirVideos.
void TestMainWindow::initTestCase()
{
    clip = clips.path() + QStringLiteral("/clip.avi");
    QVERIFY(makeTestClip(clip, 2));
}

// Runs before every test. If a QVERIFY fails here, QtTest skips that test function.
void TestMainWindow::init()
{
    home = std::make_unique<TestHome>();
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    switchOffGettingStartedGuide();
}

void TestMainWindow::cleanup()
{
    // QtTest calls cleanup even after a test fails, so the home never carries over to the next
    // test.
    home.reset();
}

// Minimum and maximum sizes are both checked, which proves the window cannot be resized.
void TestMainWindow::windowAndToolbar()
{
    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Orvantis"));
    QCOMPARE(window.minimumSize(), QSize(1023, 678));
    QCOMPARE(window.maximumSize(), QSize(1023, 678));
    QCOMPARE(window.objectName(), QStringLiteral("this"));
    QVERIFY(window.acceptDrops());

    // Every listed button must exist, show no text, have a tooltip, measure 32x32 and take four
    // pictures from its style sheet.
    const QStringList buttons{"importBtn", "kestrelviewBtn", "webCamBtn", "deleteBtn", "playBtn", "pauseBtn", "stopBtn",
                              "rotateBtn", "imgWMBtn", "txtWMBtn", "exportBtn", "youtubeBtn", "facebookBtn",
                              "myspaceBtn", "mailBtn"};
    // Captures the resource path inside url(...): "url(:/img/a.png)" yields ":/img/a.png". It is
    // static, so the pattern is compiled only once.
    static const QRegularExpression picture(QStringLiteral("url\\((:/[^)]+)\\)"));
    for (const QString &name : buttons) {
        auto *button = window.findChild<QPushButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->text().isEmpty(), qPrintable(name));
        QVERIFY(!button->toolTip().isEmpty());
        QCOMPARE(button->size(), QSize(32, 32));
        // Four pictures each, all of them compiled in: normal, hover, pressed and, drawn apart
        // from the normal one, disabled.
        QStringList pictures;
        // globalMatch walks every url(...) in the style sheet in order. The test relies on the
        // disabled picture coming last.
        for (auto match = picture.globalMatch(button->styleSheet()); match.hasNext();) {
            const QString resource = match.next().captured(1);
            QVERIFY2(QFile::exists(resource), qPrintable(resource));
            pictures << resource;
        }
        // Exactly four pictures per button. A fifth or missing state fails here before the order
        // checks.
        QCOMPARE(pictures.size(), 4);
        QVERIFY2(button->styleSheet().contains(QStringLiteral(":disabled")), qPrintable(name));
        QVERIFY(pictures.last().endsWith(QStringLiteral("_disabled_32x32.png")));
        // The disabled picture must differ in pixels from the normal one, not just in file name.
        QVERIFY(QImage(pictures.last()) != QImage(pictures.first()));
    }
    QCOMPARE(window.findChild<QPushButton *>("webCamBtn")->toolTip(),
             QStringLiteral("Record a clip with the webcam"));
    QCOMPARE(window.findChild<QPushButton *>("exportBtn")->toolTip(), QStringLiteral("Process"));
    QCOMPARE(bareText(window.findChild<QLabel *>("label_12")), QStringLiteral("Share"));
    QCOMPARE(window.findChild<QWidget *>("viewWdgt")->size(), QSize(500, 420));
    // The watermark preview has the same size as the video view it is drawn over.
    QCOMPARE(window.watermarkPreview()->size(), QSize(500, 420));

    // The fixed-width window holds its columns side by side: nothing covers the video.
    window.show();
    // Geometry is only final once the window has been shown and exposed, so the positions are
    // mapped after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gives the widget's rectangle in window coordinates by mapping its top-left corner into the
    // window.
    const auto span = [&window](const char *name) {
        auto *widget = window.findChild<QWidget *>(QLatin1String(name));
        return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    };
    // The strict comparisons require the columns to run left to right without overlapping and to
    // end inside the window.
    QVERIFY(span("VideoWidget").right() < span("viewWdgt").left());
    QVERIFY(span("viewWdgt").right() < span("watermarkListWdgt").left());
    QVERIFY(span("watermarkListWdgt").right() < window.width());
    QCOMPARE(span("watermarkListWdgt").width(), 240);
}

// Each row gives the object names of the menu and the action, the action's text and its portable
// shortcut string. An empty shortcut means the action has none. An empty menu means the action
// must be in no menu at all.
void TestMainWindow::menuEntries_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");

    QTest::newRow("Import") << "menuFile" << "actionImport" << "Import" << "Ctrl+I";
    QTest::newRow("Import from Device") << "menuFile" << "actionImport_from_Device" << "Import from Device" << "Ctrl+Shift+D";
    QTest::newRow("Export") << "menuFile" << "actionExport" << "Export" << "Ctrl+Shift+E";
    QTest::newRow("Email") << "menuFile" << "actionEmail" << "Email" << "Ctrl+E";
    QTest::newRow("Facebook") << "menuPublish" << "actionFacebook" << "Facebook" << "Ctrl+F";
    QTest::newRow("Exit") << "menuFile" << "actionExit" << "Exit" << "";
    QTest::newRow("Play") << "menuEdit" << "actionPlay" << "Play" << "Ctrl+P";
    QTest::newRow("Pause") << "menuEdit" << "actionPause" << "Pause" << "Space";
    QTest::newRow("Stop") << "menuEdit" << "actionStop" << "Stop" << "Ctrl+S";
    QTest::newRow("Delete Selected Library") << "menuEdit" << "actionDelete" << "Delete Selected Library" << "";
    QTest::newRow("Delete All Library") << "menuEdit" << "actionDelete_All_Library" << "Delete All Library" << "";
    QTest::newRow("Delete Selected Album") << "menuEdit" << "actionDelete_Selected_Album" << "Delete Selected Album" << "";
    QTest::newRow("Delete All Album") << "menuEdit" << "actionDelete_All_Album" << "Delete All Album" << "";
    QTest::newRow("Remove all watermarks") << "menuEdit"
                                           << "actionRemove_all_watermarks"
                                           << "Remove all watermarks"
                                           << "";
    QTest::newRow("Image Watermark") << "menuWatermark" << "actionImage_Watermark" << "Image Watermark" << "Ctrl+Shift+I";
    QTest::newRow("Text Watermark") << "menuWatermark" << "actionText_Watermark" << "Text Watermark" << "Ctrl+Shift+T";
    QTest::newRow("Quick Start Guide") << "menuHelp" << "actionQuick_Start_Guide" << "Quick Start Guide" << "";
    QTest::newRow("Online Tutorials") << "menuHelp" << "actionONline_Tutorials" << "Online Tutorials" << "";
    QTest::newRow("About") << "menuHelp" << "actionAbout_Orvantis" << "About" << "";
    QTest::newRow("Twitter, in no menu") << "" << "actionTwitter" << "Twitter" << "Ctrl+T";
}

void TestMainWindow::menuEntries()
{
    QFETCH(QString, menu);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);

    MainWindow window;
    auto *entry = window.findChild<QAction *>(action);
    QVERIFY(entry);
    QCOMPARE(entry->text(), text);
    // QKeySequence parses the portable form, so "Ctrl+Shift+E" compares equal however the action's
    // shortcut was set. An empty string gives an empty sequence.
    QCOMPARE(entry->shortcut(), QKeySequence(shortcut));
    if (menu.isEmpty()) {
        // Every QMenu under the window is searched, including submenus, so the action must not be
        // reachable through any of them.
        for (QMenu *any : window.findChildren<QMenu *>())
            QVERIFY(!any->actions().contains(entry));
    } else {
        QVERIFY(window.findChild<QMenu *>(menu)->actions().contains(entry));
    }
    // The top-level order is checked again in every row. It does not depend on the row's data.
    const QStringList order{"File", "Edit", "View", "Help"};
    QStringList titles;
    for (QAction *top : window.menuBar()->actions())
        titles << top->text();
    QCOMPARE(titles, order);
}

// Ctrl+T is in no menu: the window itself carries it, and it opens the Twitter window.
void TestMainWindow::twitterShortcut()
{
    // A clip is needed so the window has a current video for the Twitter window to post (checked
    // just below).
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("post.avi")).isEmpty());
    MainWindow window;
    window.show();
    // A window-context shortcut only fires in the active window, so the test waits for activation
    // before the key click.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!window.currentVideo().isEmpty());
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    // QTRY polls, because the dialog may first appear after later events are processed.
    QTRY_VERIFY(window.twitterDialogWidget() && window.twitterDialogWidget()->isVisible());
    // Closed here so that the dialog does not outlive the window at the end of the test.
    window.twitterDialogWidget()->close();
}

// The library is empty because init gave this test a fresh home and no clips were added.
void TestMainWindow::emptyLibraryDisablesControls()
{
    MainWindow window;
    QVERIFY(window.libraryTileList().isEmpty() && window.albumTileList().isEmpty());
    QVERIFY(!window.findChild<QPushButton *>("deleteBtn")->isEnabled());
    for (const char *name : {"playBtn", "pauseBtn", "stopBtn", "mailBtn", "youtubeBtn", "exportBtn"})
        QVERIFY2(!window.findChild<QPushButton *>(name)->isEnabled(), name);
    QVERIFY(!window.findChild<QAction *>("actionPlay")->isEnabled());
    QCOMPARE(window.current(), nullptr);

    // Export with nothing selected says so instead of opening.
    ModalWatcher watcher;
    // The slot is called directly instead of clicking the button, because the disabled button
    // would ignore a click.
    window.on_exportBtn_clicked();
    QCOMPARE(watcher.texts, QStringList{QStringLiteral("Please select a video to process")});
}

void TestMainWindow::tilesShowTheirVideos()
{
    // Each clip goes into its own folder. The folder names are used exactly as the import step
    // names them.
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("first.avi")).isEmpty());
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled- 2"), QStringLiteral("second.avi")).isEmpty());
    // Thumbnails are written in the background, so the test waits up to 20 s for each one before
    // building the window.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(importFolderPath() + QStringLiteral("/Untitled- 2/thumb/second.avi.jpg")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(importFolderPath() + QStringLiteral("/Untitled/thumb/first.avi.jpg")), 20000);
    QTest::qWait(200); // let ffmpeg finish writing the last thumbnail

    MainWindow window;
    const QList<CLibraryLabel *> tiles = window.libraryTileList();
    // Tiles are listed in the order the clips were added: first.avi, then second.avi.
    QCOMPARE(tiles.size(), 2);
    QCOMPARE(tiles.at(0)->nameLine()->text(), QStringLiteral("first.avi"));
    QCOMPARE(tiles.at(1)->nameLine()->text(), QStringLiteral("second.avi"));
    for (CLibraryLabel *tile : tiles) {
        // Only direct children are taken, so labels nested deeper in the tile are not counted.
        const QList<QLabel *> labels = tile->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QStringList texts;
        bool thumbnail = false;
        for (QLabel *label : labels) {
            texts << label->text();
            // The thumbnail is found if any label holds a 50x50 pixmap. A label without a pixmap
            // gives a null pixmap and is ignored.
            thumbnail |= !label->pixmap().isNull() && label->pixmap().size() == QSize(50, 50);
        }
        QVERIFY(thumbnail);
        QVERIFY(texts.contains(QStringLiteral("Resolution: 320x240")));
        QVERIFY(texts.contains(QStringLiteral("Duration: 00:00:02")));
        // The library copy has the same size as the source clip, so sizeText of the source is
        // expected on the tile.
        QVERIFY(texts.contains(QStringLiteral("File Size: ") + sizeText(QFileInfo(clip).size())));
        QCOMPARE(tile->size(), QSize(260, 70));
    }
    // The first library tile is current and the video can be played.
    QCOMPARE(window.current(), tiles.first());
    QVERIFY(tiles.first()->isSelected() && !tiles.last()->isSelected());
    QCOMPARE(window.currentVideo(), importFolderPath() + QStringLiteral("/Untitled/first.avi"));
    QVERIFY(window.findChild<QPushButton *>("playBtn")->isEnabled());
    QVERIFY(window.findChild<QPushButton *>("deleteBtn")->isEnabled());
    // Choosing a tile shows its length beside the slider.
    QTest::mouseClick(tiles.last(), Qt::LeftButton, {}, QPoint(20, 60));
    QCOMPARE(window.current(), tiles.last());
    // A chosen tile shows its length padded with a space on each side.
    QCOMPARE(window.findChild<QLabel *>("videoTimeLbl")->text(), QStringLiteral(" 00:00:02 "));
    // The size probe learns the frame size for the watermarks.
    QTRY_COMPARE_WITH_TIMEOUT(window.watermarkPreview()->currentVideoSize(), QSize(320, 240), 10000);
}

// Builds the window while the thumbnail file is missing, then restores the file. The tile must
// pick the picture up without being rebuilt.
void TestMainWindow::lateThumbnailIsShown()
{
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("first.avi")).isEmpty());
    const QString thumb = thumbnailPathFor(importFolderPath() + QStringLiteral("/Untitled/first.avi"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(thumb), 20000);
    QTest::qWait(200); // let ffmpeg finish writing it
    // The panel is built while ffmpeg has not written the picture yet.
    const QString written = thumb + QStringLiteral(".later");
    // Renaming the file away makes the picture absent while the window is constructed.
    QVERIFY(QFile::rename(thumb, written));

    MainWindow window;
    CLibraryLabel *tile = window.libraryTileList().value(0);
    QVERIFY(tile);
    QVERIFY(!tile->hasThumbnail());
    // While the file is still missing, waiting alone must not give the tile a picture.
    QTest::qWait(500);
    QVERIFY(!tile->hasThumbnail());
    QVERIFY(QFile::rename(written, thumb));
    // Once the file is back, the tile shows it within 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(tile->hasThumbnail(), 2000);
}

// Rows state whether a clip is in the library, the button, whether it is enabled, and the tip it
// must show. Disabled buttons explain what is needed. For example, with a video loaded but not
// playing, "txtWMBtn" stays disabled and tells the user to play first.
void TestMainWindow::disabledButtonsTellWhatTheyNeed_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("tip");
    const QString select = QStringLiteral("Select a video first");
    QTest::newRow("empty, text") << false << QStringLiteral("txtWMBtn") << false << select;
    QTest::newRow("empty, image") << false << QStringLiteral("imgWMBtn") << false << select;
    QTest::newRow("empty, play") << false << QStringLiteral("playBtn") << false << select;
    QTest::newRow("empty, export") << false << QStringLiteral("exportBtn") << false << select;
    QTest::newRow("empty, mail") << false << QStringLiteral("mailBtn") << false << select;
    QTest::newRow("empty, delete") << false << QStringLiteral("deleteBtn") << false << QStringLiteral("Import a video first");
    QTest::newRow("empty, import") << false << QStringLiteral("importBtn") << true << QStringLiteral("Import");
    QTest::newRow("video, text") << true << QStringLiteral("txtWMBtn") << false << QStringLiteral("Play the video first");
    QTest::newRow("video, export") << true << QStringLiteral("exportBtn") << false
                                   << QStringLiteral("Apply a watermark first");
    QTest::newRow("video, play") << true << QStringLiteral("playBtn") << true << QStringLiteral("Play");
    QTest::newRow("video, delete") << true << QStringLiteral("deleteBtn") << true << QStringLiteral("Delete");
}

void TestMainWindow::disabledButtonsTellWhatTheyNeed()
{
    QFETCH(bool, video);
    QFETCH(QString, button);
    QFETCH(bool, enabled);
    QFETCH(QString, tip);
    if (video)
        QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("first.avi")).isEmpty());
    MainWindow window;
    auto *target = window.findChild<QPushButton *>(button);
    QVERIFY(target);
    QCOMPARE(target->isEnabled(), enabled);
    // The tip is decided when it is about to show, as the pointer rests on the button.
    QHelpEvent rest(QEvent::ToolTip, QPoint(16, 16), target->mapToGlobal(QPoint(16, 16)));
    QCoreApplication::sendEvent(target, &rest);
    QCOMPARE(target->toolTip(), tip);
    // The window's own lookup must agree with the tip set on the button.
    QCOMPARE(window.toolbarTip(target), tip);
}

void TestMainWindow::switchingTilesAsksAboutWatermarks()
{
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("first.avi")).isEmpty());
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled- 2"), QStringLiteral("second.avi")).isEmpty());
    MainWindow window;
    watermarkLabel *preview = window.watermarkPreview();
    // Gives the preview a frame size and commits one text watermark without starting the player,
    // so there is an applied watermark to lose.
    preview->setVideoSize(320, 240);
    preview->setImageMode(false);
    preview->createTextWatermark();
    preview->setText(QStringLiteral("mark"));
    QVERIFY(preview->commitCurrent().ok);

    CLibraryLabel *first = window.libraryTileList().at(0);
    CLibraryLabel *second = window.libraryTileList().at(1);
    {
        // The watcher is scoped so that the "No" answer applies only to this click.
        ModalWatcher watcher(QMessageBox::No);
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 60));
        QCOMPARE(watcher.texts, QStringList{QStringLiteral(
                                    "This removes all applied watermarks. Do you want to continue?")});
    }
    // Answering No keeps the first tile current and selected, and keeps its watermark.
    QCOMPARE(window.current(), first);
    QVERIFY(first->isSelected() && !second->isSelected());
    QCOMPARE(preview->appliedWatermarks().size(), 1);

    ModalWatcher watcher(QMessageBox::Yes);
    // Answering Yes switches tiles, clears the watermarks and loads the second tile's video.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 60));
    QCOMPARE(window.current(), second);
    QVERIFY(!first->isSelected() && second->isSelected());
    QVERIFY(preview->appliedWatermarks().isEmpty());
    QCOMPARE(window.currentVideo(), second->filePath());

    // A press on a tile that is already selected changes nothing.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 60));
    QCOMPARE(watcher.texts.size(), 1);
}

// A press on a tile's name line must leave the current tile unchanged. A press on the tile body
// still selects it.
void TestMainWindow::pressOnNameDoesNotSelect()
{
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("first.avi")).isEmpty());
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled- 2"), QStringLiteral("second.avi")).isEmpty());
    MainWindow window;
    CLibraryLabel *second = window.libraryTileList().at(1);
    QTest::mouseClick(second->nameLine(), Qt::LeftButton);
    QVERIFY(!second->isSelected());
    QCOMPARE(window.current(), window.libraryTileList().at(0));
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 60));
    QCOMPARE(window.current(), second);
}

// Every run starts with two library and two album tiles. The counts are what remain after
// answering Yes. The delete button removes the current library tile, the first one, so 1 library
// and 2 album tiles remain.
void TestMainWindow::deleteCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("libraryLeft");
    QTest::addColumn<int>("albumLeft");

    QTest::newRow("Delete button") << "deleteBtn" << "Are you sure you want to delete?" << 1 << 2;
    QTest::newRow("Delete All Library") << "actionDelete_All_Library" << "Are you sure you want to delete all libraries?" << 0 << 2;
    QTest::newRow("Delete Selected Album") << "actionDelete_Selected_Album" << "Are you sure you want to delete?" << 2 << 1;
    QTest::newRow("Delete All Album") << "actionDelete_All_Album" << "Are you sure you want to delete all album?" << 2 << 0;
}

void TestMainWindow::deleteCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, question);
    QFETCH(int, libraryLeft);
    QFETCH(int, albumLeft);

    // Each clip gets its own folder, which makes four folders under the import folder before any
    // delete.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!addLibraryClip(clip, QStringLiteral("Lib%1").arg(i), QStringLiteral("lib%1.avi").arg(i)).isEmpty());
        QVERIFY(!addLibraryClip(clip, QStringLiteral("Alb%1").arg(i), QStringLiteral("alb%1.avi").arg(i), AlbumList).isEmpty());
    }
    MainWindow window;
    // Select an album tile too, so the selected-album command has one to take.
    window.albumTileList().first()->setSelected(true);
    // The delete button is driven through its slot. The other commands are driven through their
    // menu actions.
    const auto run = [&] {
        if (command == QLatin1String("deleteBtn"))
            window.on_deleteBtn_clicked();
        else
            window.findChild<QAction *>(command)->trigger();
    };

    {
        // Answering No must show exactly the row's question and remove nothing, as checked by the
        // counts of 2 and 2 below.
        ModalWatcher no(QMessageBox::No);
        run();
        QCOMPARE(no.texts, QStringList{question});
    }
    QCOMPARE(window.libraryTileList().size(), 2);
    QCOMPARE(window.albumTileList().size(), 2);

    ModalWatcher yes(QMessageBox::Yes);
    run();
    QCOMPARE(window.libraryTileList().size(), libraryLeft);
    QCOMPARE(window.albumTileList().size(), albumLeft);
    // A new parser reads the document back, proving the deletions were saved and not only shown.
    XMLParser parser;
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), libraryLeft);
    QVERIFY(parser.readList(AlbumList).ok);
    QCOMPARE(parser.albumItems.size(), albumLeft);
    // The files went with their entries, and folders left without videos with them.
    const int folders = QDir(importFolderPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    // Each remaining entry keeps exactly one folder. For example, Delete All Library leaves 0 + 2
    // = 2 folders.
    QCOMPARE(folders, libraryLeft + albumLeft);
    // Expected in every row, including Delete All Library, which leaves no library tile.
    QVERIFY(window.findChild<QPushButton *>("deleteBtn")->isEnabled());
}

void TestMainWindow::deletingLastVideoRemovesItsFolder()
{
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("only.avi")).isEmpty());
    const QString folder = importFolderPath() + QStringLiteral("/Untitled");
    // Waits for the thumbnail, so the folder is complete before it is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + QStringLiteral("/thumb/only.avi.jpg")), 20000);
    QTest::qWait(200);

    MainWindow window;
    ModalWatcher yes(QMessageBox::Yes);
    window.on_deleteBtn_clicked();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(window.libraryTileList().isEmpty());
    // With no tile left, the window must not keep a pointer to the deleted tile.
    QCOMPARE(window.current(), nullptr); // the deleted tile is never used again
    QVERIFY(!window.findChild<QPushButton *>("deleteBtn")->isEnabled());
    QVERIFY(!window.findChild<QPushButton *>("playBtn")->isEnabled());
    // With no video, the label reads "00:00:00" with no padding, unlike the " 00:00:02 " shown for
    // a chosen tile.
    QCOMPARE(window.findChild<QLabel *>("videoTimeLbl")->text(), QStringLiteral("00:00:00"));
}

// Without a listed entry, restore_turned.avi is an unlisted copy that goes with the video. When it
// is a library entry of its own, it must survive.
void TestMainWindow::deletingVideoTakesItsRotationBackup_data()
{
    QTest::addColumn<bool>("backupListed");
    QTest::newRow("backup of a rotation") << false;
    QTest::newRow("a listed video of that name") << true;
}

void TestMainWindow::deletingVideoTakesItsRotationBackup()
{
    QFETCH(bool, backupListed);
    const QString folder = importFolderPath() + QStringLiteral("/Untitled");
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("turned.avi")).isEmpty());
    const QString backup = folder + QStringLiteral("/restore_turned.avi");
    if (backupListed)
        QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("restore_turned.avi")).isEmpty());
    else
        QVERIFY(QFile::copy(clip, backup));

    MainWindow window;
    // The delete below acts on the current tile, so the test first confirms that turned.avi comes
    // first.
    QCOMPARE(window.libraryTileList().first()->filePath(), folder + QStringLiteral("/turned.avi"));
    ModalWatcher yes(QMessageBox::Yes);
    window.on_deleteBtn_clicked();
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/turned.avi")));
    // The backup must exist exactly when it was listed as a video of its own.
    QCOMPARE(QFileInfo::exists(backup), backupListed);
}

// Closing the window empties the overlay folder but keeps snapshots, imported videos and the
// library document. The document must stay byte-for-byte the same.
void TestMainWindow::closeRemovesOnlyOverlays()
{
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("keep.avi")).isEmpty());
    QVERIFY(writeFile(overlayFolderPath() + QStringLiteral("/TextWatermark12.png"), "png"));
    QVERIFY(writeFile(overlayFolderPath() + QStringLiteral("/ImageWatermark7.png"), "png"));
    QVERIFY(writeFile(snapshotFolderPath() + QStringLiteral("/shot0001.png"), "frame"));
    const QByteArray document = readAll(libraryFilePath());

    auto window = std::make_unique<MainWindow>();
    window->show();
    // close returns true only when the window accepted the close event.
    QVERIFY(window->close());
    QVERIFY(QDir(overlayFolderPath()).isEmpty());
    QVERIFY(QFileInfo::exists(snapshotFolderPath() + QStringLiteral("/shot0001.png")));
    QVERIFY(QFileInfo::exists(importFolderPath() + QStringLiteral("/Untitled/keep.avi")));
    QCOMPARE(readAll(libraryFilePath()), document);
}

void TestMainWindow::exportAddsAlbumTile()
{
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("source.avi")).isEmpty());
    MainWindow window;
    watermarkLabel *preview = window.watermarkPreview();
    // The frame size comes from a probe that runs in the background, so the watermark is designed
    // only after the size is known.
    QTRY_COMPARE_WITH_TIMEOUT(preview->currentVideoSize(), QSize(320, 240), 10000);
    preview->setImageMode(false);
    preview->createTextWatermark();
    preview->setText(QStringLiteral("#C Orvantis"));
    preview->setPlacement(9);
    QVERIFY(preview->commitCurrent().ok);

    // Press Export in the dialog the main window opens, then let it run.
    QTimer::singleShot(0, &window, [&window] {
        window.exportDialogWidget()->findChild<QPushButton *>("btnExport")->click();
    });
    window.on_exportBtn_clicked();

    const QString output = exportFolderPath() + QStringLiteral("/Untitled/source.avi");
    // Checked without waiting, because the slot has already returned with the export done.
    QVERIFY(QFileInfo(output).size() > 0);
    QCOMPARE(window.albumTileList().size(), 1);
    QCOMPARE(QFileInfo(window.albumTileList().first()->filePath()).fileName(), QStringLiteral("source.avi"));
    // The watermarks stay on the video they were made for, which stays current, so another
    // export needs no new design.
    QCOMPARE(preview->appliedWatermarks().size(), 1);
    // The new album tile must not take the selection away from the source video.
    QCOMPARE(window.current(), window.libraryTileList().first());
    QVERIFY(window.libraryTileList().first()->isSelected());
    QVERIFY(!window.albumTileList().first()->isSelected());
    QCOMPARE(window.currentVideo(), window.libraryTileList().first()->filePath());
}

// A folder holds a video, a subfolder with an upper-case .AVI, and a text file. Only the two
// videos may become tiles.
void TestMainWindow::droppedFolderIsImported()
{
    const QString dropped = home->path() + QStringLiteral("/Holiday");
    QVERIFY(QDir().mkpath(dropped + QStringLiteral("/day two")));
    QVERIFY(QFile::copy(clip, dropped + QStringLiteral("/beach.avi")));
    QVERIFY(QFile::copy(clip, dropped + QStringLiteral("/day two/hike.AVI")));
    QVERIFY(writeFile(dropped + QStringLiteral("/notes.txt"), "not a video"));

    MainWindow window;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // The drop is only meaningful if the drag enter was accepted. A window that refuses the enter
    // event would not receive a drop from a real drag.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);

    // The import finishes in the background, so the tile count is polled for up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(window.libraryTileList().size(), 2, 20000);
    QStringList names;
    for (CLibraryLabel *tile : window.libraryTileList())
        names << tile->nameLine()->text();
    // Sorted, because the order in which the two files are imported is not fixed.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("beach.avi"), QStringLiteral("hike.AVI")}));
    // Dropped files are copied, never moved.
    QVERIFY(QFileInfo::exists(dropped + QStringLiteral("/beach.avi")));
}

// The About action creates a single box as a child of the window. Triggering the action again must
// show that same box instead of creating a second one.
void TestMainWindow::aboutBoxOpensOnce()
{
    MainWindow window;
    window.findChild<QAction *>("actionAbout_Orvantis")->trigger();
    const QList<CAboutWidget *> boxes = window.findChildren<CAboutWidget *>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->isVisible());
    QCOMPARE(boxes.first()->pos(), QPoint(249, 209));
    // The box is a separate top-level window even though it is parented to the main window.
    QVERIFY(boxes.first()->isWindow());

    boxes.first()->hide();
    window.findChild<QAction *>("actionAbout_Orvantis")->trigger();
    // After the box is hidden, the action shows the existing one again and the count stays at 1.
    QCOMPARE(window.findChildren<CAboutWidget *>().size(), 1);
    QVERIFY(boxes.first()->isVisible());
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
