#include "library/cimportwidget.h"

#include <QMimeDatabase>
#include <QtTest>

// What the desktop learns about the studio from its installed files agrees with the studio.
class TestDesktopIntegration : public QObject
{
    Q_OBJECT

private slots:
    void openWithOffersExactlyTheImportedVideos();
    void scalableIconDrawsTheSamePicture_data();
    void scalableIconDrawsTheSamePicture();
};

namespace {

QString desktopEntryValue(const QString &file, const QString &key)
{
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

bool imports(const QMimeType &type)
{
    for (const QString &suffix : type.suffixes()) {
        if (CImportWidget::importExtensions().contains(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

void TestDesktopIntegration::openWithOffersExactlyTheImportedVideos()
{
    const QStringList listed =
        desktopEntryValue(QStringLiteral(ORVANTIS_DESKTOP_FILE), QStringLiteral("MimeType"))
            .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY(!listed.isEmpty());
    const QMimeDatabase database;

    // A file that "Open with" hands to the studio is one it imports, never one it refuses.
    for (const QString &name : listed) {
        const QMimeType type = database.mimeTypeForName(name);
        QVERIFY2(type.isValid(), qPrintable(name + QStringLiteral(" is not a type the desktop knows")));
        QCOMPARE(type.name(), name);
        QVERIFY2(imports(type), qPrintable(name + QStringLiteral(" has no extension the import takes")));
    }

    // And every video the studio imports offers the studio, where the desktop knows its type.
    for (const QString &extension : CImportWidget::importExtensions()) {
        const QMimeType type =
            database.mimeTypeForFile(QStringLiteral("video.") + extension, QMimeDatabase::MatchExtension);
        if (type.isDefault())
            continue;
        bool offered = listed.contains(type.name());
        for (const QString &name : listed)
            offered = offered || type.inherits(name);
        QVERIFY2(
            offered,
            qPrintable(QStringLiteral(".%1 (%2) is imported but not listed").arg(extension, type.name())));
    }
}

void TestDesktopIntegration::scalableIconDrawsTheSamePicture_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("48") << 48;
    QTest::newRow("128") << 128;
    QTest::newRow("256") << 256;
}

void TestDesktopIntegration::scalableIconDrawsTheSamePicture()
{
    // Menus pick whichever size fits: the hand-written SVG and the generator's pictures must
    // show one icon, up to the way two renderers smooth an edge (and the sheen along the top,
    // which the generator leaves out below 64 px: about 3 levels on average at 48 px).
    QFETCH(int, size);
    QTemporaryDir folder;
    const QString rendered = folder.filePath(QStringLiteral("icon.png"));
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("-w"), QString::number(size), QStringLiteral("-h"), QString::number(size),
                QStringLiteral("-o"), rendered, QStringLiteral(ORVANTIS_ICON_DIR "/orvantis.svg")});
    QVERIFY2(rsvg.waitForFinished(20000), "rsvg-convert (librsvg2-bin) did not run");
    QCOMPARE(rsvg.exitCode(), 0);

    const QImage scalable = QImage(rendered).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage drawn = QImage(QStringLiteral(ORVANTIS_ICON_DIR "/orvantis-%1.png").arg(size))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(scalable.size(), QSize(size, size));
    QCOMPARE(drawn.size(), QSize(size, size));

    qint64 total = 0;
    int far = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = scalable.pixel(x, y), b = drawn.pixel(x, y);
            int largest = 0;
            for (int d :
                 {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b), qAlpha(a) - qAlpha(b)}) {
                total += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
            if (largest > 48)
                ++far;
        }
    }
    const double mean = double(total) / (4.0 * size * size);
    const double farShare = double(far) / (size * size);
    QVERIFY2(mean < 5, qPrintable(QStringLiteral("mean difference %1 levels").arg(mean)));
    QVERIFY2(farShare < 0.005,
             qPrintable(QStringLiteral("%1% of the pixels differ markedly").arg(farShare * 100)));
}

QTEST_GUILESS_MAIN(TestDesktopIntegration)
#include "tst_desktopintegration.moc"
