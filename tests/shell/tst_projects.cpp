// Watermark projects as the main window saves and loads them: a stand-in player that records
// its commands, a paused frame in the snapshot folder, the real renderer.

#include "core/appfolders.h"
#include "core/platform.h"
#include "libraryfixture.h"
#include "shell/mainwindow.h"
#include "testutils.h"
#include "watermark/cimagewatermark.h"
#include "watermark/ctextwatermark.h"
#include "watermark/cwatermarklistwidget.h"
#include "watermark/watermarklabel.h"
#include "watermark/watermarkproject.h"
#include "watermarkfixture.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    // Both pictures are brought to ARGB32 so that alpha and colour are read from one format,
    // whatever format each file was stored in.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    // A size mismatch returns 256, one more than any channel difference can be (0 to 255), so
    // every caller's tolerance fails on it.
    if (x.size() != y.size())
        return 256;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            // The result is the biggest single-channel gap anywhere; e.g. pixels (alpha 255, red
            // 10) and (alpha 250, red 12) with equal green and blue give 5.
            largest = std::max({largest, qAbs(qAlpha(p) - qAlpha(q)), qAbs(qRed(p) - qRed(q)),
                                qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

// Each test gets a fresh home and a stub player from init; startSession then builds the window,
// and cleanup tears all three down.
class TestProjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roundTripIntoFreshSession();
    void anotherVideoSize();
    void refusedFilesChangeNothing_data();
    void refusedFilesChangeNothing();
    void fileMenuActions();

private:
    // A studio playing the library's clip, paused on a frame of `videoSize` for the editors.
    void startSession(const QSize &videoSize);
    // A text, a picture and a hidden text, applied as the editors apply them.
    void applyWatermarks();
    // The overlay picture of each applied watermark as written to the overlay folder, in the order
    // of appliedWatermarks.
    QList<QImage> overlays() const;
    watermarkLabel *preview() const { return window->watermarkPreview(); }

    // Holds the clip made once in initTestCase and shared by every test.
    QTemporaryDir clips;
    QString clip;
    std::unique_ptr<TestHome> home;
    // Stands in for mplayer in the program folder and records what it is sent, so no real player
    // runs.
    std::unique_ptr<StubTool> slave;
    std::unique_ptr<MainWindow> window;
    // Path of the badge picture that init writes and applyWatermarks uses as the image watermark.
    QString picture;
};

void TestProjects::initTestCase()
{
    // A stand-in a killed run left behind would answer the library's probes.
    QFile::remove(programFolderPath() + QStringLiteral("/mplayer"));
    // Made once for the whole run; init puts it into each test's fresh library.
    clip = clips.filePath(QStringLiteral("clip.avi"));
    QVERIFY(makeTestClip(clip, 2));
}

void TestProjects::init()
{
    // A new home per test, so libraries, overlays and projects written by one test never reach the
    // next.
    home = std::make_unique<TestHome>();
    QVERIFY(setUpLibraryWith(clip, QStringLiteral("clip.avi")));
    slave = std::make_unique<StubTool>(programFolderPath(), QStringLiteral("mplayer"), slaveInputRecorder);
    picture = home->path() + QStringLiteral("/badge.png");
    // Colour and alpha vary over the badge (green x*6 up to 234, blue y*10 up to 230, alpha
    // 255-x*3 down to 138), so a round trip that flattened or dropped transparency would change
    // the overlays.
    QImage badge(40, 24, QImage::Format_ARGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            badge.setPixel(x, y, qRgba(200, x * 6, y * 10, 255 - x * 3));
    QVERIFY(badge.save(picture));
}

void TestProjects::cleanup()
{
    // Torn down in reverse order of creation: the window goes first, while the stub player and the
    // home it uses still exist.
    window.reset();
    slave.reset();
    home.reset();
}

void TestProjects::startSession(const QSize &videoSize)
{
    // The previous session is closed before its replacement is built, since make_unique constructs
    // the new window before the old one is destroyed.
    if (window)
        window->close();
    window = std::make_unique<MainWindow>();
    window->show();
    window->findChild<QPushButton *>(QStringLiteral("playBtn"))->click();
    QVERIFY(window->player());
    // Allows up to five seconds for the stub player process to reach Running.
    QTRY_COMPARE_WITH_TIMEOUT(window->player()->state(), QProcess::Running, 5000);
    QVERIFY(window->isVideoLoaded());
    // The paused frame the editors work on is this file in the snapshot folder, filled in one
    // colour at the size asked for.
    QImage frame(videoSize, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    QVERIFY(frame.save(snapshotFolderPath() + QStringLiteral("/shot0001.png")));
    // Sets the frame size the overlays are rendered at, e.g. 320x240 overlays for a 320x240
    // session.
    preview()->setVideoSize(videoSize.width(), videoSize.height());
}

void TestProjects::applyWatermarks()
{
    // Every text style the editor offers is set, so a save and load has to carry each of them.
    watermarkLabel *label = preview();
    label->setImageMode(false);
    label->createTextWatermark();
    label->setText(QStringLiteral("#C Orvantis\nproject"));
    label->setFontFamily(QStringLiteral("Liberation Serif,12,-1,5,400,0,0,0,0,0"));
    label->setTextSize(18);
    label->setBold(true);
    label->setItalic(true);
    label->setUnderline(true);
    label->setAlignment(2);
    label->setTextColor(QColor(20, 200, 90));
    label->setTextRotation(20);
    label->setTextOpacity(7);
    label->setPlacement(9);
    label->setTextXOffset(12);
    label->setTextYOffset(6);
    label->setRecordedPlacement(9);
    // commitCurrent must succeed; otherwise the watermark is not applied and the count checked
    // below is wrong.
    QVERIFY(label->commitCurrent().ok);

    label->setImageMode(true);
    // The picture watermark takes the badge file, which roundTripIntoFreshSession later deletes
    // before loading.
    label->createImageWatermark();
    label->setPendingImage(picture);
    label->setImageRotation(30);
    label->setImageOpacity(6);
    label->setPlacement(3);
    label->setImageXOffset(-5);
    label->setImageYOffset(4);
    label->setRecordedPlacement(3);
    QVERIFY(label->commitCurrent().ok);

    label->setImageMode(false);
    label->createTextWatermark();
    label->setText(QStringLiteral("hidden"));
    label->setPlacement(1);
    QVERIFY(label->commitCurrent().ok);
    // Hidden after it is applied, so projects must also carry a watermark's hidden state.
    label->newText()->hide();
    QCOMPARE(label->appliedWatermarks().size(), 3);
}

QList<QImage> TestProjects::overlays() const
{
    // Waits for pending overlay writes first, so a file is never read while still being written.
    preview()->waitForOverlayWrites();
    QList<QImage> pictures;
    for (const CWatermark *watermark : preview()->appliedWatermarks())
        pictures << QImage(overlayFolderPath() + QStringLiteral("/") + watermark->overlayFileName());
    return pictures;
}

void TestProjects::roundTripIntoFreshSession()
{
    startSession(QSize(320, 240));
    applyWatermarks();
    const QString project = home->path() + QStringLiteral("/design.wlt");
    QVERIFY(window->saveWatermarkProject(project).ok);
    QList<WatermarkDesign> saved;
    for (const CWatermark *watermark : preview()->appliedWatermarks())
        saved << designOf(watermark);
    const QList<QImage> savedOverlays = overlays();

    // The studio closes (its overlays go) and the picture is gone from where it was: the
    // project needs neither.
    window->close();
    // With the badge file gone, the loaded picture watermark can only come from what the project
    // itself holds.
    QVERIFY(QFile::remove(picture));
    startSession(QSize(320, 240));
    const Outcome loaded = window->loadWatermarkProject(project);
    QVERIFY2(loaded.ok, qPrintable(loaded.message));

    const QList<CWatermark *> applied = preview()->appliedWatermarks();
    QCOMPARE(applied.size(), 3);
    // The loop stops at the first mismatch so one failure is reported, not three.
    for (int i = 0; i < 3 && !QTest::currentTestFailed(); ++i)
        compareDesigns(designOf(applied.at(i)), saved.at(i), false);
    // Later checks index into loaded overlays and rows, which are meaningless after a design
    // mismatch.
    if (QTest::currentTestFailed())
        return;
    const QList<QImage> loadedOverlays = overlays();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(loadedOverlays.at(i).size(), QSize(320, 240));
        // A difference of at most 2 per channel allows for rounding when the loaded watermarks
        // render their overlays again.
        QVERIFY2(largestDifference(loadedOverlays.at(i), savedOverlays.at(i)) <= 2,
                 qPrintable(QString::number(i)));
    }

    // Listed as applied ones are, the hidden one unticked; ready to export.
    const QList<CWatermarkListWidget *> rows = window->watermarkRows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0)->textWatermark(), applied.at(0));
    QCOMPARE(rows.at(1)->imageWatermark(), applied.at(1));
    // The badge was saved as a PNG, which the row shows as its type.
    QCOMPARE(rows.at(1)->type()->text(), QStringLiteral("PNG"));
    QVERIFY(rows.at(0)->enableBox()->isChecked());
    // The third watermark, hidden before saving, comes back unticked and hidden.
    QVERIFY(!rows.at(2)->enableBox()->isChecked());
    QVERIFY(applied.at(2)->isHidden());
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("exportBtn"))->isEnabled());

    // In the File menu, right after Export.
    const QList<QAction *> file = window->findChild<QMenu *>(QStringLiteral("menuFile"))->actions();
    const qsizetype exportAt = file.indexOf(window->findChild<QAction *>(QStringLiteral("actionExport")));
    QCOMPARE(file.at(exportAt + 1)->text(), QStringLiteral("Save Watermark"));
    QCOMPARE(file.at(exportAt + 2)->text(), QStringLiteral("Load Watermark"));
}

