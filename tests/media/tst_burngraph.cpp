// The cropped burn-in graph against the full-frame one, through the real ffmpeg: every
// frame must come out the same, byte for byte, whatever the watermarks' turns and places,
// whether ffmpeg crops the full-frame pictures or is given the cropped parts (as the batch
// does).

#include "media/burncommand.h"
#include "testutils.h"
#include "watermark/overlayfiles.h"
#include "watermark/overlayrender.h"
#include "watermark/placement.h"
#include "watermark/watermarkdesign.h"

#include <QtTest>

namespace {

// Checks through the real ffmpeg that the cropped overlay graph burns the same frames as
// full-frame overlays, and that timing, outline and shadow styling, and percent sizing come out
// right in exported video. The free helpers build designs and timings and measure how much of a
// red mark shows. The burn helper copies the batch's order: draw each design's piece, write only
// its crop box as a PNG, wrap it with timedOverlay, then run ffmpeg on croppedFilterGraph.
// initTestCase must run first, because it creates the temporary folder and the clip that
// frameHashes reads; the `written` counter keeps file names apart in that shared folder.
const QSize frame(320, 240);

// Takes the design by value and returns the changed copy, so text() and image() can finish a
// design with one call.
WatermarkDesign placed(WatermarkDesign design, int placement, QPoint offsets, int rotation, int opacity)
{
    design.placement = placement;
    design.xOffset = offsets.x();
    design.yOffset = offsets.y();
    design.rotation = rotation;
    design.opacity = opacity;
    return design;
}

// Bright yellow bold text stands apart from the test clip's pixels; the "drawing nothing" row
// passes opacity 0 here.
WatermarkDesign text(const QString &words, int placement, QPoint offsets, int rotation, int opacity = 10,
                     int size = 16)
{
    WatermarkDesign design;
    design.text = words;
    design.style.fontFamily = QStringLiteral("Liberation Sans");
    design.style.pointSize = size;
    design.style.color = QColor(250, 240, 20);
    design.style.bold = true;
    return placed(design, placement, offsets, rotation, opacity);
}

WatermarkDesign image(const QSize &size, int placement, QPoint offsets, int rotation, int opacity = 10)
{
    WatermarkDesign design;
    design.isText = false;
    // Colour and transparency change from pixel to pixel, so any blend that differs shows.
    design.picture = QImage(size, QImage::Format_ARGB32);
    // Example: at x=40, y=3 the pixel is red 280%256=24, green 33, blue 128 and alpha
    // (520+15)%256=23, so neighbouring pixels never share a blend.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            design.picture.setPixel(x, y, qRgba(x * 7 % 256, y * 11 % 256, 128, (x * 13 + y * 5) % 256));
    return placed(design, placement, offsets, rotation, opacity);
}

// A solid red picture: on a grey video, how red a pixel is tells how much of it shows.
WatermarkDesign redMark(int placement, const WatermarkTiming &timing)
{
    // Only the placement and timing are set; offsets, rotation and opacity keep the design's
    // defaults, so the mark sits exactly on a grid place.
    WatermarkDesign design;
    design.isText = false;
    design.picture = QImage(40, 30, QImage::Format_ARGB32);
    design.picture.fill(Qt::red);
    design.placement = placement;
    design.timing = timing;
    return design;
}

// The data rows pass -1 as `to` where the mark runs to the video's end.
WatermarkTiming timed(int from, int to, int fadeIn = 0, int fadeOut = 0)
{
    WatermarkTiming timing;
    timing.fromMs = from;
    timing.toMs = to;
    timing.fadeInMs = fadeIn;
    timing.fadeOutMs = fadeOut;
    return timing;
}

// How much of the red mark shows around `at`: 0 for the grey video alone, 1 for the mark
// whole. The green channel goes from the video's grey to none under the red.
double redShown(const QImage &frame, const QPoint &at)
{
    // Averages a 7 x 7 window (49 pixels), so `at` must be at least 3 pixels inside the frame.
    // Example: plain grey gives green 128, so 1 - 128/128 = 0; under full red green is 0, giving
    // 1; a green of 64 gives 0.5. qBound clamps encoder noise that pushes green past 128 or below
    // 0.
    double green = 0;
    int pixels = 0;
    for (int y = at.y() - 3; y <= at.y() + 3; ++y)
        for (int x = at.x() - 3; x <= at.x() + 3; ++x, ++pixels)
            green += qGreen(frame.pixel(x, y));
    return qBound(0.0, 1.0 - green / pixels / 128.0, 1.0);
}

// One check of a timed export: at this time, at this grid place, this much of the mark.
struct Sight
{
    double seconds;
    int placement; // where to look on the 3 x 3 grid
    double shown;  // how much of the mark should show there, give or take 0.15
};

} // namespace

