#include "testutils.h"

#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QtTest>

// The artwork check on a copy of the committed pictures, one of which has been changed: a
// change as small as a processor's rounding passes, a real one fails and is named.
class TestArtworkCheck : public QObject
{
    Q_OBJECT

private slots:
    void changedPicture_data();
    void changedPicture();
};

namespace {

const QString changed = QStringLiteral("watermarkimages/stamp1.png");

// A copy of what the check reads: the resource list and every committed picture.
bool copyArtwork(const QString &to)
{
    const QString from = QStringLiteral(ORVANTIS_IMAGE_DIR);
    if (!QFile::copy(from + QStringLiteral("/CMakeLists.txt"), to + QStringLiteral("/CMakeLists.txt")))
        return false;
    QDirIterator walk(from, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString file = walk.next();
        const QString target = to + QStringLiteral("/") + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

QImage changedCopy(const QImage &original, const QString &change)
{
    QImage image = original.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (change == QLatin1String("shape moved a pixel")) {
        QImage moved(image.size(), image.format());
        moved.fill(Qt::transparent);
        QPainter(&moved).drawImage(1, 0, image);
        return moved;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) < 255)
                continue;
            if (change == QLatin1String("another colour")) {
                line[x] = qRgba(qMin(qRed(p) + 12, 255), qGreen(p), qMax(qBlue(p) - 12, 0), 255);
            } else { // rounding: a level or two off here and there
                const int d = (x + y) % 3 == 0 ? 2 : (x * y) % 5 == 0 ? -1 : 0;
                line[x] = qRgba(qBound(0, qRed(p) + d, 255), qBound(0, qGreen(p) - d, 255),
                                qBound(0, qBlue(p) + d, 255), 255);
            }
        }
    }
    return image;
}

} // namespace

void TestArtworkCheck::changedPicture_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("passes");
    QTest::newRow("rounded differently") << QStringLiteral("rounding") << true;
    QTest::newRow("shape moved a pixel") << QStringLiteral("shape moved a pixel") << false;
    QTest::newRow("another colour") << QStringLiteral("another colour") << false;
}

void TestArtworkCheck::changedPicture()
{
    QFETCH(QString, change);
    QFETCH(bool, passes);
    QTemporaryDir copy;
    QVERIFY(copyArtwork(copy.path()));
    const QString picture = copy.filePath(changed);
    const QImage original(picture);
    QVERIFY(!original.isNull());
    const QImage altered = changedCopy(original, change);
    QVERIFY(altered != original.convertToFormat(altered.format()));
    QVERIFY(QFile::remove(picture));
    QVERIFY(altered.save(picture));

    QProcess check;
    check.start(QStringLiteral("bash"),
                {QStringLiteral(ORVANTIS_ARTWORK_CHECK), QStringLiteral(ORVANTIS_ARTWORK_TOOL), copy.path()});
    QVERIFY(check.waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(check.readAllStandardError());
    QCOMPARE(check.exitCode() == 0, passes);
    if (!passes) {
        QVERIFY2(said.contains(QStringLiteral("image/") + changed), qPrintable(said));
        QCOMPARE(said.count(QStringLiteral("FAIL")), 1);
    }
}

QTEST_MAIN(TestArtworkCheck)
#include "tst_artworkcheck.moc"