void TestProjects::anotherVideoSize()
{
    startSession(QSize(320, 240));
    applyWatermarks();
    const QString project = home->path() + QStringLiteral("/design.wlt");
    QVERIFY(window->saveWatermarkProject(project).ok);
    QList<QRect> small;
    for (const CWatermark *watermark : preview()->appliedWatermarks())
        small << watermark->overlayExtent().drawn;

    startSession(QSize(640, 480));
    QVERIFY(window->loadWatermarkProject(project).ok);
    const QList<CWatermark *> applied = preview()->appliedWatermarks();
    // The overlays follow the new session's frame, not the 320x240 size the project was saved at.
    QCOMPARE(overlays().first().size(), QSize(640, 480));
    // Text and picture land in the same place at the same proportion of the frame.
    for (int i = 0; i < 2; ++i) {
        const QRect big = applied.at(i)->overlayExtent().drawn;
        const QString boxes = QStringLiteral("%1: %2,%3 %4x%5 against %6,%7 %8x%9")
                                  .arg(i)
                                  .arg(big.x())
                                  .arg(big.y())
                                  .arg(big.width())
                                  .arg(big.height())
                                  .arg(small.at(i).x())
                                  .arg(small.at(i).y())
                                  .arg(small.at(i).width())
                                  .arg(small.at(i).height());
        // Doubling the frame doubles the centre: the centre in the 640x480 frame must be within 8
        // pixels (Manhattan) of twice the 320x240 one.
        QVERIFY2((big.center() - small.at(i).center() * 2).manhattanLength() <= 8, qPrintable(boxes));
        // The width must scale too: a 50-pixel-wide small box needs a big one 90 to 110 pixels
        // wide.
        QVERIFY2(qAbs(big.width() - 2 * small.at(i).width()) <= small.at(i).width() / 5, qPrintable(boxes));
    }
}