// These declarations let QTest columns and QFETCH carry these types, and let QVariant hold them.
Q_DECLARE_METATYPE(WatermarkDesign)
Q_DECLARE_METATYPE(Sight)
Q_DECLARE_METATYPE(WatermarkTiming)

class TestBurnGraph : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameFramesAsFullFrameOverlays_data();
    void sameFramesAsFullFrameOverlays();
    void timedMarkInTheExport_data();
    void timedMarkInTheExport();
    void plainTimingLeavesTheGraph();
    void legibleOnItsOwnColour_data();
    void legibleOnItsOwnColour();
    void percentSizeOnEveryFrame();

private:
    // Burns `designs` into `video` as the batch does (each overlay's box on its own); the
    // exported file, or empty when ffmpeg failed.
    QString burn(const QString &video, const QList<WatermarkDesign> &designs, const QSize &size)
    {
        QList<BurnOverlay> overlays;
        // Bumped before any file is written, so every name from this call is new; callers read
        // `written` afterwards to name their frame folders.
        ++written;
        for (int i = 0; i < designs.size(); ++i) {
            const OverlayPiece piece = drawOverlayPiece(designs.at(i), size);
            const QString name = QStringLiteral("burn-%1-%2.png").arg(written).arg(i);
            // Only the crop box of the piece goes to disk, as the batch does; a failed write
            // returns an empty path, the same as a failed ffmpeg run.
            if (!writeOverlayImage(overlayPart(piece, burnCropBox(piece.extent)), work.filePath(name)).ok)
                return {};
            // The `true` marks the file as holding only the cropped part, unlike the full-frame
            // BurnOverlay{name, extent}; timedOverlay then adds the design's timing.
            overlays << timedOverlay(BurnOverlay{name, piece.extent, true, {}, {}}, designs.at(i), size);
        }
        const QString output = work.filePath(QStringLiteral("burnt-%1.avi").arg(written));
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(work.path());
        // -nostdin stops ffmpeg from reading the terminal and -v error keeps stderr to errors, so
        // the warning below shows only the failure.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")} +
                         burnArguments(video, croppedFilterGraph(overlays), output));
        // A run that takes over 60 s or exits non-zero counts as a failure, and its stderr is
        // logged.
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
            qWarning() << ffmpeg.readAllStandardError();
            return {};
        }
        return output;
    }

    // The md5 of every frame the graph gives; empty when ffmpeg failed.
    QByteArray frameHashes(const QString &graph)
    {
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(work.path());
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), clip};
        // With no graph the clip is hashed untouched, which gives the no-watermark baseline.
        if (!graph.isEmpty())
            arguments << QStringLiteral("-vf") << graph;
        // framemd5 writes one line per frame with its md5 to stdout, so equal outputs mean every
        // frame is equal byte for byte; -an keeps audio packets out of the list.
        arguments << QStringLiteral("-an") << QStringLiteral("-f") << QStringLiteral("framemd5")
                  << QStringLiteral("-");
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
            qWarning() << ffmpeg.readAllStandardError();
            return {};
        }
        return ffmpeg.readAllStandardOutput();
    }

    // Removed with the test object; every clip, PNG and output of the run lives here.
    QTemporaryDir work;
    QString clip;
    // Counts burns and frame-hash sets so that file names never clash between rows.
    int written = 0;
};

