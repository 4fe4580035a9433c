/*
 * Qt test cases check that the overlay PNG an Apply writes matches what the preview label shows,
 * across placements, offsets, rotation, opacity and frame sizes. Before each test, init builds a
 * fresh TestHome, the data folders and a watermarkLabel set to a 1920x1080 video. A test drives
 * the label through its setters and commitCurrent, then reads the result back through
 * writtenOverlay, which waits for the worker's writes first. inkBox and maxAlpha measure the
 * images that come back, and fullDiskIsReported runs a separate helper process with a size limit
 * on its files.
 */
#include "core/appfolders.h"
#include "testutils.h"
#include "watermark/cimagewatermark.h"
#include "watermark/ctextwatermark.h"
#include "watermark/placement.h"
#include "watermark/previewscale.h"
#include "watermark/textrender.h"
#include "watermark/watermarklabel.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

// The box of pixels that are not fully transparent.
QRect inkBox(const QImage &image)
{
    // Converting first lets every pixel be read as one QRgb whatever the source format; a source
    // without alpha becomes fully opaque, so its box is the whole image.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // A default QRect is null and uniting with a null rect returns the other one, so the first
    // inked pixel starts the box and an image with no ink returns an empty rect.
    QRect box;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Any alpha above zero counts, so faint antialiased edges widen the box: ink at (5,3)
            // and (9,7) gives QRect(5,3,5,5).
            if (qAlpha(line[x]) > 0)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Returns the highest alpha anywhere in the image, 0 when nothing is drawn; the opacity test
// compares this single peak rather than any one pixel.
int maxAlpha(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int result = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            result = qMax(result, qAlpha(line[x]));
    }
    return result;
}

} // namespace

// QtTest runs each private slot as a test, feeding it one row at a time from the slot with the
// same name plus _data.
class TestOverlayRender : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no test sees watermarks or files left
    // by another; most expected sizes, such as QSize(1920, 1080), rest on the video size set here.
    void init()
    {
        home = std::make_unique<TestHome>();
        QVERIFY(setUpDataFolders().ok);
        preview = std::make_unique<watermarkLabel>();
        preview->setVideoSize(1920, 1080);
    }
    // Drops the preview before the home it was created after, the reverse of init.
    void cleanup()
    {
        preview.reset();
        home.reset();
    }

    void measureText_data();
    void measureText();
    void fitPointSize();
    void textOverlayPlacement_data();
    void textOverlayPlacement();
    void previewScale_data();
    void previewScale();
    void previewShowsTheOverlay_data();
    void previewShowsTheOverlay();
    void opacity_data();
    void opacity();
    void rotationTurnsTheBox();
    void imageOverlayKeepsPictureSize_data();
    void imageOverlayKeepsPictureSize();
    void previewFrame();
    void fullDiskIsReported_data();
    void fullDiskIsReported();

private:
    // Loads the PNG named by the watermark from the overlay folder; if no file was written the
    // QImage is null and the size checks that follow fail.
    QImage writtenOverlay(const CWatermark *watermark)
    {
        // An Apply hands its PNG to a worker thread.
        preview->waitForOverlayWrites();
        return QImage(overlayFolderPath() + QStringLiteral("/") + watermark->overlayFileName());
    }
    // The font family and size are fixed so that measurements stay comparable between runs; a
    // failed commitCurrent gives nullptr, which every caller checks with QVERIFY.
    CTextWatermark *applyText(const QString &text, int placement, int x = 0, int y = 0, int rotation = 0)
    {
        preview->setImageMode(false);
        preview->createTextWatermark();
        preview->setText(text);
        preview->setFontFamily(QStringLiteral("Liberation Sans"));
        preview->setTextSize(20);
        preview->setPlacement(placement);
        preview->setTextXOffset(x);
        preview->setTextYOffset(y);
        preview->setTextRotation(rotation);
        if (!preview->commitCurrent().ok)
            return nullptr;
        return preview->newText();
    }

    // The temporary home and the label under test, both rebuilt by init for each row.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<watermarkLabel> preview;
};