void TestProjects::refusedFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("said");

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    WatermarkDesign text;
    text.text = QStringLiteral("from the file");
    // A valid project with one text, from which the damaged and newer rows are derived.
    const QByteArray good = projectDocument({QSize(320, 240), {text}});

    QTest::newRow("foreign") << png << "is not a watermark project file";
    // Cutting the last 20 bytes leaves a truncated document.
    QTest::newRow("damaged") << good.left(good.size() - 20) << "is damaged";
    QTest::newRow("newer") << QByteArray(good).replace("\"version\": 1", "\"version\": 99")
                           << "newer version";
}

void TestProjects::refusedFilesChangeNothing()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, said);

    startSession(QSize(320, 240));
    // Applied and listed, as a project load leaves them.
    applyWatermarks();
    const QString good = home->path() + QStringLiteral("/good.wlt");
    // Saving and loading the good project first means the refused load is measured against the
    // state a project load produces.
    QVERIFY(window->saveWatermarkProject(good).ok);
    QVERIFY(window->loadWatermarkProject(good).ok);
    const QList<CWatermark *> applied = preview()->appliedWatermarks();
    const QList<CWatermarkListWidget *> rows = window->watermarkRows();
    QCOMPARE(rows.size(), 3);
    const QList<QImage> before = overlays();

    const QString path = home->path() + QStringLiteral("/refused.wlt");
    QVERIFY(writeFile(path, document));
    const Outcome loaded = window->loadWatermarkProject(path);
    QVERIFY(!loaded.ok);
    QVERIFY2(loaded.message.contains(said), qPrintable(loaded.message));

    // The very same watermark objects and row widgets must remain, not equal copies.
    QCOMPARE(preview()->appliedWatermarks(), applied);
    QCOMPARE(window->watermarkRows(), rows);
    const QList<QImage> after = overlays();
    // Each overlay picture must be identical, pixel for pixel, to its state before the refused
    // load.
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(after.at(i), before.at(i));
    // The pictures the applied watermarks show are still there.
    QVERIFY(QFileInfo::exists(qobject_cast<CImageWatermark *>(applied.at(1))->sourcePath()));
}