void TestBurnGraph::initTestCase()
{
    QVERIFY(work.isValid());
    clip = work.path() + QStringLiteral("/clip.avi");
    // A one-second 320 x 240 clip that every frameHashes call reads.
    QVERIFY(makeTestClip(clip, 1, frame));
}

void TestBurnGraph::sameFramesAsFullFrameOverlays_data()
{
    QTest::addColumn<QList<WatermarkDesign>>("designs");
    // How many overlays draw anything, and so how many ",crop=" filters the cropped graph must
    // hold.
    QTest::addColumn<int>("drawing");

    QTest::newRow("1 overlay") << QList<WatermarkDesign>{text(QStringLiteral("Orvantis"), 5, {3, 1}, 0)} << 1;
    // The second design has opacity 0, so it draws nothing and `drawing` stays 1 with two
    // overlays.
    QTest::newRow("2 overlays, one turned, one drawing nothing")
        << QList<WatermarkDesign>{text(QStringLiteral("#1 clip"), 9, {-5, 3}, 33),
                                  text(QStringLiteral("invisible"), 1, {}, 0, 0)}
        << 1;
    // The offsets push pieces past the frame's edges and the turns widen their boxes, so the crop
    // boxes get clipped.
    QTest::newRow("5 overlays, turned and over the frame's edges")
        << QList<WatermarkDesign>{text(QStringLiteral("cut at the top left"), 1, {-7, 5}, 0),
                                  text(QStringLiteral("turned at the right"), 6, {9, 0}, 90),
                                  image(QSize(41, 23), 3, {13, 0}, 45),
                                  image(QSize(31, 17), 5, {1, -1}, 0, 6),
                                  text(QStringLiteral("(c) 2026\nsecond line"), 8, {0, -9}, 300, 7, 22)}
        << 5;
}

void TestBurnGraph::sameFramesAsFullFrameOverlays()
{
    QFETCH(QList<WatermarkDesign>, designs);
    QFETCH(int, drawing);

    QStringList names;
    QList<BurnOverlay> overlays;
    QList<BurnOverlay> parts;
    ++written;
    for (int i = 0; i < designs.size(); ++i) {
        const OverlayPiece piece = drawOverlayPiece(designs.at(i), frame);
        const QString name = QStringLiteral("overlay-%1-%2.png").arg(written).arg(i);
        // The full-frame PNG feeds the reference graph.
        QVERIFY(writeOverlayImage(fullFrame(piece), work.filePath(name)).ok);
        names << name;
        overlays << BurnOverlay{name, piece.extent};
        const QString part = QStringLiteral("part-%1-%2.png").arg(written).arg(i);
        // The part file is written only when something is drawn, yet its overlay is still listed
        // below; croppedFilterGraph must leave it out, or ffmpeg fails to open the missing file
        // and the hashes come back empty.
        if (!piece.extent.drawsNothing())
            QVERIFY(writeOverlayImage(overlayPart(piece, burnCropBox(piece.extent)), work.filePath(part)).ok);
        parts << BurnOverlay{part, piece.extent, true};
    }
    const QString cropped = croppedFilterGraph(overlays);
    // From full-frame pictures ffmpeg does the cropping, one ",crop=" per overlay that draws.
    QCOMPARE(cropped.count(QStringLiteral(",crop=")), drawing);

    const QByteArray whole = frameHashes(overlayFilterGraph(names));
    QVERIFY(!whole.isEmpty());
    // Guards against a graph that changes nothing and so would match itself trivially.
    QVERIFY(whole != frameHashes(QString())); // the watermarks are there
    // The same frames whether ffmpeg crops the full-frame pictures (this line) or is given the
    // cropped parts (the next).
    QCOMPARE(frameHashes(cropped), whole);
    QCOMPARE(frameHashes(croppedFilterGraph(parts)), whole);
}

