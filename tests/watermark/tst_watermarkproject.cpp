// Watermark project files: what goes in comes out, and what is not a project of this
// version is refused without touching what the caller had.

#include "testutils.h"
#include "watermark/watermarkdesign.h"
#include "watermark/watermarkproject.h"
#include "watermarkfixture.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

// Encodes an image as PNG bytes in memory, both for pictureData and for the refused-input rows
// that feed a picture file to the loader.
QByteArray pngOf(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A design with no property left at its default.
WatermarkDesign textDesign()
{
    // textDesign and imageDesign are compared field by field after loading, so each value set here
    // is one the file must carry.
    WatermarkDesign text;
    text.isText = true;
    // The quotes and the line break make the saved JSON escape them and read them back intact.
    text.text = QStringLiteral("\u00A9 Orvantis\nline \"two\"");
    // A font description string is stored as given, not split into its parts.
    text.style.fontFamily = QStringLiteral("Liberation Serif,12,-1,5,700,1,1,0,0,0");
    text.style.pointSize = 27;
    text.style.color = QColor(12, 200, 34);
    text.style.bold = true;
    text.style.italic = true;
    text.style.underline = true;
    // Index 3 is paired with AlignRight here, as the style flags have to agree with the index.
    text.alignmentIndex = 3;
    text.style.alignmentFlags = Qt::AlignRight;
    text.placement = 8;
    text.recordedPlacement = 8;
    text.xOffset = -14;
    text.yOffset = 9;
    text.rotation = 300;
    text.opacity = 6;
    text.style.opacity = 6;
    text.position = QPoint(3, 4);
    // Hidden, unlike a default design, so visibility is stored and restored too.
    text.visible = false;
    return text;
}

WatermarkDesign imageDesign()
{
    WatermarkDesign image;
    image.isText = false;
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(QColor(10, 20, 250, 128));
    // The PNG bytes and the decoded image are both kept: pictureData is what gets saved, and
    // picture is what gets drawn and scaled.
    image.pictureData = pngOf(picture);
    image.pictureName = QStringLiteral("logo.png");
    image.picture = picture;
    image.placement = 3;
    image.recordedPlacement = 3;
    image.xOffset = 40;
    image.yOffset = -7;
    image.rotation = 15;
    image.opacity = 4;
    image.position = QPoint(430, 7);
    return image;
}

// Every timing property away from its default.
WatermarkTiming fullTiming()
{
    // The 5000 to 20500 ms range and the 1000 + 1500 ms fades are the base that the timingRefused
    // rows bend one field at a time.
    WatermarkTiming timing;
    timing.fromMs = 5000;
    timing.toMs = 20500;
    timing.fadeInMs = 1000;
    timing.fadeOutMs = 1500;
    timing.showMs = 3000;
    timing.everyMs = 10000;
    timing.moveEveryMs = 4000;
    timing.movePlaces = {9, 1, 5};
    timing.randomOrder = true;
    // 4000000000 is above the signed 32-bit maximum but within unsigned, so the seed has to
    // survive as an unsigned value.
    timing.seed = 4000000000u;
    return timing;
}

// Parses the bytes projectDocument writes, so tests can read and edit the JSON object directly.
QJsonObject documentOf(const WatermarkProject &project)
{
    return QJsonDocument::fromJson(projectDocument(project)).object();
}

// Builds a two-watermark document, a timed text first and then an image, so the file is version 2.
// It then overwrites one key of the watermark at index (0 for the text, 1 for the image) to make a
// bad input for refused.
QByteArray withWatermarkField(const QString &key, const QJsonValue &value, int index = 0)
{
    WatermarkDesign timed = textDesign();
    timed.timing = fullTiming();
    QJsonObject top = documentOf({QSize(640, 480), {timed, imageDesign()}});
    QJsonArray watermarks = top.value(QStringLiteral("watermarks")).toArray();
    QJsonObject watermark = watermarks.at(index).toObject();
    watermark.insert(key, value);
    watermarks.replace(index, watermark);
    top.insert(QStringLiteral("watermarks"), watermarks);
    return QJsonDocument(top).toJson();
}

// Same two designs without timing, with the frame object replaced by the given width and height.
QByteArray withFrame(int width, int height)
{
    QJsonObject top = documentOf({QSize(640, 480), {textDesign(), imageDesign()}});
    top.insert(QStringLiteral("frame"),
               QJsonObject{{QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
    return QJsonDocument(top).toJson();
}

} // namespace

class TestWatermarkProject : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh home for the files it writes.
    void init() { home = std::make_unique<TestHome>(); }
    void cleanup() { home.reset(); }

    void roundTrip();
    void versionFollowsWhatIsUsed();
    void versionOneFileUnchanged();
    void timingRefused_data();
    void timingRefused();
    void refused_data();
    void refused();
    void scaledForAnotherFrame_data();
    void scaledForAnotherFrame();
    void scalingIsBoundedByTheFrame_data();
    void scalingIsBoundedByTheFrame();

private:
    std::unique_ptr<TestHome> home;
};

void TestWatermarkProject::roundTrip()
{
    // The third entry is a default WatermarkDesign, so defaults must round-trip as well as set
    // values.
    const WatermarkProject saved{QSize(1280, 720), {textDesign(), imageDesign(), WatermarkDesign()}};
    const QString path = home->path() + QStringLiteral("/my design.wlt");
    QVERIFY(saveProject(path, saved).ok);

    const QJsonObject top = documentOf(saved);
    // Nothing timed: the oldest format still holds it all.
    QCOMPARE(top.value(QStringLiteral("version")).toInt(), 1);
    // Besides its version, the file carries a non-empty format string, which the loader uses to
    // tell its files from other JSON.
    QVERIFY(!top.value(QStringLiteral("format")).toString().isEmpty());

    WatermarkProject loaded;
    const Outcome read = loadProject(path, loaded);
    QVERIFY2(read.ok, qPrintable(read.message));
    QCOMPARE(loaded.frame, saved.frame);
    QCOMPARE(loaded.watermarks.size(), 3);
    // compareDesigns is a helper whose failed comparisons return only from the helper, so the loop
    // checks currentTestFailed to stop at the first bad design.
    for (int i = 0; i < 3 && !QTest::currentTestFailed(); ++i)
        compareDesigns(loaded.watermarks.at(i), saved.watermarks.at(i));

    // Saved again over the first file, from what was loaded: the same once more.
    QVERIFY(saveProject(path, loaded).ok);
    // The project is loaded again after being rewritten from the loaded copy, to show nothing
    // drifts on a second save.
    WatermarkProject again;
    QVERIFY(loadProject(path, again).ok);
    compareDesigns(again.watermarks.at(1), saved.watermarks.at(1));
}

void TestWatermarkProject::versionFollowsWhatIsUsed()
{
    WatermarkDesign timed = imageDesign();
    timed.timing = fullTiming();
    const WatermarkProject saved{QSize(1280, 720), {textDesign(), timed}};
    // One timed watermark makes the whole file version 2.
    QCOMPARE(documentOf(saved).value(QStringLiteral("version")).toInt(), 2);
    // The untimed text at index 0 gets no "timing" key, even in a version 2 file.
    QVERIFY(!documentOf(saved)
                 .value(QStringLiteral("watermarks"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .contains(QStringLiteral("timing")));

    const QString path = home->path() + QStringLiteral("/timed.wlt");
    QVERIFY(saveProject(path, saved).ok);
    WatermarkProject loaded;
    const Outcome read = loadProject(path, loaded);
    QVERIFY2(read.ok, qPrintable(read.message));
    compareDesigns(loaded.watermarks.at(0), saved.watermarks.at(0));
    compareDesigns(loaded.watermarks.at(1), saved.watermarks.at(1));

    // Timing taken off again: the file goes back to version 1.
    loaded.watermarks[1].timing = WatermarkTiming();
    // The version is worked out from the content at each save, not taken from the loaded file.
    QCOMPARE(documentOf(loaded).value(QStringLiteral("version")).toInt(), 1);

    // Each of the other new properties alone makes it version 2, and comes back as saved.
    WatermarkDesign outlined = textDesign();
    // Outline, shadow and sizePercent each force version 2 on their own, and each loop pass checks
    // one of them alone.
    outlined.style.outlineWidth = 3;
    outlined.style.outlineColor = QColor(1, 2, 3, 200);
    WatermarkDesign shadowed = textDesign();
    shadowed.style.shadowX = -4;
    shadowed.style.shadowY = 6;
    shadowed.style.shadowBlur = 5;
    shadowed.style.shadowColor = QColor(9, 9, 9, 100);
    WatermarkDesign sized = imageDesign();
    sized.sizePercent = 25;
    for (const WatermarkDesign &design : {outlined, shadowed, sized}) {
        const WatermarkProject one{QSize(640, 360), {design}};
        QCOMPARE(documentOf(one).value(QStringLiteral("version")).toInt(), 2);
        WatermarkProject back;
        // readProjectDocument takes the bytes and a path directly, so no file is needed for these
        // checks.
        QVERIFY(readProjectDocument(projectDocument(one), path, back).ok);
        compareDesigns(back.watermarks.at(0), design);
    }

    // A version 1 file knew no timing; something of that name in one is not taken for it.
    QJsonObject old = documentOf(saved);
    // The document keeps its "timing" object but claims version 1, and the loader then leaves
    // timing plain.
    old.insert(QStringLiteral("version"), 1);
    WatermarkProject fromOld;
    QVERIFY(readProjectDocument(QJsonDocument(old).toJson(), path, fromOld).ok);
    QVERIFY(fromOld.watermarks.at(1).timing.isPlain());
}

void TestWatermarkProject::versionOneFileUnchanged()
{
    // A project as the studio wrote it before timing existed: it loads as it was, and saved
    // again it comes out byte for byte the same.
    const QString path = QStringLiteral(ORVANTIS_FIXTURES "/version1.wlt");
    // The fixture lives under the ORVANTIS_FIXTURES directory given at build time.
    WatermarkProject loaded;
    const Outcome read = loadProject(path, loaded);
    QVERIFY2(read.ok, qPrintable(read.message));
    QCOMPARE(loaded.frame, QSize(640, 360));
    QCOMPARE(loaded.watermarks.size(), 2);
    QCOMPARE(loaded.watermarks.at(0).text, QStringLiteral("\u00A9 Orvantis"));
    QCOMPARE(loaded.watermarks.at(1).placement, 9);
    for (const WatermarkDesign &design : loaded.watermarks)
        QVERIFY(design.timing.isPlain());
    // A byte-for-byte comparison: any change to key order, spacing or number format in what a
    // version 1 project writes breaks this test.
    QCOMPARE(projectDocument(loaded), readAll(path));
}

void TestWatermarkProject::timingRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("said");

    // The base range starts at 5000 ms, so an end of 4000 comes before the start.
    QTest::newRow("end before start") << "toMs" << QJsonValue(4000) << "it ends before it starts";
    // 90000000 ms is more than the 86400000 ms in a day.
    QTest::newRow("start past a day") << "fromMs" << QJsonValue(90000000) << "\"fromMs\" is missing or not";
    QTest::newRow("negative fade") << "fadeInMs" << QJsonValue(-5) << "\"fadeInMs\" is missing or not";
    QTest::newRow("time as text (for a graph)")
        << "fromMs" << QJsonValue(QStringLiteral("1,overlay=0:0")) << "\"fromMs\" is missing or not";
    QTest::newRow("time not whole") << "toMs" << QJsonValue(7000.5) << "\"toMs\" is missing or not";
    // 1000 ms fade in plus 15000 ms fade out is 16000 ms, longer than the 15500 ms range.
    QTest::newRow("fades longer than the range") << "fadeOutMs" << QJsonValue(15000) << "fades are longer";
    // Each timed showing lasts 10000 ms but repeats every 10000 ms, so it is never shorter than
    // its period.
    QTest::newRow("repeat shown longer than it repeats") << "showMs" << QJsonValue(10000) << "shows longer";
    // everyMs 0 alongside showMs 3000 gives only half of a repeat.
    QTest::newRow("repeat half given") << "everyMs" << QJsonValue(0) << "needs both";
    QTest::newRow("moves too often") << "moveEveryMs" << QJsonValue(10) << "moves more often";
    QTest::newRow("place off the grid")
        << "movePlaces" << QJsonValue(QJsonArray{1, 10}) << "off the 3 x 3 grid";
    QTest::newRow("place twice") << "movePlaces" << QJsonValue(QJsonArray{3, 3}) << "named twice";
    // 5000000000 is above the largest unsigned 32-bit value, 4294967295.
    QTest::newRow("seed too large") << "seed" << QJsonValue(5000000000.0) << "\"seed\" is missing or not";
    QTest::newRow("random order not a flag")
        << "randomOrder" << QJsonValue(1) << "\"randomOrder\" is missing";
}

void TestWatermarkProject::timingRefused()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, said);

    // The text design is put second, so the bad timing sits on watermark index 1, which messages
    // report as "watermark 2".
    QJsonObject top = documentOf({QSize(640, 480), {imageDesign(), textDesign()}});
    QJsonArray watermarks = top.value(QStringLiteral("watermarks")).toArray();
    QJsonObject watermark = watermarks.at(1).toObject();
    // Takes a complete, valid timing object from a one-watermark project, so each row breaks
    // exactly one field of an otherwise good object.
    QJsonObject timing = [] {
        WatermarkDesign timed;
        timed.timing = fullTiming();
        return QJsonDocument::fromJson(projectDocument({QSize(1, 1), {timed}}))
            .object()
            .value(QStringLiteral("watermarks"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("timing"))
            .toObject();
    }();
    timing.insert(key, value);
    watermark.insert(QStringLiteral("timing"), timing);
    watermarks.replace(1, watermark);
    top.insert(QStringLiteral("watermarks"), watermarks);
    // Version 2 is set explicitly; a version 1 file would ignore the timing object, as
    // versionFollowsWhatIsUsed shows.
    top.insert(QStringLiteral("version"), 2);

    // Prefilled with one design, so the test can show that a refused read leaves the caller's
    // project as it was.
    WatermarkProject project{QSize(7, 7), {imageDesign()}};
    const Outcome loaded = readProjectDocument(QJsonDocument(top).toJson(), QStringLiteral("t.wlt"), project);
    QVERIFY(!loaded.ok);
    // The message prefixes the watermark number and "its timing: " before the particular reason.
    QVERIFY2(loaded.message.contains(QStringLiteral("watermark 2: its timing: ")),
             qPrintable(loaded.message));
    QVERIFY2(loaded.message.contains(said), qPrintable(loaded.message));
    QCOMPARE(project.watermarks.size(), 1);
}

void TestWatermarkProject::refused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("said");

    // A valid two-watermark document, whose first half makes the "cut short" row.
    const QByteArray good = projectDocument({QSize(640, 480), {textDesign(), imageDesign()}});
    QJsonObject newer = documentOf({QSize(640, 480), {textDesign()}});
    // One past the version this build writes, so the loader must refuse it and name that version
    // in the message.
    newer.insert(QStringLiteral("version"), watermarkProjectVersion + 1);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);

    QTest::newRow("a picture") << pngOf(picture) << "is not a watermark project file";
    QTest::newRow("an empty file") << QByteArray() << "is not a watermark project file";
    QTest::newRow("another program's JSON")
        << QByteArray("{\"name\": \"playlist\", \"items\": [1, 2]}") << "is not a watermark project file";
    QTest::newRow("a JSON list") << QByteArray("[1, 2, 3]") << "is not a watermark project file";
    QTest::newRow("newer version")
        << QJsonDocument(newer).toJson()
        << QStringLiteral("newer version of Orvantis (project format %1").arg(watermarkProjectVersion + 1);
    // Half of a valid document is unparseable JSON, reported as damaged rather than as a foreign
    // file.
    QTest::newRow("cut short") << good.left(good.size() / 2) << "is damaged (";
    QTest::newRow("placement out of range")
        << withWatermarkField(QStringLiteral("placement"), 12)
        << "watermark 1: \"placement\" is missing or not a whole number from 1 to 9";
    QTest::newRow("rotation not whole") << withWatermarkField(QStringLiteral("rotation"), 12.5)
                                        << "\"rotation\" is missing or not a whole number";
    QTest::newRow("colour that is none")
        << withWatermarkField(QStringLiteral("color"), QStringLiteral("#zz0000"))
        << "\"color\" is not a colour";
    QTest::newRow("unknown kind") << withWatermarkField(QStringLiteral("kind"), QStringLiteral("video"))
                                  << "its kind is neither text nor image";
    // "hello" is valid base64 but does not decode to an image; the "%%%" row below is not base64
    // at all. Both give the same message.
    QTest::newRow("picture that is none")
        << withWatermarkField(QStringLiteral("picture"), QString::fromLatin1(QByteArray("hello").toBase64()),
                              1)
        << "watermark 2: its picture cannot be read";
    // Frames must be 1 to 16384 on each side, so 16385 in the next row is the first value refused.
    QTest::newRow("frame wider than a video")
        << withFrame(912120, 480) << "frame: \"width\" is missing or not a whole number from 1 to 16384";
    QTest::newRow("frame higher than a video")
        << withFrame(640, 16385) << "frame: \"height\" is missing or not a whole number from 1 to 16384";
    QTest::newRow("picture not base64")
        << withWatermarkField(QStringLiteral("picture"), QStringLiteral("%%%"), 1)
        << "watermark 2: its picture cannot be read";
}