void TestOverlayRender::measureText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widest");
    QTest::addColumn<int>("lines");

    QTest::newRow("one line") << "Orvantis" << "Orvantis" << 1;
    QTest::newRow("widest line wins") << "ab\nabcdefgh\nabc" << "abcdefgh" << 3;
    // Even empty text is one line high.
    QTest::newRow("empty") << "" << "" << 1;
    // A trailing newline adds a second, empty line, which counts towards the height but not the
    // width.
    QTest::newRow("empty last line") << "abc\n" << "abc" << 2;
}

void TestOverlayRender::measureText()
{
    QFETCH(QString, text);
    QFETCH(QString, widest);
    QFETCH(int, lines);

    const QFont font(QStringLiteral("Liberation Sans"), 18);
    const QFontMetrics metrics(font);
    const QSize size = ::measureText(font, text);
    // The width is the widest line's advance but never below 8, so the empty row expects a width
    // of 8.
    QCOMPARE(size.width(), qMax(8, metrics.horizontalAdvance(widest)));
    // The height is the line count times the font's line height, e.g. 2 * metrics.height() for
    // "abc\n".
    QCOMPARE(size.height(), lines * metrics.height());
}

void TestOverlayRender::fitPointSize()
{
    // Half the video's width on the preview: the text must come out twice as wide.
    const QFont font(QStringLiteral("Liberation Sans"), 12);
    const QString text = QStringLiteral("Orvantis 2026");
    const int width = ::measureText(font, text).width();
    const int size = ::fitPointSize(width, QSize(500, 420), QSize(1000, 840), font, text);

    QFont probe = font;
    probe.setPointSize(size);
    // Together with the next check, this pins size as the smallest point size whose width reaches
    // twice the original: size reaches it, size - 1 falls short.
    QVERIFY(::measureText(probe, text).width() >= 2 * width);
    probe.setPointSize(size - 1);
    QVERIFY(::measureText(probe, text).width() < 2 * width);

    // The same through the preview, which knows its own size and the video's.
    preview->setVideoSize(1000, 840);
    // The label's own method must agree with the free function given a 500x420 preview area, the
    // same area previewScale_data uses.
    QCOMPARE(preview->fitPointSize(width, 0, font, text), size);

    // No size reaches an absurd width: the largest is used.
    QCOMPARE(::fitPointSize(width, QSize(500, 420), QSize(10000000, 840), font, text), 999);
}

void TestOverlayRender::textOverlayPlacement_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<int>("xOffset");
    QTest::addColumn<int>("yOffset");
    // Each of the nine placements with zero offsets, then two rows with offsets, one of them
    // negative.
    for (int placement = 1; placement <= 9; ++placement)
        QTest::addRow("placement %d", placement) << placement << 0 << 0;
    QTest::newRow("placement 9, X 10, Y 5") << 9 << 10 << 5;
    QTest::newRow("placement 5, X -30, Y -20") << 5 << -30 << -20;
}

void TestOverlayRender::textOverlayPlacement()
{
    QFETCH(int, placement);
    QFETCH(int, xOffset);
    QFETCH(int, yOffset);

    CTextWatermark *watermark = applyText(QStringLiteral("#C Orvantis\nsecond line"), placement, xOffset, yOffset);
    QVERIFY(watermark);
    const QImage overlay = writtenOverlay(watermark);
    // The overlay is always the full frame, whatever the size of the text.
    QCOMPARE(overlay.size(), QSize(1920, 1080));

    const QImage text = preview->textPixmapForVideo(watermark);
    // The expected top-left corner is the placed text box plus the offsets with Y negated, so a
    // positive Y offset moves the ink up: placement 9 with X 10 and Y 5 moves it 10 right and 5
    // up.
    QPoint at = placementOffset(text.rect(), QRect(0, 0, 1920, 1080), placement);
    at += QPoint(xOffset, -yOffset);
    // What the offsets push over the frame's edge is cut off.
    QCOMPARE(inkBox(overlay), inkBox(text).translated(at) & overlay.rect());
    // Scaled for the video: about 1920 / 500 times the preview's width.
    const QSize onPreview = ::measureText(styledFont(watermark->textStyle()), watermark->text());
    // Worked: text 100 pixels wide on the preview should be about 384 on the video, with less than
    // 50 either way allowed.
    QVERIFY(qAbs(text.width() - onPreview.width() * 1920 / 500) < onPreview.width() / 2);
}

