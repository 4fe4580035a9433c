/*
 * End-to-end tests that drive the main window with a real ffmpeg and the real player. They open
 * the rotate window from the Rotate button, turn a library clip and check the file, its backup,
 * the tile, the stored thumbnail, the library document and the picture the player draws. They also
 * cover the watermark prompt, a library file that is not a library, and clips whose names clash
 * with the rotation's working names. initTestCase removes leftover scripts and builds a blue clip
 * with a red top-left square. init gives each test a fresh home with data folders and a library
 * document. Each test adds its clips before opening the window.
 */
#include "core/appfolders.h"
#include "core/platform.h"
#include "library/clibrarylabel.h"
#include "library/videoprobe.h"
#include "library/xmlparser.h"
#include "libraryfixture.h"
#include "media/crotate.h"
#include "media/videorotation.h"
#include "shell/mainwindow.h"
#include "testutils.h"
#include "watermark/calertsheetwidget.h"
#include "watermark/watermarklabel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// The square's colour, which shows which corner ends up where after a turn.
const QColor corner(Qt::red);
const QColor ground(Qt::blue);

// Whether `actual` is `expected` give or take what a video encoder changes.
bool near(const QColor &actual, const QColor &expected)
{
    // Each channel may differ by up to 59. For example, (200, 30, 40) is near red because 55, 30
    // and 40 are all below 60.
    return qAbs(actual.red() - expected.red()) < 60 && qAbs(actual.green() - expected.green()) < 60 &&
           qAbs(actual.blue() - expected.blue()) < 60;
}

// A 320x240 clip with a tone, three seconds long: blue, with a red square in its top-left corner.
bool makeCornerClip(const QString &path)
{
    // The string is split on single spaces, so no argument in it may contain a space.
    const QStringList arguments =
        QStringLiteral(
            "-v error -y -f lavfi -i color=c=blue:s=320x240:r=25,drawbox=x=0:y=0:w=40:h=40:color=red:t=fill "
            "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 3 -c:v mpeg4 -q:v 2 -c:a mp2")
            .split(QLatin1Char(' '));
    // A null result from runTool counts as failure.
    return !runTool(QStringLiteral("ffmpeg"), arguments + QStringList{path}).isNull();
}

struct Probed
{
    // Size and frame rate come from the first stream that is not audio, and the count covers the
    // audio streams.
    QSize size;
    double duration = 0;
    double frameRate = 0;
    int audioStreams = 0;
};

Probed probe(const QString &video)
{
    const QJsonObject top =
        QJsonDocument::fromJson(
            runTool(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("format=duration:stream=codec_type,width,height,r_frame_rate"),
                     QStringLiteral("-of"), QStringLiteral("json"), video}))
            .object();
    Probed result;
    for (const QJsonValue &value : top.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        // Later non-audio streams are ignored because size is already set.
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
            ++result.audioStreams;
        } else if (result.size.isEmpty()) {
            result.size = QSize(stream.value(QStringLiteral("width")).toInt(),
                                stream.value(QStringLiteral("height")).toInt());
            const QStringList rate =
                stream.value(QStringLiteral("r_frame_rate")).toString().split(QLatin1Char('/'));
            // r_frame_rate is a fraction like "25/1", giving 25. A missing or zero denominator
            // becomes 1, so "25" alone also gives 25.
            result.frameRate = rate.value(0).toDouble() / qMax(1.0, rate.value(1).toDouble());
        }
    }
    result.duration = top.value(QStringLiteral("format"))
                          .toObject()
                          .value(QStringLiteral("duration"))
                          .toString()
                          .toDouble();
    return result;
}

// What the screen shows of `widget`, mplayer's drawing included.
QImage screenOf(QWidget *widget)
{
    // Converted to RGB32 so pixelColor reads every grab the same way.
    return widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The box around the pixels of `image` that are near `colour`.
QRect boxOf(const QImage &image, const QColor &colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour))
                box |= QRect(x, y, 1, 1);
    return box;
}

QLabel *thumbnailLabel(CLibraryLabel *tile)
{
    for (QLabel *label : tile->findChildren<QLabel *>()) {
        // The thumbnail is told apart from the tile's other labels only by its 50x50 size.
        if (label->size() == QSize(50, 50))
            return label;
    }
    return nullptr;
}

// The thumbnail a tile shows, as drawn (50 x 50).
QImage shownThumbnail(CLibraryLabel *tile)
{
    QLabel *label = thumbnailLabel(tile);
    // A null image when there is no label or it holds no pixmap.
    return label ? label->pixmap().toImage() : QImage();
}

} // namespace

class TestRotateWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leftTurnReachesFileTileLibraryAndPlayer();
    void rotateStopsThePlayerAndAsksAboutWatermarks();
    void libraryThatCannotRecordIsReported();
    void namesOfOtherVideosAreNeverTaken_data();
    void namesOfOtherVideosAreNeverTaken();

private:
    // Searches the main window's children by object name, and gives null when none has it.
    template <typename T> T *child(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
    void openWindow()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Presses Rotate and waits for its window; null when none comes.
    CRotate *openRotation()
    {
        child<QPushButton>("rotateBtn")->click();
        QDeadlineTimer deadline(5000);
        // Polls every 20 ms for up to 5 s, because the window may come late, or never when a
        // prompt is refused or the rotation is not allowed.
        while (!(window->rotateWindow() && window->rotateWindow()->isVisible()) && !deadline.hasExpired())
            QTest::qWait(20);
        return window->rotateWindow() && window->rotateWindow()->isVisible() ? window->rotateWindow()
                                                                             : nullptr;
    }

    // Each test's home, dropped in cleanup after the window.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<MainWindow> window;
    QTemporaryDir clips;
    QString clip;
};

void TestRotateWindow::initTestCase()
{
    // A stand-in left behind by a run that was killed would take the real tool's place.
    QFile::remove(programFolderPath() + QStringLiteral("/mplayer"));
    QFile::remove(toolFolderPath() + QStringLiteral("/ffmpeg"));
    clip = clips.path() + QStringLiteral("/clip.avi");
    // The corner clip is 320x240 at 25 frames a second, so a left turn puts the square at the
    // bottom left.
    QVERIFY(makeCornerClip(clip));
}

void TestRotateWindow::init()
{
    home = std::make_unique<TestHome>();
    // Switched off before any window is built.
    switchOffGettingStartedGuide();
    QVERIFY(setUpDataFolders().ok);
    // The library document must exist before addLibraryClip records clips in it.
    QVERIFY(XMLParser().ensureDocument().ok);
}

void TestRotateWindow::cleanup()
{
    // The window goes before the home its files live in.
    window.reset();
    home.reset();
}