void TestBurnGraph::timedMarkInTheExport_data()
{
    QTest::addColumn<WatermarkTiming>("timing");
    QTest::addColumn<QList<Sight>>("sights");

    // At 0.5 s the mark is not yet shown, at 2.0 s it is whole, and at 3.5 s it is gone.
    QTest::newRow("from 1 s to 3 s") << timed(1000, 3000)
                                     << QList<Sight>{{0.5, 5, 0}, {2.0, 5, 1}, {3.5, 5, 0}};
    // The fade runs from 1 s to 3 s, so at 2.0 s it is halfway (0.5) and at 3.6 s complete.
    QTest::newRow("fade in over 2 s from 1 s")
        << timed(1000, -1, 2000) << QList<Sight>{{0.6, 5, 0}, {2.0, 5, 0.5}, {3.6, 5, 1}};
    // On the 4 s clip the fade-out runs from 2 s to 4 s, so at 3.0 s half the mark shows.
    QTest::newRow("fade out to the video's end")
        << timed(0, -1, 0, 2000) << QList<Sight>{{1.0, 5, 1}, {3.0, 5, 0.5}};
    // The fade-in covers 0.5 s to 1.5 s and the fade-out 2.5 s to 3.5 s: 1.0 s and 3.0 s are both
    // halfway, and 3.8 s is past the range.
    QTest::newRow("fades both ends of a range")
        << timed(500, 3500, 1000, 1000)
        << QList<Sight>{{1.0, 5, 0.5}, {2.0, 5, 1}, {3.0, 5, 0.5}, {3.8, 5, 0}};
    // Shown for the first 1000 ms of each 2000 ms: on at 0.5 s and 2.5 s, off at 1.5 s and 3.5 s.
    WatermarkTiming repeat;
    repeat.showMs = 1000;
    repeat.everyMs = 2000;
    QTest::newRow("1 s every 2 s") << repeat
                                   << QList<Sight>{{0.5, 5, 1}, {1.5, 5, 0}, {2.5, 5, 1}, {3.5, 5, 0}};
    // One place per second, cycling 1, 3, 9: 0.5 s at place 1, 1.5 s at 3, 2.5 s at 9, and 3.5 s
    // back at 1.
    WatermarkTiming moving;
    moving.moveEveryMs = 1000;
    moving.movePlaces = {1, 3, 9};
    QTest::newRow("moving through 3 places")
        << moving << QList<Sight>{{0.5, 1, 1}, {0.5, 5, 0}, {1.5, 3, 1}, {1.5, 1, 0},
                                  {2.5, 9, 1}, {3.5, 1, 1}, {3.5, 9, 0}};
    WatermarkTiming shuffled = moving;
    shuffled.movePlaces = {1, 3, 7, 9};
    shuffled.randomOrder = true;
    shuffled.seed = 7;
    // The order comes from the same seeded timing, so the rows follow whatever order seed 7 gives
    // without fixing it here.
    const QList<int> order = movingOrder(shuffled);
    QTest::newRow("moving in a seeded order")
        << shuffled
        << QList<Sight>{
               {0.5, order.at(0), 1}, {1.5, order.at(1), 1}, {2.5, order.at(2), 1}, {3.5, order.at(3), 1}};
    // The moves count from the range start: 1.6 s is 0.6 s in, at place 1, and 2.5 s is 1.5 s in,
    // at place 3; after 3 s nothing shows.
    WatermarkTiming movingLate = moving;
    movingLate.fromMs = 1000;
    movingLate.toMs = 3000;
    movingLate.fadeInMs = 400;
    QTest::newRow("moving within a range, faded in")
        << movingLate << QList<Sight>{{0.5, 1, 0}, {1.6, 1, 1}, {2.5, 3, 1}, {3.5, 9, 0}, {3.5, 3, 0}};
}

