/*
 * Unit tests for the watermark model: placement offsets, symbol substitution, range handling, and
 * the watermarkLabel flow from creating a text or image watermark through commitCurrent, cloning,
 * removal and timed preview. Every test starts from init, which makes a fresh test home, sets up
 * the data folders, and builds a 640 x 480 preview whose clock is pinned to 417 ms. The fixed
 * clock makes overlay file names predictable ("...417.png"). init also saves a 100 x 50 red PNG
 * for the image tests. cleanup destroys the preview before the home, so the widget never outlives
 * the folders it writes into.
 */
#include "core/appfolders.h"
#include "testutils.h"
#include "watermark/cimagewatermark.h"
#include "watermark/ctextwatermark.h"
#include "watermark/placement.h"
#include "watermark/textrender.h"
#include "watermark/watermarklabel.h"

#include <QtTest>

#include <memory>

class TestWatermarkModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test, so every test gets its own folders, preview and logo file.
    void init()
    {
        home = std::make_unique<TestHome>();
        QVERIFY(setUpDataFolders().ok);
        preview = std::make_unique<watermarkLabel>();
        preview->setVideoSize(640, 480);
        // Pinning the clock to 417 is what makes every expected overlay name below end in 417, or
        // in the next free number after it.
        preview->setMillisecondClock([] { return 417; });
        picture = home->path() + QStringLiteral("/logo.png");
        // The logo's 100 x 50 size is what imageSourceSize and sourceSize are later compared
        // against.
        QImage logo(100, 50, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(picture));
    }
    void cleanup()
    {
        preview.reset();
        home.reset();
    }

    void placementTable_data();
    void placementTable();
    void symbolSubstitution_data();
    void symbolSubstitution();
    void setPlacementOutOfRange_data();
    void setPlacementOutOfRange();
    void alignmentIndex();
    void routingWithoutCurrentWatermarkDoesNothing();
    void applyNewAndEditedText();
    void applyNewImage();
    void imageApplyWithoutPictureDoesNothing();
    void overlayNamesNeverCollide();
    void failedWriteAddsNothing();
    void clones();
    void removal();
    void previewAtAMoment();

private:
    // Drives the preview the way the text editor does: text mode, a new text watermark, its text,
    // then commit. Returns the new text watermark only when the commit reports ok, and nullptr
    // otherwise, so callers can QVERIFY the result.
    CTextWatermark *applyText(const QString &text)
    {
        preview->setImageMode(false);
        preview->createTextWatermark();
        preview->setText(text);
        if (!preview->commitCurrent().ok)
            return nullptr;
        return preview->newText();
    }

    std::unique_ptr<TestHome> home;
    // Owned by the fixture and reset in cleanup ahead of home, in that order.
    std::unique_ptr<watermarkLabel> preview;
    QString picture;
};

void TestWatermarkModel::placementTable_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<QPoint>("expected");

    // A 101 x 41 box in the 500 x 420 preview: each half is truncated on its own.
    QTest::newRow("1 top left") << 1 << QPoint(0, 0);
    // Centre x is 500/2 - 101/2 = 250 - 50 = 200, rather than (500 - 101)/2 = 199.5. Centre y is
    // 420/2 - 41/2 = 210 - 20 = 190.
    QTest::newRow("2 top centre") << 2 << QPoint(200, 0);
    // Right and bottom edges are exact: 500 - 101 = 399 and 420 - 41 = 379.
    QTest::newRow("3 top right") << 3 << QPoint(399, 0);
    QTest::newRow("4 centre left") << 4 << QPoint(0, 190);
    QTest::newRow("5 centre") << 5 << QPoint(200, 190);
    QTest::newRow("6 centre right") << 6 << QPoint(399, 190);
    QTest::newRow("7 bottom left") << 7 << QPoint(0, 379);
    QTest::newRow("8 bottom centre") << 8 << QPoint(200, 379);
    QTest::newRow("9 bottom right") << 9 << QPoint(399, 379);
    // Values outside 1 to 9 give the zero offset, the same as the top-left row.
    QTest::newRow("0 is none") << 0 << QPoint(0, 0);
    QTest::newRow("10 is none") << 10 << QPoint(0, 0);
}