void TestOverlayRender::previewScale_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("shown");
    QTest::newRow("as large as the area") << QSize(500, 420) << QRect(0, 0, 500, 420);
    QTest::newRow("4:3, bars above and below") << QSize(640, 480) << QRect(0, 22, 500, 375);
    // Worked: 500 / 1920 of 1080 is 281.25, so 281 rows are shown, and (420 - 281) / 2 = 69.5
    // gives a top edge of 69.
    QTest::newRow("16:9") << QSize(1920, 1080) << QRect(0, 69, 500, 281);
    QTest::newRow("portrait, bars at the sides") << QSize(1080, 1920) << QRect(132, 0, 236, 420);
    QTest::newRow("smaller than the area, grown") << QSize(160, 120) << QRect(0, 22, 500, 375);
    // Even a frame scaled to a fraction of a pixel is shown at least one row high, centred at (420
    // - 1) / 2 = 209.
    QTest::newRow("a line of pixels") << QSize(16384, 1) << QRect(0, 209, 500, 1);
    // An unknown frame size takes the whole area.
    QTest::newRow("size not known yet") << QSize() << QRect(0, 0, 500, 420);
}

void TestOverlayRender::previewScale()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, shown);
    const PreviewScale scale = PreviewScale::fit(frame, QSize(500, 420));
    QCOMPARE(scale.shown, shown);
    // A video pixel at the frame's far corner lands on the far corner of where it shows.
    if (!frame.isEmpty())
        QCOMPARE(scale.toPreview(QPointF(frame.width(), frame.height())),
                 QPointF(shown.right() + 1, shown.bottom() + 1));
}

void TestOverlayRender::previewShowsTheOverlay_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<bool>("text");
    QTest::addColumn<int>("placement");
    QTest::addColumn<QPoint>("offsets");
    QTest::addColumn<int>("rotation");
    QTest::newRow("320x240, text bottom right, moved") << QSize(320, 240) << true << 9 << QPoint(10, 5) << 0;
    QTest::newRow("320x240, picture top left") << QSize(320, 240) << false << 1 << QPoint(0, 0) << 0;
    QTest::newRow("640x480, text centre, turned") << QSize(640, 480) << true << 5 << QPoint(-30, -20) << 30;
    QTest::newRow("640x480, picture pushed past the edge")
        << QSize(640, 480) << false << 3 << QPoint(40, 0) << 0;
    QTest::newRow("1920x1080, text top centre, 100 px down")
        << QSize(1920, 1080) << true << 2 << QPoint(0, -100) << 0;
    QTest::newRow("1920x1080, picture bottom right")
        << QSize(1920, 1080) << false << 9 << QPoint(-100, 60) << 0;
    QTest::newRow("1080x1920, text bottom left") << QSize(1080, 1920) << true << 7 << QPoint(100, 40) << 0;
    QTest::newRow("1080x1920, picture centre, quarter turn")
        << QSize(1080, 1920) << false << 5 << QPoint(0, 0) << 90;
}