void TestBurnGraph::timedMarkInTheExport()
{
    QFETCH(WatermarkTiming, timing);
    QFETCH(QList<Sight>, sights);
    // Each row must pass validation first, or its failure would look like a burn problem.
    QVERIFY(!timingProblem(timing));

    const QString grey = work.filePath(QStringLiteral("grey.avi"));
    // Made once and shared by every row; a high-quality mpeg4 encode keeps the grey near 128,
    // which redShown treats as zero.
    if (!QFileInfo::exists(grey))
        QVERIFY(makeTestClip(grey, 4, frame,
                             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                              QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("mp2")},
                             QStringLiteral("color=c=0x808080")));

    // As the batch burns it: the picture's box on its own, then the graph on the video.
    const WatermarkDesign design = redMark(5, timing);
    const OverlayPiece piece = drawOverlayPiece(design, frame);
    const QString name = QStringLiteral("timed-%1.png").arg(++written);
    QVERIFY(writeOverlayImage(overlayPart(piece, burnCropBox(piece.extent)), work.filePath(name)).ok);
    const BurnOverlay overlay = timedOverlay(BurnOverlay{name, piece.extent, true, {}, {}}, design, frame);
    const QString output = work.filePath(QStringLiteral("timed-%1.avi").arg(written));
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(work.path());
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")} +
                     burnArguments(grey, croppedFilterGraph({overlay}, 4.0), output));
    QVERIFY(ffmpeg.waitForFinished(60000));
    QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());

    // The whole video and no more: a looped picture must not make it longer.
    const QString frames = work.filePath(QStringLiteral("frames-%1").arg(written));
    QVERIFY(QDir().mkpath(frames));
    // A frame exists at 3.9 s but none at 4.2 s, so the looped mark has not stretched the output
    // past 4 s.
    QVERIFY(!frameAt(output, 3.9, frames).isNull());
    QVERIFY(frameAt(output, 4.2, frames).isNull());

    const QRect markRect(QPoint(0, 0), design.picture.size());
    for (const Sight &sight : sights) {
        const QImage picture = frameAt(output, sight.seconds, frames);
        QVERIFY(!picture.isNull());
        // Places the 40 x 30 mark's box on the frame for the sight's grid place and looks at the
        // box's centre, (19, 14) inside it.
        const QPoint centre =
            placementOffset(markRect, QRect(QPoint(0, 0), frame), sight.placement) + markRect.center();
        const double shown = redShown(picture, centre);
        QVERIFY2(qAbs(shown - sight.shown) <= 0.15,
                 qPrintable(QStringLiteral("at %1 s, place %2: %3 of the mark shows, not %4")
                                .arg(sight.seconds)
                                .arg(sight.placement)
                                .arg(shown)
                                .arg(sight.shown)));
    }
}

void TestBurnGraph::plainTimingLeavesTheGraph()
{
    // Without timing, the graph is the one every export had before timing existed, so an
    // older project comes out the same byte for byte.
    const WatermarkDesign design = redMark(9, WatermarkTiming());
    const OverlayPiece piece = drawOverlayPiece(design, frame);
    const BurnOverlay overlay =
        timedOverlay(BurnOverlay{QStringLiteral("A.png"), piece.extent, true, {}, {}}, design, frame);
    const QRect box = burnCropBox(piece.extent);
    // With default timing the graph is a bare movie source overlaid at the crop box's corner, with
    // no timing expressions.
    QCOMPARE(croppedFilterGraph({overlay}, 4.0),
             QStringLiteral("movie=A.png [watermark];[in] [watermark] overlay=%1:%2[out]")
                 .arg(box.x())
                 .arg(box.y()));
}

void TestBurnGraph::legibleOnItsOwnColour_data()
{
    QTest::addColumn<int>("outline");
    QTest::addColumn<QPoint>("shadow");
    QTest::addColumn<int>("blur");
    QTest::addColumn<bool>("legible");

    // White text on a white frame with nothing around it must leave no pixel below grey 180.
    QTest::newRow("white on white, nothing around it") << 0 << QPoint() << 0 << false;
    QTest::newRow("black outline") << 2 << QPoint() << 0 << true;
    QTest::newRow("hard shadow") << 0 << QPoint(3, 3) << 0 << true;
    QTest::newRow("soft shadow") << 0 << QPoint(2, 2) << 3 << true;
}