void TestWatermarkModel::placementTable()
{
    QFETCH(int, placement);
    QFETCH(QPoint, expected);
    QCOMPARE(placementOffset(QRect(0, 0, 101, 41), QRect(0, 0, 500, 420), placement), expected);
}

void TestWatermarkModel::symbolSubstitution_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // Only the upper-case tags #TM, #C and #R are replaced, each wherever it occurs, and line
    // breaks pass through unchanged.
    QTest::newRow("trade mark and copyright") << "#TM #C" << QStringLiteral("\u2122 \u00A9");
    QTest::newRow("registered") << "Brand#R" << QStringLiteral("Brand\u00AE");
    QTest::newRow("lower case stays") << "#c #r #tm" << "#c #r #tm";
    QTest::newRow("several") << "#C#C" << QStringLiteral("\u00A9\u00A9");
    QTest::newRow("two lines") << "#C 2026\nOrvantis" << QStringLiteral("\u00A9 2026\nOrvantis");
}

void TestWatermarkModel::symbolSubstitution()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    CTextWatermark watermark(preview.get());
    watermark.setText(typed);
    QCOMPARE(watermark.text(), expected);
}

void TestWatermarkModel::setPlacementOutOfRange_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("image");

    // Text falls back to 1; an image keeps what it had (6 here).
    QTest::newRow("0") << 0 << 1 << 6;
    // 0, 12 and -3 all fall outside 1 to 9, while 9 and 1 are the edges of the range and are kept
    // by both kinds.
    QTest::newRow("12") << 12 << 1 << 6;
    QTest::newRow("-3") << -3 << 1 << 6;
    QTest::newRow("9") << 9 << 9 << 9;
    QTest::newRow("1") << 1 << 1 << 1;
}

void TestWatermarkModel::setPlacementOutOfRange()
{
    QFETCH(int, value);
    QFETCH(int, text);
    QFETCH(int, image);

    // Starting the text at 4 and the image at 6 shows the difference. Text ends at 1, not at its
    // old 4, while the image still reports 6.
    CTextWatermark textWatermark(preview.get());
    textWatermark.setPlacement(4);
    textWatermark.setPlacement(value);
    QCOMPARE(textWatermark.gridPlacement(), text);

    CImageWatermark imageWatermark(preview.get());
    imageWatermark.setPlacement(6);
    imageWatermark.setPlacement(value);
    QCOMPARE(imageWatermark.gridPlacement(), image);
}

void TestWatermarkModel::alignmentIndex()
{
    CTextWatermark watermark(preview.get());
    // A new text watermark starts with alignment flags 1. Each index maps to its own flags, and
    // index 7 yields the same flags as index 3 while alignmentIndex still reports 7.
    QCOMPARE(watermark.alignmentFlags(), 1);
    watermark.setAlignment(2);
    QCOMPARE(watermark.alignmentFlags(), 0x84);
    watermark.setAlignment(3);
    QCOMPARE(watermark.alignmentFlags(), 2);
    watermark.setAlignment(7);
    QCOMPARE(watermark.alignmentFlags(), 2);
    QCOMPARE(watermark.alignmentIndex(), 7);
}

// No create*Watermark call is made here. The setters, in both text and image modes, have nothing
// to route to, and each commitCurrent still returns ok.
void TestWatermarkModel::routingWithoutCurrentWatermarkDoesNothing()
{
    preview->setImageMode(false);
    preview->setText(QStringLiteral("x"));
    preview->setTextSize(20);
    preview->setBold(true);
    preview->setPlacement(5);
    preview->setPosition(3, 4);
    preview->setImageMode(true);
    preview->setPendingImage(picture);
    preview->setImageOpacity(3);
    // The image opacity is kept by the preview even with no current image watermark.
    QCOMPARE(preview->currentImageOpacity(), 3);
    QVERIFY(preview->commitCurrent().ok);
    preview->setImageMode(false);
    QVERIFY(preview->commitCurrent().ok);

    // Nothing was applied, no overlay file was written, and the pending picture set without a
    // watermark left no source size.
    QVERIFY(preview->appliedWatermarks().isEmpty());
    QVERIFY(QDir(overlayFolderPath()).isEmpty());
    QCOMPARE(preview->imageSourceSize(), QSize());
}

