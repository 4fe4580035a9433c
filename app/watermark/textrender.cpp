#include "textrender.h"

#include <QFontMetrics>
#include <QPainter>

QString substituteSymbols(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("#C"), QStringLiteral("\u00A9"));
    result.replace(QStringLiteral("#R"), QStringLiteral("\u00AE"));
    result.replace(QStringLiteral("#TM"), QStringLiteral("\u2122"));
    return result;
}

QString familyOf(const QString &fontDescription)
{
    return fontDescription.section(QLatin1Char(','), 0, 0);
}

QFont styledFont(const TextStyle &style)
{
    QFont font(familyOf(style.fontFamily));
    font.setPointSize(qMax(1, style.pointSize));
    if (style.bold)
        font.setWeight(QFont::Bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
}

QSize measureText(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    int width = 0;
    int height = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        width = qMax(width, metrics.horizontalAdvance(line));
        height += metrics.height();
    }
    return {qMax(width, 8), height < 2 ? 4 : height};
}

int fitPointSize(int measuredWidth, const QSize &previewSize, const QSize &videoSize, QFont font,
                 const QString &text)
{
    const float sx = float(previewSize.width()) / float(videoSize.width());
    const int targetWidth = int(float(measuredWidth) / sx);
    const auto reaches = [&](int size) {
        font.setPointSize(size);
        return measureText(font, text).width() >= targetWidth;
    };
    // Widths grow with the size, so halving the range finds the first size that reaches the
    // target in ten measurements, where trying every size took a 4K Apply some 180.
    if (!reaches(999))
        return 999;
    int low = 1;
    int high = 999;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (reaches(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

QImage renderText(const QString &text, const TextStyle &style)
{
    const QFont font = styledFont(style);
    const QSize size = measureText(font, text);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor color = style.color;
    color.setAlpha(255);
    if (color.isValid())
        painter.setPen(QPen(color, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(QBrush(color));
    painter.setFont(font);
    painter.setOpacity(style.opacity / 10.0);
    painter.drawText(QRect(QPoint(0, 0), size), style.alignmentFlags, text);
    return image;
}

QTransform rotationAbout(const QPoint &topLeft, const QSize &size, int rotation)
{
    QTransform turn;
    if (rotation > 0) {
        const QPoint centre = QRect(QPoint(0, 0), size).center() + topLeft;
        turn.translate(centre.x(), centre.y());
        turn.rotate(-rotation);
        turn.translate(-centre.x(), -centre.y());
    }
    return turn;
}

void drawRotated(QImage &canvas, const QImage &picture, const QPoint &topLeft, int rotation, qreal opacity)
{
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity);
    painter.setTransform(rotationAbout(topLeft, picture.size(), rotation));
    painter.drawImage(topLeft, picture);
}