// The preview is the overlay the export lays over the video, seen at the size the frame has on
// the preview: the same place, the same proportion, at every frame size.
void TestOverlayRender::previewShowsTheOverlay()
{
    QFETCH(QSize, frame);
    QFETCH(bool, text);
    QFETCH(int, placement);
    QFETCH(QPoint, offsets);
    QFETCH(int, rotation);

    preview->setVideoSize(frame.width(), frame.height());
    CWatermark *watermark = nullptr;
    if (text) {
        watermark =
            applyText(QStringLiteral("Orvantis preview"), placement, offsets.x(), offsets.y(), rotation);
    } else {
        // A flat 120x80 picture saved under the test home serves as the image watermark.
        const QString picture = home->path() + QStringLiteral("/logo.png");
        QImage logo(120, 80, QImage::Format_ARGB32);
        logo.fill(QColor(20, 200, 40));
        QVERIFY(logo.save(picture));
        preview->setImageMode(true);
        preview->createImageWatermark();
        preview->setPendingImage(picture);
        preview->setImageRotation(rotation);
        preview->setPlacement(placement);
        preview->setImageXOffset(offsets.x());
        preview->setImageYOffset(offsets.y());
        QVERIFY(preview->commitCurrent().ok);
        watermark = preview->newImage();
    }
    QVERIFY(watermark);

    const PreviewScale scale = preview->previewScale();
    QCOMPARE(scale.frame, frame);
    const double frameAspect = double(frame.width()) / frame.height();
    // The shown area must keep the frame's aspect ratio to within 1%.
    QVERIFY(qAbs(double(scale.shown.width()) / scale.shown.height() / frameAspect - 1.0) < 0.01);

    const QRect onVideo = inkBox(writtenOverlay(watermark));
    QVERIFY(!onVideo.isEmpty());
    // The video's ink box, mapped into preview coordinates, is what the preview pixmap's ink
    // should cover.
    const QRectF expected = scale.toPreview(QRectF(onVideo));
    const QRect shown = inkBox(watermark->pixmap().toImage());
    const auto near = [](qreal a, int b) { return qAbs(a - b) <= 2; };
    // Allows 2 preview pixels of rounding on each edge; the right and bottom edges compare
    // QRectF's exclusive edge with QRect's inclusive one plus one.
    QVERIFY2(near(expected.left(), shown.left()) && near(expected.top(), shown.top()) &&
                 near(expected.right(), shown.right() + 1) && near(expected.bottom(), shown.bottom() + 1),
             qPrintable(QStringLiteral("on the preview (%1,%2 %3x%4), from the overlay (%5,%6 %7x%8)")
                            .arg(shown.x())
                            .arg(shown.y())
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(expected.x())
                            .arg(expected.y())
                            .arg(expected.width())
                            .arg(expected.height())));
    // The box reported for the preview is the mapped ink rounded outward and clipped to the shown
    // frame, so any ink pushed past the edge is left out.
    QCOMPARE(watermark->previewBox(), expected.toAlignedRect() & scale.shown);
}

void TestOverlayRender::opacity_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("alpha");
    QTest::newRow("0") << 0 << 0;
    // The opacity scale runs from 0 to 10, so 5 is half of 255, rounded to 128; the check allows 1
    // either way.
    QTest::newRow("5") << 5 << 128;
    QTest::newRow("10") << 10 << 255;
}

void TestOverlayRender::opacity()
{
    QFETCH(int, opacity);
    QFETCH(int, alpha);

    preview->setImageMode(false);
    preview->createTextWatermark();
    preview->setText(QStringLiteral("HEAVY"));
    preview->setTextSize(40);
    preview->setTextColor(QColor(200, 30, 30, 10)); // the colour's own alpha is ignored
    preview->setTextOpacity(opacity);
    QVERIFY(preview->commitCurrent().ok);
    // Only the peak alpha is tested, so the faded antialiased edges of the glyphs do not affect
    // the result.
    QVERIFY(qAbs(maxAlpha(writtenOverlay(preview->newText())) - alpha) <= 1);
}