void TestWatermarkModel::applyNewAndEditedText()
{
    CTextWatermark *watermark = applyText(QStringLiteral("#C Orvantis"));
    QVERIFY(watermark);
    QCOMPARE(preview->appliedWatermarks(), QList<CWatermark *>{watermark});
    QVERIFY(!preview->lastApplyWasEdit());
    // The name is the kind plus the clock value; sourceSize of a text overlay is the video size.
    QCOMPARE(watermark->overlayFileName(), QStringLiteral("TextWatermark417.png"));
    QCOMPARE(watermark->sourceSize(), QSize(640, 480));

    // Applying the same new watermark again does not list it twice.
    QVERIFY(preview->commitCurrent().ok);
    // A second commit of the same new watermark still succeeds but leaves one entry.
    QCOMPARE(preview->appliedWatermarks().size(), 1);

    // Editing it: the routing reaches the applied watermark, Apply refreshes its row.
    QSignalSpy refreshed(preview.get(), &watermarkLabel::updateTextWatermarkLayout);
    // After selectEditedText and setTextEditMode, setters change the applied watermark itself, as
    // the next check on text() shows.
    preview->selectEditedText(watermark);
    preview->setTextEditMode(true);
    preview->setText(QStringLiteral("Edited"));
    preview->setTextRotation(45);
    QCOMPARE(watermark->text(), QStringLiteral("Edited"));
    QVERIFY(preview->commitCurrent().ok);
    QVERIFY(preview->lastApplyWasEdit());
    // The edit commit emits updateTextWatermarkLayout once, carrying the edited watermark.
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(refreshed.first().first().value<CTextWatermark *>(), watermark);
    QCOMPARE(preview->appliedWatermarks().size(), 1);
    // The clock still reads 417, yet the refreshed overlay gets a name other than the first one.
    QVERIFY(watermark->overlayFileName() != QStringLiteral("TextWatermark417.png"));
}

void TestWatermarkModel::applyNewImage()
{
    preview->setImageMode(true);
    preview->createImageWatermark();
    preview->setPendingImage(picture);
    // Setting the pending image already reports its size before anything is committed.
    QCOMPARE(preview->imageSourceSize(), QSize(100, 50));
    CImageWatermark *watermark = preview->newImage();
    QVERIFY(watermark->isVisibleTo(preview.get()));
    // The new image watermark is shown inside the preview and sized to the 500 x 420 canvas, the
    // same area the placement table uses.
    QCOMPARE(watermark->canvasRect(), QRect(0, 0, 500, 420));

    QVERIFY(preview->commitCurrent().ok);
    QCOMPARE(preview->appliedWatermarks(), QList<CWatermark *>{watermark});
    QCOMPARE(watermark->overlayFileName(), QStringLiteral("ImageWatermark417.png"));
    QCOMPARE(watermark->sourceSize(), QSize(100, 50));
    // A successful commit clears the pending picture.
    QVERIFY(preview->pendingImage().isEmpty());
}

void TestWatermarkModel::imageApplyWithoutPictureDoesNothing()
{
    preview->setImageMode(true);
    preview->createImageWatermark();
    // Committing an image watermark that has no picture is not an error, but it applies nothing
    // and writes nothing.
    QVERIFY(preview->commitCurrent().ok);
    QVERIFY(preview->appliedWatermarks().isEmpty());
    QVERIFY(QDir(overlayFolderPath()).isEmpty());
}