void TestProjects::fileMenuActions()
{
    // Answers the file dialog that opens next with `name` (in the test's home) and OK.
    const auto answerFileDialog = [this](const QString &name) {
        // The dialog runs modally inside trigger, so a timer checks every 20 ms from within that
        // loop until a visible file dialog is the active modal widget.
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, poll, [this, poll, name] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // The timer removes itself on its first successful pass, so one call answers exactly
            // one dialog.
            poll->deleteLater();
            // Typed into the name field, as a user does.
            dialog->setDirectory(home->path());
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            // Called by name through the meta-object system, as a queued user action would reach
            // the dialog.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll->start(20);
    };
    const auto trigger = [this](const char *action) {
        window->findChild<QAction *>(QLatin1String(action))->trigger();
    };

    // No video playing: nothing to put a project on.
    window = std::make_unique<MainWindow>();
    window->show();
    {
        ModalWatcher watcher;
        trigger("actionLoad_Watermark");
        // Exactly one message appears, and no file dialog is answered or needed.
        QCOMPARE(watcher.texts.size(), 1);
        QVERIFY2(watcher.texts.first().startsWith(QStringLiteral("Please play the video")),
                 qPrintable(watcher.texts.first()));
    }

    // Nothing to save: said, nothing asked.
    startSession(QSize(320, 240));
    {
        ModalWatcher watcher;
        trigger("actionSave_Watermark");
        QCOMPARE(watcher.texts, QStringList{QStringLiteral("There are no applied watermarks to save yet.")});
    }

    applyWatermarks();
    // Set up before trigger, because the dialog opened by trigger blocks until answered.
    answerFileDialog(QStringLiteral("my design"));
    trigger("actionSave_Watermark");
    // The name typed without its ending gets ".wlt".
    WatermarkProject saved;
    // The file exists only if ".wlt" was appended to the typed name "my design".
    QVERIFY(loadProject(home->path() + QStringLiteral("/my design.wlt"), saved).ok);
    QCOMPARE(saved.watermarks.size(), 3);

    // Loading over applied watermarks asks first; Yes puts the project's in their place.
    const QList<CWatermark *> before = preview()->appliedWatermarks();
    ModalWatcher yes(QMessageBox::Yes);
    answerFileDialog(QStringLiteral("my design.wlt"));
    trigger("actionLoad_Watermark");
    QCOMPARE(yes.texts.size(), 1);
    QVERIFY2(yes.texts.first().contains(QStringLiteral("takes the place of the applied watermarks")),
             qPrintable(yes.texts.first()));
    QCOMPARE(preview()->appliedWatermarks().size(), 3);
    // The first applied watermark is a new object, showing that the project's watermarks took the
    // place of the old ones.
    QVERIFY(preview()->appliedWatermarks().first() != before.first());
    QCOMPARE(window->watermarkRows().size(), 3);
}

QTEST_MAIN(TestProjects)
#include "tst_projects.moc"