void TestRotateWindow::leftTurnReachesFileTileLibraryAndPlayer()
{
    // The clip is recorded in the library under the folder "Untitled" as "clip.avi", before the
    // window that reads it opens.
    const QString id = addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("clip.avi"));
    QVERIFY(!id.isEmpty());
    openWindow();
    CLibraryLabel *tile = window->libraryTileList().value(0);
    QVERIFY(tile);
    // The first tile is the current one, so Rotate acts on it.
    QCOMPARE(window->current(), tile);
    const QString video = tile->filePath();
    QCOMPARE(tile->resolutionText(), QStringLiteral("Resolution: 320x240"));
    const QByteArray original = readAll(video);
    const Probed before = probe(video);
    QCOMPARE(before.size, QSize(320, 240));

    CRotate *rotation = openRotation();
    QVERIFY(rotation);
    QCOMPARE(rotation->video(), video);
    // The left turn is preselected.
    QVERIFY(rotation->findChild<QRadioButton *>(QStringLiteral("leftrBtn"))->isChecked());
    QSignalSpy closed(rotation, &CRotate::closed);
    rotation->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QVERIFY(closed.wait(60000));

    // The file: turned a quarter to the left, as long as before, with its sound.
    const Probed after = probe(video);
    QCOMPARE(after.size, QSize(240, 320));
    // The length may differ by at most one frame, which is 0.04 s at 25 frames a second.
    QVERIFY2(qAbs(after.duration - before.duration) <= 1.0 / before.frameRate,
             qPrintable(QStringLiteral("%1 s, was %2 s").arg(after.duration).arg(before.duration)));
    QCOMPARE(after.audioStreams, 1);
    const QImage frame = frameAt(video, 1.0, home->path());
    QCOMPARE(frame.size(), QSize(240, 320));
    // A left turn sends (x, y) to (y, 319 - x), so the square's x 0 to 39 and y 0 to 39 land at x
    // 0 to 39 and y 280 to 319. Point (10, 310) is red, while (10, 10) and (230, 310) are blue.
    QVERIFY(near(frame.pixelColor(10, 310), corner));
    QVERIFY(near(frame.pixelColor(10, 10), ground));
    QVERIFY(near(frame.pixelColor(230, 310), ground));
    // The backup holds the original bytes.
    QCOMPARE(readAll(backupPathFor(video)), original);

    // The tile follows, its thumbnail once ffmpeg has written it.
    QCOMPARE(tile->resolutionText(), QStringLiteral("Resolution: 240x320"));
    QCOMPARE(tile->durationText(), QStringLiteral("Duration: 00:00:03"));
    QCOMPARE(tile->thumbPath(), thumbnailPathFor(video));
    // Stored small, upright as the video now is.
    QTRY_COMPARE_WITH_TIMEOUT(QImage(tile->thumbPath()).size(), QSize(120, 160), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownThumbnail(tile).isNull(), 10000);
    // At 50x50 the square shows near the bottom-left corner, at (2, 47).
    QVERIFY(near(shownThumbnail(tile).pixelColor(2, 47), corner));
    QVERIFY(near(shownThumbnail(tile).pixelColor(2, 2), ground));

    // The player knows the new size and shows the turned picture: taller than wide.
    QTRY_COMPARE_WITH_TIMEOUT(window->watermarkPreview()->currentVideoSize(), QSize(240, 320), 5000);
    QVERIFY(child<QPushButton>("playBtn")->isEnabled());
    QVERIFY(child<QPushButton>("rotateBtn")->isEnabled());
    child<QPushButton>("playBtn")->click();
    auto *view = child<QWidget>("viewWdgt");
    // The player is drawing once blue spans the view's height to within 10 pixels.
    QTRY_VERIFY_WITH_TIMEOUT(boxOf(screenOf(view), ground).height() > view->height() - 10, 10000);
    const QImage shown = screenOf(view);
    const QRect picture = boxOf(shown, ground) | boxOf(shown, corner);
    QVERIFY2(picture.width() < picture.height(),
             qPrintable(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())));
    const QRect square = boxOf(shown, corner);
    QVERIFY(square.isValid());
    // The square lies within 5 pixels of the picture's left and bottom edges, where a left turn
    // puts it.
    QVERIFY(square.left() - picture.left() < 5 && picture.bottom() - square.bottom() < 5);
    child<QPushButton>("stopBtn")->click();

    // The library document holds the new values, so a new start shows them.
    XMLParser parser;
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 1);
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("id")), id);
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("resolution")), QStringLiteral("240x320"));
    // The library item keeps the thumbnail's path under "path".
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("path")), thumbnailPathFor(video));
    window.reset();
    // A new window reads only the library document, so these checks prove the values were stored.
    openWindow();
    tile = window->libraryTileList().value(0);
    QVERIFY(tile);
    QCOMPARE(tile->resolutionText(), QStringLiteral("Resolution: 240x320"));
    QVERIFY(near(shownThumbnail(tile).pixelColor(2, 47), corner));

    // Restore goes back one step, in the tile and the library too. Opened over the playing
    // turned video, the window shows its paused frame; once the turn is undone, no picture of
    // the turned version stays on screen.
    child<QPushButton>("playBtn")->click();
    view = child<QWidget>("viewWdgt");
    QTRY_VERIFY_WITH_TIMEOUT(boxOf(screenOf(view), ground).height() > view->height() - 10, 10000);
    rotation = openRotation();
    QVERIFY(rotation);
    // A paused frame is shown in the preview while the rotate window is open.
    QTRY_VERIFY(!window->watermarkPreview()->pixmap().isNull());
    QSignalSpy restored(rotation, &CRotate::closed);
    rotation->findChild<QPushButton *>(QStringLiteral("restoreBtn"))->click();
    // Restore finishes within the click.
    QCOMPARE(restored.size(), 1);
    // No blue pixel may stay in the view.
    QTRY_VERIFY2(boxOf(screenOf(view), ground).isEmpty(), "a still of the turned video stays on screen");
    QCOMPARE(readAll(video), original);
    QVERIFY(!QFileInfo::exists(backupPathFor(video)));
    QCOMPARE(tile->resolutionText(), QStringLiteral("Resolution: 320x240"));
    // The rebuilt thumbnail has the square back in its top-left corner.
    QTRY_VERIFY_WITH_TIMEOUT(near(shownThumbnail(tile).pixelColor(2, 2), corner), 10000);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("resolution")), QStringLiteral("320x240"));
}