void TestWatermarkProject::refused()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, said);

    const QString path = home->path() + QStringLiteral("/design.wlt");
    QVERIFY(writeFile(path, document));
    // What the caller had stays as it was.
    WatermarkProject project{QSize(7, 7), {imageDesign()}};
    // Every row goes through a real file, so the message must also name the path and say nothing
    // was loaded.
    const Outcome loaded = loadProject(path, project);
    QVERIFY(!loaded.ok);
    QVERIFY2(loaded.message.contains(said), qPrintable(loaded.message));
    QVERIFY2(loaded.message.contains(path), qPrintable(loaded.message));
    QVERIFY2(loaded.message.contains(QStringLiteral("nothing was loaded")), qPrintable(loaded.message));
    // The frame and list are unchanged after the failure.
    QCOMPARE(project.frame, QSize(7, 7));
    QCOMPARE(project.watermarks.size(), 1);
}

void TestWatermarkProject::scaledForAnotherFrame_data()
{
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QPoint>("offsets");
    QTest::addColumn<QSize>("picture");

    // Designed on 1920 x 1080 with offsets (30, -12) and a 200 x 100 picture.
    QTest::newRow("same frame") << QSize(1920, 1080) << QPoint(30, -12) << QSize(200, 100);
    // Halving the frame halves offsets and picture alike: 30 becomes 15, -12 becomes -6, and 200 x
    // 100 becomes 100 x 50.
    QTest::newRow("half") << QSize(960, 540) << QPoint(15, -6) << QSize(100, 50);
    // Offsets scale per axis with rounding: 30 * 1080/1920 = 16.875 becomes 17, and -12 *
    // 1920/1080 = -21.3 becomes -21. The picture uses the width factor 0.5625 for both sides:
    // 112.5 becomes 113 and 56.25 becomes 56.
    QTest::newRow("portrait: width decides the picture")
        << QSize(1080, 1920) << QPoint(17, -21) << QSize(113, 56);
}