void TestOverlayRender::rotationTurnsTheBox()
{
    CTextWatermark *uprightText = applyText(QStringLiteral("Rotate me"), 5);
    QVERIFY(uprightText);
    const QRect before = inkBox(writtenOverlay(uprightText));

    preview->createTextWatermark();
    preview->setText(QStringLiteral("Rotate me"));
    preview->setTextSize(20);
    preview->setPlacement(5);
    preview->setTextRotation(90);
    QVERIFY(preview->commitCurrent().ok);
    const QRect after = inkBox(writtenOverlay(preview->newText()));

    // A quarter turn to the left about the centre of the text's box, (x, y) -> (y, -x) on
    // screen: the ink box lands where that turn takes it.
    const QImage text = preview->textPixmapForVideo(uprightText);
    // c is the centre of the upright text box placed at the centre of the 1920x1080 frame.
    const QPoint c = placementOffset(text.rect(), QRect(0, 0, 1920, 1080), 5) + text.rect().center();
    // On screen (x, y) maps to (c.x + y - c.y, c.y - (x - c.x)). Worked: with c=(960,540) and a
    // box spanning x 900..1020 and y 530..550, the result spans x 950..970 and y 480..600.
    const QRect expected(QPoint(c.x() + before.top() - c.y(), c.y() - (before.right() - c.x())),
                         QPoint(c.x() + before.bottom() - c.y(), c.y() - (before.left() - c.x())));
    for (const auto &[actualEdge, expectedEdge] : {std::pair{after.left(), expected.left()},
                                                   {after.right(), expected.right()},
                                                   {after.top(), expected.top()},
                                                   {after.bottom(), expected.bottom()}})
        QVERIFY2(qAbs(actualEdge - expectedEdge) <= 2, qPrintable(QStringLiteral("%1 vs %2").arg(actualEdge).arg(expectedEdge)));

    // Counter-clockwise: the upright ink turned a quarter turn to the left matches, the same
    // ink turned to the right does not.
    const QImage upright = writtenOverlay(uprightText).copy(before);
    const QImage turned = writtenOverlay(preview->newText()).copy(after);
    // The mean absolute alpha difference per pixel between the turned ink and the upright crop
    // rotated by the given degrees, after scaling the rotated crop to the same size.
    const auto difference = [&](int degrees) {
        const QImage expected = upright.transformed(QTransform().rotate(degrees)).scaled(turned.size());
        qint64 sum = 0;
        for (int y = 0; y < turned.height(); ++y)
            for (int x = 0; x < turned.width(); ++x)
                sum += qAbs(qAlpha(turned.pixel(x, y)) - qAlpha(expected.pixel(x, y)));
        return sum / (turned.width() * turned.height());
    };
    // QTransform's positive angle turns clockwise on a y-down screen, so -90 is the quarter turn
    // to the left that the turned ink must match.
    QVERIFY2(difference(-90) < 25, qPrintable(QString::number(difference(-90))));
    QVERIFY(difference(90) > 2 * difference(-90));
}

void TestOverlayRender::imageOverlayKeepsPictureSize_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<int>("xOffset");
    QTest::addColumn<int>("yOffset");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("placement 1") << 1 << 0 << 0 << QRect(0, 0, 100, 50);
    // Placement 9 puts the 100x50 picture flush with the far corner: 1920 - 100 = 1820 and 1080 -
    // 50 = 1030.
    QTest::newRow("placement 9") << 9 << 0 << 0 << QRect(1820, 1030, 100, 50);
    // Centred at (1920 - 100) / 2 = 910 and (1080 - 50) / 2 = 515, then 10 right and 5 up, giving
    // 920 and 510.
    QTest::newRow("placement 5, X 10, Y 5") << 5 << 10 << 5 << QRect(920, 510, 100, 50);
}

void TestOverlayRender::imageOverlayKeepsPictureSize()
{
    QFETCH(int, placement);
    QFETCH(int, xOffset);
    QFETCH(int, yOffset);
    QFETCH(QRect, expected);

    const QString picture = home->path() + QStringLiteral("/logo.png");
    QImage logo(100, 50, QImage::Format_ARGB32);
    logo.fill(QColor(20, 200, 40));
    QVERIFY(logo.save(picture));

    preview->setImageMode(true);
    preview->createImageWatermark();
    preview->setPendingImage(picture);
    preview->setPlacement(placement);
    preview->setImageXOffset(xOffset);
    preview->setImageYOffset(yOffset);
    QVERIFY(preview->commitCurrent().ok);

    const QImage overlay = writtenOverlay(preview->appliedWatermarks().first());
    QCOMPARE(overlay.size(), QSize(1920, 1080));
    QCOMPARE(inkBox(overlay), expected);
    // The colour at the centre is unchanged, so the picture is neither scaled nor blended.
    QCOMPARE(overlay.pixelColor(expected.center()), QColor(20, 200, 40));
}

