// The cropped burn-in graph against the full-frame one, through the real ffmpeg: every
// frame must come out the same, byte for byte, whatever the watermarks' turns and places,
// whether ffmpeg crops the full-frame pictures or is given the cropped parts (as the batch
// does).

#include "media/burncommand.h"
#include "testutils.h"
#include "watermark/overlayfiles.h"
#include "watermark/overlayrender.h"

#include <QtTest>

namespace {

const QSize frame(320, 240);

WatermarkDesign placed(WatermarkDesign design, int placement, QPoint offsets, int rotation, int opacity)
{
    design.placement = placement;
    design.xOffset = offsets.x();
    design.yOffset = offsets.y();
    design.rotation = rotation;
    design.opacity = opacity;
    return design;
}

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
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            design.picture.setPixel(x, y, qRgba(x * 7 % 256, y * 11 % 256, 128, (x * 13 + y * 5) % 256));
    return placed(design, placement, offsets, rotation, opacity);
}

} // namespace

Q_DECLARE_METATYPE(WatermarkDesign)

class TestBurnGraph : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameFramesAsFullFrameOverlays_data();
    void sameFramesAsFullFrameOverlays();

private:
    // The md5 of every frame the graph gives; empty when ffmpeg failed.
    QByteArray frameHashes(const QString &graph)
    {
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(work.path());
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), clip};
        if (!graph.isEmpty())
            arguments << QStringLiteral("-vf") << graph;
        arguments << QStringLiteral("-an") << QStringLiteral("-f") << QStringLiteral("framemd5")
                  << QStringLiteral("-");
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
            qWarning() << ffmpeg.readAllStandardError();
            return {};
        }
        return ffmpeg.readAllStandardOutput();
    }

    QTemporaryDir work;
    QString clip;
    int written = 0;
};

void TestBurnGraph::initTestCase()
{
    QVERIFY(work.isValid());
    clip = work.path() + QStringLiteral("/clip.avi");
    QVERIFY(makeTestClip(clip, 1, frame));
}

void TestBurnGraph::sameFramesAsFullFrameOverlays_data()
{
    QTest::addColumn<QList<WatermarkDesign>>("designs");
    QTest::addColumn<int>("drawing");

    QTest::newRow("1 overlay") << QList<WatermarkDesign>{text(QStringLiteral("Orvantis"), 5, {3, 1}, 0)} << 1;
    QTest::newRow("2 overlays, one turned, one drawing nothing")
        << QList<WatermarkDesign>{text(QStringLiteral("#1 clip"), 9, {-5, 3}, 33),
                                  text(QStringLiteral("invisible"), 1, {}, 0, 0)}
        << 1;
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
        QVERIFY(writeOverlayImage(fullFrame(piece), work.filePath(name)).ok);
        names << name;
        overlays << BurnOverlay{name, piece.extent};
        const QString part = QStringLiteral("part-%1-%2.png").arg(written).arg(i);
        if (!piece.extent.drawsNothing())
            QVERIFY(writeOverlayImage(overlayPart(piece, burnCropBox(piece.extent)), work.filePath(part)).ok);
        parts << BurnOverlay{part, piece.extent, true};
    }
    const QString cropped = croppedFilterGraph(overlays);
    QCOMPARE(cropped.count(QStringLiteral(",crop=")), drawing);

    const QByteArray whole = frameHashes(overlayFilterGraph(names));
    QVERIFY(!whole.isEmpty());
    QVERIFY(whole != frameHashes(QString())); // the watermarks are there
    QCOMPARE(frameHashes(cropped), whole);
    QCOMPARE(frameHashes(croppedFilterGraph(parts)), whole);
}

QTEST_MAIN(TestBurnGraph)
#include "tst_burngraph.moc"
