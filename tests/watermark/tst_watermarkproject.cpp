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
    WatermarkDesign text;
    text.isText = true;
    text.text = QStringLiteral("\u00A9 Orvantis\nline \"two\"");
    text.style.fontFamily = QStringLiteral("Liberation Serif,12,-1,5,700,1,1,0,0,0");
    text.style.pointSize = 27;
    text.style.color = QColor(12, 200, 34);
    text.style.bold = true;
    text.style.italic = true;
    text.style.underline = true;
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
    text.visible = false;
    return text;
}

WatermarkDesign imageDesign()
{
    WatermarkDesign image;
    image.isText = false;
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(QColor(10, 20, 250, 128));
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

QJsonObject documentOf(const WatermarkProject &project)
{
    return QJsonDocument::fromJson(projectDocument(project)).object();
}

QByteArray withWatermarkField(const QString &key, const QJsonValue &value, int index = 0)
{
    QJsonObject top = documentOf({QSize(640, 480), {textDesign(), imageDesign()}});
    QJsonArray watermarks = top.value(QStringLiteral("watermarks")).toArray();
    QJsonObject watermark = watermarks.at(index).toObject();
    watermark.insert(key, value);
    watermarks.replace(index, watermark);
    top.insert(QStringLiteral("watermarks"), watermarks);
    return QJsonDocument(top).toJson();
}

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
    void init() { home = std::make_unique<TestHome>(); }
    void cleanup() { home.reset(); }

    void roundTrip();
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
    const WatermarkProject saved{QSize(1280, 720), {textDesign(), imageDesign(), WatermarkDesign()}};
    const QString path = home->path() + QStringLiteral("/my design.wlt");
    QVERIFY(saveProject(path, saved).ok);

    const QJsonObject top = documentOf(saved);
    QCOMPARE(top.value(QStringLiteral("version")).toInt(), watermarkProjectVersion);
    QVERIFY(!top.value(QStringLiteral("format")).toString().isEmpty());

    WatermarkProject loaded;
    const Outcome read = loadProject(path, loaded);
    QVERIFY2(read.ok, qPrintable(read.message));
    QCOMPARE(loaded.frame, saved.frame);
    QCOMPARE(loaded.watermarks.size(), 3);
    for (int i = 0; i < 3 && !QTest::currentTestFailed(); ++i)
        compareDesigns(loaded.watermarks.at(i), saved.watermarks.at(i));

    // Saved again over the first file, from what was loaded: the same once more.
    QVERIFY(saveProject(path, loaded).ok);
    WatermarkProject again;
    QVERIFY(loadProject(path, again).ok);
    compareDesigns(again.watermarks.at(1), saved.watermarks.at(1));
}

void TestWatermarkProject::refused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("said");

    const QByteArray good = projectDocument({QSize(640, 480), {textDesign(), imageDesign()}});
    QJsonObject newer = documentOf({QSize(640, 480), {textDesign()}});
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
    QTest::newRow("picture that is none")
        << withWatermarkField(QStringLiteral("picture"), QString::fromLatin1(QByteArray("hello").toBase64()),
                              1)
        << "watermark 2: its picture cannot be read";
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
    const Outcome loaded = loadProject(path, project);
    QVERIFY(!loaded.ok);
    QVERIFY2(loaded.message.contains(said), qPrintable(loaded.message));
    QVERIFY2(loaded.message.contains(path), qPrintable(loaded.message));
    QVERIFY2(loaded.message.contains(QStringLiteral("nothing was loaded")), qPrintable(loaded.message));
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
    QTest::newRow("half") << QSize(960, 540) << QPoint(15, -6) << QSize(100, 50);
    QTest::newRow("portrait: width decides the picture")
        << QSize(1080, 1920) << QPoint(17, -21) << QSize(113, 56);
}

void TestWatermarkProject::scaledForAnotherFrame()
{
    QFETCH(QSize, to);
    QFETCH(QPoint, offsets);
    QFETCH(QSize, picture);

    WatermarkDesign image = imageDesign();
    image.picture = QImage(200, 100, QImage::Format_ARGB32);
    image.picture.fill(Qt::green);
    image.xOffset = 30;
    image.yOffset = -12;
    WatermarkDesign text = textDesign();
    text.xOffset = 30;
    text.yOffset = -12;
    const QList<WatermarkDesign> designs = designsFor({QSize(1920, 1080), {image, text}}, to);

    QCOMPARE(designs.at(0).picture.size(), picture);
    for (const WatermarkDesign &design : designs)
        QCOMPARE(QPoint(design.xOffset, design.yOffset), offsets);
    // A text's size follows the frame by itself (its point size is fitted to the frame).
    QCOMPARE(designs.at(1).style.pointSize, text.style.pointSize);
    // What is saved again is the picture as it came, not a copy scaled for one video.
    QCOMPARE(designs.at(0).pictureData, image.pictureData);
}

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
    QTest::newRow("tall picture, height-limited")
        << QSize(2, 100) << QSize(1, 90) << QSize(1000, 500) << QSize(11, 1000);
    // Real designs are left exactly as they scale, even a picture larger than its frame.
    QTest::newRow("twice the frame, doubled")
        << QSize(320, 240) << QSize(640, 480) << QSize(640, 480) << QSize(1280, 960);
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
    QCOMPARE(scaledDesign(image, from, to).picture.size(), scaled);
}

QTEST_MAIN(TestWatermarkProject)
#include "tst_watermarkproject.moc"