void TestWatermarkModel::overlayNamesNeverCollide()
{
    // Two Applies within the same millisecond, and a file left by an earlier run.
    QVERIFY(writeFile(overlayFolderPath() + QStringLiteral("/TextWatermark419.png"), "old"));
    // All three commits see the clock at 417. The second takes 418, and the third skips 419
    // because that file already exists, so it lands on 420.
    CTextWatermark *first = applyText(QStringLiteral("one"));
    CTextWatermark *second = applyText(QStringLiteral("two"));
    CTextWatermark *third = applyText(QStringLiteral("three"));
    QVERIFY(first && second && third);
    QCOMPARE(first->overlayFileName(), QStringLiteral("TextWatermark417.png"));
    QCOMPARE(second->overlayFileName(), QStringLiteral("TextWatermark418.png"));
    QCOMPARE(third->overlayFileName(), QStringLiteral("TextWatermark420.png"));
    // The file left by the earlier run keeps its contents.
    QCOMPARE(readAll(overlayFolderPath() + QStringLiteral("/TextWatermark419.png")), QByteArray("old"));
}

void TestWatermarkModel::failedWriteAddsNothing()
{
    // The overlay folder is a file: nothing can be written into it, whoever runs the test.
    QVERIFY(QDir(overlayFolderPath()).removeRecursively());
    // A plain file stands at the folder's path, so writing any overlay into it fails.
    QVERIFY(writeFile(overlayFolderPath(), "not a folder"));

    preview->setImageMode(false);
    preview->createTextWatermark();
    preview->setText(QStringLiteral("lost?"));
    // The failure is reported in the Outcome: ok is false and the message names the file that
    // could not be written.
    const Outcome outcome = preview->commitCurrent();
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.contains(QStringLiteral("TextWatermark417.png")), qPrintable(outcome.message));
    QVERIFY(preview->appliedWatermarks().isEmpty());
    // The new text stays the current one but gets no overlay name, and nothing is listed as
    // applied.
    QVERIFY(preview->newText()->overlayFileName().isEmpty());

    // Without a known frame size there is nothing to draw on, and that is said too.
    QVERIFY(QFile::remove(overlayFolderPath()));
    // The folder is writable again, so the second failure can only come from the 0 x 0 video size.
    QVERIFY(QDir().mkdir(overlayFolderPath()));
    preview->setVideoSize(0, 0);
    QVERIFY(!preview->commitCurrent().ok);
    QVERIFY(preview->appliedWatermarks().isEmpty());
}

void TestWatermarkModel::clones()
{
    CTextWatermark *text = applyText(QStringLiteral("Original"));
    QVERIFY(text);
    // Every property is moved away from its default, so each comparison below shows the clone
    // copied it.
    text->setFontFamily(QStringLiteral("Liberation Serif,12,-1,5,400,0,0,0,0,0"));
    text->setColor(Qt::blue);
    text->setFontSize(24);
    text->setRecordedPlacement(9);
    text->setOpacity(5);
    text->setRotation(30);
    text->setBold(true);
    text->setUnderline(true);
    text->setPlacement(9);
    text->setAlignment(3);

    CTextWatermark *copy = preview->cloneTextWatermark(text);
    QVERIFY(copy);
    // The clone starts hidden, has its own id, and is not added to the applied list.
    QVERIFY(copy->isHidden());
    QCOMPARE(copy->text(), text->text());
    QCOMPARE(copy->fontFamily(), text->fontFamily());
    QCOMPARE(copy->color(), QColor(Qt::blue));
    QCOMPARE(copy->fontSize(), 24);
    QCOMPARE(copy->placement(), 9);
    QCOMPARE(copy->opacity(), 5);
    QCOMPARE(copy->rotation(), 30);
    QVERIFY(copy->bold() && !copy->italic() && copy->underline());
    QCOMPARE(copy->gridPlacement(), 9);
    QCOMPARE(copy->alignmentIndex(), 3);
    QVERIFY(copy->id() != text->id());
    QVERIFY(!preview->appliedWatermarks().contains(copy));

    CTextWatermark notApplied(preview.get());
    // Cloning a text watermark that was never applied returns nullptr.
    QCOMPARE(preview->cloneTextWatermark(&notApplied), nullptr);

    preview->setImageMode(true);
    preview->createImageWatermark();
    preview->setPendingImage(picture);
    preview->newImage()->setOpacity(4);
    preview->newImage()->setRotation(90);
    preview->newImage()->setPlacement(7);
    // The same holds for images: the new image cannot be cloned until commitCurrent has applied
    // it.
    QCOMPARE(preview->cloneImageWatermark(preview->newImage()), nullptr);
    QVERIFY(preview->commitCurrent().ok);
    CImageWatermark *imageCopy = preview->cloneImageWatermark(preview->newImage());
    QVERIFY(imageCopy);
    QCOMPARE(imageCopy->opacity(), 4);
    QCOMPARE(imageCopy->rotation(), 90);
    QCOMPARE(imageCopy->gridPlacement(), 7);
}