void TestRotateWindow::rotateStopsThePlayerAndAsksAboutWatermarks()
{
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("clip.avi")).isEmpty());
    openWindow();
    const QString video = window->currentVideo();

    child<QPushButton>("playBtn")->click();
    // The player process runs before the watermark is committed.
    QTRY_VERIFY_WITH_TIMEOUT(window->player() && window->player()->state() == QProcess::Running, 5000);
    watermarkLabel *preview = window->watermarkPreview();
    preview->setVideoSize(320, 240);
    preview->setImageMode(false);
    preview->createTextWatermark();
    preview->setText(QStringLiteral("mark"));
    // An applied text watermark makes Rotate ask first.
    QVERIFY(preview->commitCurrent().ok);

    {
        // Scoped so this watcher, which answers No, is gone before the Yes watcher below.
        ModalWatcher no(QMessageBox::No);
        child<QPushButton>("rotateBtn")->click();
        QCOMPARE(no.texts, QStringList{QStringLiteral(
                               "This removes all applied watermarks. Do you want to continue?")});
    }
    // Answering No keeps the watermark and the player.
    QCOMPARE(preview->appliedWatermarks().size(), 1);
    QVERIFY(window->player());

    ModalWatcher yes(QMessageBox::Yes);
    CRotate *rotation = openRotation();
    QVERIFY(rotation);
    // The Yes answer was given once, for this press.
    QCOMPARE(yes.texts.size(), 1);
    QVERIFY(preview->appliedWatermarks().isEmpty());
    // The video no longer plays while its file may change.
    QVERIFY(!window->player());
    QVERIFY(!window->isPlaying());

    // A second press shows the same window.
    child<QPushButton>("rotateBtn")->click();
    QCOMPARE(window->rotateWindow(), rotation);

    // Leaving without a turn gives the controls back and changes nothing.
    QSignalSpy closed(rotation, &CRotate::closed);
    // The preselected turn makes close ask first, as in the rotate window's own tests.
    QVERIFY(!rotation->close());
    QVERIFY(rotation->alertSheetWidget());
    rotation->alertSheetWidget()->findChild<QPushButton *>(QStringLiteral("btnDontApply"))->click();
    QCOMPARE(closed.size(), 1);
    QVERIFY(child<QPushButton>("playBtn")->isEnabled());
    QVERIFY(child<QPushButton>("rotateBtn")->isEnabled());
    // Don't Apply leaves the video and makes no backup.
    QCOMPARE(readAll(video), readAll(clip));
    QVERIFY(!QFileInfo::exists(backupPathFor(video)));

    // A new press makes a new window.
    const QPointer<CRotate> old = rotation;
    QVERIFY(openRotation());
    // The QPointer turns null once the old window has been deleted.
    QVERIFY(old.isNull());
}

void TestRotateWindow::libraryThatCannotRecordIsReported()
{
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("clip.avi")).isEmpty());
    openWindow();
    CLibraryLabel *tile = window->libraryTileList().value(0);
    QVERIFY(tile);
    // Someone else's file took the library's place while the studio ran.
    const QByteArray foreign("<!DOCTYPE html>\n<html><body>not a library</body></html>\n");
    QVERIFY(writeFile(libraryFilePath(), foreign));

    CRotate *rotation = openRotation();
    QVERIFY(rotation);
    QSignalSpy closed(rotation, &CRotate::closed);
    ModalWatcher watcher;
    rotation->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QVERIFY(closed.wait(60000));
    // The message may appear only after closed, hence QTRY.
    QTRY_COMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().startsWith(
                 QStringLiteral("The library could not record what the video is like now. "
                                "The file \"%1\" is not an Orvantis library.")
                     .arg(libraryFilePath())),
             qPrintable(watcher.texts.first()));
    // The video and its tile have turned all the same; the file is left as it was.
    QCOMPARE(tile->resolutionText(), QStringLiteral("Resolution: 240x320"));
    // The other file is not overwritten.
    QCOMPARE(readAll(libraryFilePath()), foreign);
}

void TestRotateWindow::namesOfOtherVideosAreNeverTaken_data()
{
    QTest::addColumn<QString>("other");
    // Each row names a second library clip after one of the working names that rotating "clip.avi"
    // needs.
    QTest::newRow("what ffmpeg writes") << "demo_clip.avi";
    QTest::newRow("the backup") << "restore_clip.avi";
}

void TestRotateWindow::namesOfOtherVideosAreNeverTaken()
{
    QFETCH(QString, other);
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), QStringLiteral("clip.avi")).isEmpty());
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Untitled"), other).isEmpty());
    openWindow();
    // The first clip added is the current video.
    QCOMPARE(QFileInfo(window->currentVideo()).fileName(), QStringLiteral("clip.avi"));

    ModalWatcher watcher;
    child<QPushButton>("rotateBtn")->click();
    QCOMPARE(watcher.texts,
             QStringList{QStringLiteral("\"clip.avi\" cannot be rotated: rotating it needs the name "
                                        "\"%1\" beside it, and another video of your library has that "
                                        "name.")
                             .arg(other)});
    // No rotate window is created.
    QVERIFY(!window->rotateWindow());
}

QTEST_MAIN(TestRotateWindow)
#include "tst_rotatewindow.moc"