void TestWatermarkProject::scaledForAnotherFrame()
{
    QFETCH(QSize, to);
    QFETCH(QPoint, offsets);
    QFETCH(QSize, picture);

    WatermarkDesign image = imageDesign();
    // A 200 x 100 picture is put into the image design here, but its pictureData still holds the
    // original PNG, which the last check below relies on.
    image.picture = QImage(200, 100, QImage::Format_ARGB32);
    image.picture.fill(Qt::green);
    image.xOffset = 30;
    image.yOffset = -12;
    WatermarkDesign text = textDesign();
    text.xOffset = 30;
    text.yOffset = -12;
    // designsFor returns the project's designs adjusted from its own frame to the given one, in
    // the same order.
    const QList<WatermarkDesign> designs = designsFor({QSize(1920, 1080), {image, text}}, to);

    QCOMPARE(designs.at(0).picture.size(), picture);
    for (const WatermarkDesign &design : designs)
        QCOMPARE(QPoint(design.xOffset, design.yOffset), offsets);
    // A text's size follows the frame by itself (its point size is fitted to the frame).
    QCOMPARE(designs.at(1).style.pointSize, text.style.pointSize);
    // What is saved again is the picture as it came, not a copy scaled for one video.
    QCOMPARE(designs.at(0).pictureData, image.pictureData);
}