void TestWatermarkModel::removal()
{
    CTextWatermark *text = applyText(QStringLiteral("text"));
    preview->setImageMode(true);
    preview->createImageWatermark();
    preview->setPendingImage(picture);
    QVERIFY(preview->commitCurrent().ok);
    CImageWatermark *image = preview->newImage();
    CTextWatermark *secondText = applyText(QStringLiteral("second"));
    QCOMPARE(preview->appliedWatermarks().size(), 3);

    // removeWatermarkFromPreview takes an image or a text, with the other argument null; removing
    // the image keeps the texts in their order.
    preview->removeWatermarkFromPreview(image, nullptr);
    QCOMPARE(preview->appliedWatermarks(), (QList<CWatermark *>{text, secondText}));

    // The newest text is both applied and the "new" one: removing it forgets both roles.
    preview->removeWatermarkFromPreview(nullptr, secondText);
    // Removing the newest text also clears newText and hides the widget.
    QCOMPARE(preview->appliedWatermarks(), QList<CWatermark *>{text});
    QCOMPARE(preview->newText(), nullptr);
    QVERIFY(secondText->isHidden());

    // removeTextWatermarks clears the remaining text, leaving the list empty because the image was
    // already removed.
    preview->removeTextWatermarks();
    QVERIFY(preview->appliedWatermarks().isEmpty());
}

void TestWatermarkModel::previewAtAMoment()
{
    CTextWatermark *shown = applyText(QStringLiteral("timed"));
    QVERIFY(shown);
    // Visible from 5000 to 20000 ms, moving every 2000 ms between place 1 and place 9.
    WatermarkTiming timing;
    timing.fromMs = 5000;
    timing.toMs = 20000;
    timing.moveEveryMs = 2000;
    timing.movePlaces = {1, 9};
    // Text mode is selected so that setTiming goes to the current text, which is the one just
    // applied.
    preview->setImageMode(false);
    preview->setTiming(timing);
    QVERIFY(shown->timing() == timing);
    // The same watermark, with its timing, goes along in a clone (the backup of an edit).
    CTextWatermark *backup = preview->cloneTextWatermark(shown);
    // The clone carries the same timing.
    QVERIFY(backup && backup->timing() == timing);

    // No moment yet: shown as designed.
    QVERIFY(!shown->previewBox().isEmpty());
    // The first argument is read against the millisecond range: 2 is before 5000 ms, so the box is
    // empty.
    preview->setPreviewTime(2, 30);
    QVERIFY(shown->previewBox().isEmpty());
    // At 5.5, 500 ms into the range, the watermark is at the first place. At 7.5, 2500 ms in and
    // past one 2000 ms step, it is at the second.
    preview->setPreviewTime(5.5, 30);
    const QRect first = shown->previewBox();
    QVERIFY(!first.isEmpty());
    preview->setPreviewTime(7.5, 30);
    const QRect second = shown->previewBox();
    QVERIFY(!second.isEmpty());
    // Moved from the top left to the bottom right.
    QVERIFY(second.left() > first.right() && second.top() > first.bottom());
    // At 21 it is past the 20000 ms end and is hidden again.
    preview->setPreviewTime(21, 30);
    QVERIFY(shown->previewBox().isEmpty());
    // Its timing taken away again, it shows at that moment too.
    preview->setTiming(WatermarkTiming());
    QVERIFY(!shown->previewBox().isEmpty());
}

// QTEST_MAIN supplies the application object and main for this test class; the moc include below
// is needed because the class is declared in this .cpp.
QTEST_MAIN(TestWatermarkModel)
#include "tst_watermarkmodel.moc"