void TestBurnGraph::legibleOnItsOwnColour()
{
    QFETCH(int, outline);
    QFETCH(QPoint, shadow);
    QFETCH(int, blur);
    QFETCH(bool, legible);

    const QString white = work.filePath(QStringLiteral("white.avi"));
    if (!QFileInfo::exists(white))
        QVERIFY(makeTestClip(white, 1, frame,
                             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                              QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("mp2")},
                             QStringLiteral("color=c=white")));
    // 30-point text in the middle of the frame, opacity 10, turned white below.
    WatermarkDesign design = text(QStringLiteral("ORVANTIS"), 5, {}, 0, 10, 30);
    design.style.color = Qt::white;
    design.style.outlineWidth = outline;
    design.style.outlineColor = Qt::black;
    design.style.shadowX = shadow.x();
    design.style.shadowY = shadow.y();
    design.style.shadowBlur = blur;
    design.style.shadowColor = QColor(0, 0, 0, 220);

    const QString output = burn(white, {design}, frame);
    QVERIFY(!output.isEmpty());
    // burn() has already advanced `written`, so this folder pairs with that output.
    const QString frames = work.filePath(QStringLiteral("frames-%1").arg(written));
    QVERIFY(QDir().mkpath(frames));
    const QImage picture = frameAt(output, 0.5, frames);
    QVERIFY(!picture.isNull());
    int dark = 0;
    // Counts pixels darker than grey 180 over the whole frame.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 180;
    // A word of 30 points leaves hundreds of darker pixels around its letters (a soft shadow
    // only greys them); the encoder alone leaves none on a white frame.
    if (legible)
        QVERIFY2(dark > 300, qPrintable(QString::number(dark)));
    else
        QCOMPARE(dark, 0);
}

void TestBurnGraph::percentSizeOnEveryFrame()
{
    // Designed on one frame, burnt on two others: a quarter of the width on each.
    WatermarkDesign design = redMark(5, WatermarkTiming());
    // A 60 x 30 picture replaces the 40 x 30 one, so height over width is 0.5.
    design.picture = QImage(60, 30, QImage::Format_ARGB32);
    design.picture.fill(Qt::red);
    design.sizePercent = 25;
    // Designed on 320 x 240 and burnt at other sizes, so the 25% has to be rescaled for each.
    const WatermarkProject project{QSize(320, 240), {design}};
    // Expected mark: 160 x 80 pixels at 640 x 360, and 480 x 240 at 1920 x 1080.
    for (const QSize &size : {QSize(640, 360), QSize(1920, 1080)}) {
        const QString grey = work.filePath(QStringLiteral("grey-%1.avi").arg(size.width()));
        QVERIFY(makeTestClip(grey, 0.2, size,
                             {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                              QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("mp2")},
                             QStringLiteral("color=c=0x808080")));
        // designsFor turns the project's designs into ones for this frame size before the burn.
        const QString output = burn(grey, designsFor(project, size), size);
        QVERIFY(!output.isEmpty());
        const QString frames = work.filePath(QStringLiteral("frames-%1").arg(written));
        QVERIFY(QDir().mkpath(frames));
        const QImage picture = frameAt(output, 0.0, frames);
        QCOMPARE(picture.size(), size);
        // The red run across the middle row, and the red run down the middle column.
        int wide = 0;
        int high = 0;
        for (int x = 0; x < size.width(); ++x)
            wide += redShown(picture, QPoint(qBound(3, x, size.width() - 4), size.height() / 2)) > 0.5;
        for (int y = 0; y < size.height(); ++y)
            high += redShown(picture, QPoint(size.width() / 2, qBound(3, y, size.height() - 4))) > 0.5;
        // Within 1% of the width: at 640 that means about 154 to 166 red points.
        QVERIFY2(qAbs(double(wide) / size.width() - 0.25) < 0.01, qPrintable(QString::number(wide)));
        // The picture's own proportions: half as high as wide.
        QVERIFY2(qAbs(double(high) / wide - 0.5) < 0.05, qPrintable(QString::number(high)));
    }
}

QTEST_MAIN(TestBurnGraph)
#include "tst_burngraph.moc"