// Each row gives the design frame, picture size, target frame and expected result of scaledDesign.
void TestWatermarkProject::scalingIsBoundedByTheFrame_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QSize>("scaled");

    // A project from outside may claim any frame: from one pixel an 8 x 6 picture would grow
    // to 15360 x 11520 on a 1080p video (700 MB), 30720 x 23040 on a 4K one.
    QTest::newRow("one-pixel frame onto 1080p")
        << QSize(1, 1) << QSize(8, 6) << QSize(1920, 1080) << QSize(2880, 2160);
    // Width alone would scale 1 x 90 by 500, to 500 x 45000. The height is held to 1000, twice the
    // 500 target height, which gives a factor of 1000/90 and a width of 11. The 1080p row above is
    // held the same way, to 2160, twice 1080.
    QTest::newRow("tall picture, height-limited")
        << QSize(2, 100) << QSize(1, 90) << QSize(1000, 500) << QSize(11, 1000);
    // Real designs are left exactly as they scale, even a picture larger than its frame.
    QTest::newRow("twice the frame, doubled")
        << QSize(320, 240) << QSize(640, 480) << QSize(640, 480) << QSize(1280, 960);
    // Ordinary ratios pass unbounded: 3840/320 = 12 turns 64 x 48 into 768 x 576.
    QTest::newRow("logo onto 4K") << QSize(320, 240) << QSize(64, 48) << QSize(3840, 2160) << QSize(768, 576);
}

void TestWatermarkProject::scalingIsBoundedByTheFrame()
{
    QFETCH(QSize, from);
    QFETCH(QSize, picture);
    QFETCH(QSize, to);
    QFETCH(QSize, scaled);

    WatermarkDesign image = imageDesign();
    image.picture = QImage(picture, QImage::Format_ARGB32);
    image.picture.fill(Qt::green);
    // Only the picture size is checked; scaledDesign takes the design and both frames directly.
    QCOMPARE(scaledDesign(image, from, to).picture.size(), scaled);
}

// The moc include that follows is needed because the QObject class is declared in this .cpp.
QTEST_MAIN(TestWatermarkProject)
#include "tst_watermarkproject.moc"
