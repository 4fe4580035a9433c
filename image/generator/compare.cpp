#include "compare.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>

#include <cstdlib>

namespace art {

QString pictureDifference(const QString &drawn, const QString &committed, int tolerance)
{
    // Both in one format, whether stored with an alpha channel or not. Premultiplied, so that the
    // colour of a pixel that is all but transparent counts only as much as it shows.
    const QImage a = QImage(drawn).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = QImage(committed).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a.isNull() || b.isNull())
        return QStringLiteral("cannot be read");
    if (a.size() != b.size())
        return QStringLiteral("is %1x%2 instead of %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());

    int largest = 0;
    QPoint where;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = lineA[x], q = lineB[x];
            for (int d :
                 {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
                if (std::abs(d) > largest) {
                    largest = std::abs(d);
                    where = QPoint(x, y);
                }
            }
        }
    }
    if (largest <= tolerance)
        return {};
    return QStringLiteral("differs by up to %1 levels (at %2,%3)").arg(largest).arg(where.x()).arg(where.y());
}

QStringList compareFolders(const QString &drawnRoot, const QString &committedRoot, int tolerance)
{
    QStringList names;
    QDirIterator walk(drawnRoot, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        names << QDir(drawnRoot).relativeFilePath(walk.next());
    names.sort();

    QStringList differences;
    for (const QString &name : names) {
        const QString committed = QDir(committedRoot).filePath(name);
        if (!QFileInfo::exists(committed))
            continue;
        const QString why = pictureDifference(QDir(drawnRoot).filePath(name), committed, tolerance);
        if (!why.isEmpty())
            differences << name + QStringLiteral(": ") + why;
    }
    return differences;
}

} // namespace art