void TestOverlayRender::previewFrame()
{
    // With no snapshot saved yet and no video path, there is no frame to show.
    QVERIFY(::previewFrame(snapshotFolderPath(), QString()).isNull());

    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::black);
    for (int x = 0; x < 64; ++x)
        frame.setPixelColor(x, 0, Qt::white); // a white top row
    // The top row is white so that a vertical flip can be seen.
    QVERIFY(frame.save(snapshotFolderPath() + QStringLiteral("/shot0001.png")));

    const QImage shown = ::previewFrame(snapshotFolderPath(), QStringLiteral("/v/clip.avi")).toImage();
    QCOMPARE(shown.size(), QSize(64, 48));
    QCOMPARE(shown.pixelColor(10, 0), QColor(Qt::white));
    // A webcam recording arrives upside down and is turned back.
    const QImage turned = ::previewFrame(snapshotFolderPath(), QStringLiteral("/c/WebCamRecord.avi")).toImage();
    // After the flip, the white row is the last one, 48 - 1 = 47.
    QCOMPARE(turned.pixelColor(10, 47), QColor(Qt::white));

    preview->showPreviewFrame(QStringLiteral("/v/clip.avi"));
    QVERIFY(preview->isVisibleTo(nullptr) || !preview->isHidden());
    // The label shows the snapshot at its own size of 64x48.
    QCOMPARE(preview->pixmap().size(), QSize(64, 48));
}

void TestOverlayRender::fullDiskIsReported_data()
{
    QTest::addColumn<int>("room");
    QTest::newRow("a few bytes") << 100;
    QTest::newRow("enough") << 1000000;
}

// An Apply in a process whose files may not grow past `room` bytes: a full disk.
void TestOverlayRender::fullDiskIsReported()
{
    QFETCH(int, room);
    const QString path = overlayFolderPath() + QStringLiteral("/TextWatermark1.png");
    QProcess studio;
    // The helper writes one overlay to path while its file size is capped at room bytes.
    studio.start(QStringLiteral(ORVANTIS_TEST_HELPER), {QStringLiteral("overlay"), path, QString::number(room)});
    QVERIFY(studio.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(studio.readAllStandardOutput()).trimmed();
    // 100 bytes must fail and 1000000 must succeed; the threshold of 1000 only separates the two
    // rows.
    if (room < 1000) {
        QCOMPARE(studio.exitCode(), 1);
        QCOMPARE(said, QStringLiteral("The watermark picture \"%1\" could not be written: File too large.").arg(path));
        // A failed write leaves no file behind, hidden ones included.
        QVERIFY(QDir(overlayFolderPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    } else {
        QCOMPARE(studio.exitCode(), 0);
        const QImage whole(path);
        QCOMPARE(whole.size(), QSize(320, 240));
        // The point (20, 210) lies inside the red block at QRect(10, 205, 50, 30).
        QCOMPARE(whole.pixelColor(20, 210), QColor(255, 0, 0));
        // Beside it, what the burn-in reads: the block with a transparent margin, cut at even
        // corners and at the frame's edge, pixel for pixel the same part of the whole.
        const QImage box(overlayFolderPath() + QStringLiteral("/TextWatermark1-box.png"));
        const QRect part(2, 196, 66, 44);
        // Worked: the block spans x 10..59 and y 205..234; the expected part spans x 2..67 and y
        // 196..239, ending at the 240-row frame edge, with both corners, (2,196) and (68,240), on
        // even coordinates.
        QCOMPARE(burnCropBox({QSize(320, 240), QRect(10, 205, 50, 30)}), part);
        // Both images are converted to ARGB32 so that only pixels are compared, not storage
        // formats.
        QCOMPARE(box.convertToFormat(QImage::Format_ARGB32), whole.copy(part).convertToFormat(QImage::Format_ARGB32));
    }
}

// Because the Q_OBJECT class is declared in this .cpp, its moc output has to be included here.
QTEST_MAIN(TestOverlayRender)
#include "tst_overlayrender.moc"
