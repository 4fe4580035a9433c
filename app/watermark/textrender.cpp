#include "textrender.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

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

namespace {

// One pass of a box blur of `radius` along the rows of a premultiplied picture, written
// turned a quarter, so two passes blur both ways and give the picture back upright.
QImage blurRowsTurned(const QImage &source, int radius)
{
    const int width = source.width();
    const int height = source.height();
    QImage turned(height, width, QImage::Format_ARGB32_Premultiplied);
    const int span = 2 * radius + 1;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        int sums[4] = {0, 0, 0, 0};
        const auto add = [&](int x, int sign) {
            if (x < 0 || x >= width)
                return;
            sums[0] += sign * qAlpha(line[x]);
            sums[1] += sign * qRed(line[x]);
            sums[2] += sign * qGreen(line[x]);
            sums[3] += sign * qBlue(line[x]);
        };
        for (int x = -radius; x < radius; ++x)
            add(x, 1);
        for (int x = 0; x < width; ++x) {
            add(x + radius, 1);
            reinterpret_cast<QRgb *>(turned.scanLine(x))[y] =
                qRgba(sums[1] / span, sums[2] / span, sums[3] / span, sums[0] / span);
            add(x - radius, -1);
        }
    }
    return turned;
}

QImage blurred(const QImage &source, int radius)
{
    if (radius <= 0)
        return source;
    // Two rounds of box blurs come close to a Gaussian one.
    QImage result = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int box = qMax(1, radius / 2);
    for (int round = 0; round < 2; ++round)
        result = blurRowsTurned(blurRowsTurned(result, box), box);
    return result;
}

// The outline of every letter of `text`, laid out as the plain drawing lays out its lines.
QPainterPath textPath(const QString &text, const QFont &font, const QSize &size, int alignmentFlags)
{
    const QFontMetrics metrics(font);
    QPainterPath path;
    int y = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const int width = metrics.horizontalAdvance(line);
        int x = 0;
        if (alignmentFlags & Qt::AlignRight)
            x = size.width() - width;
        else if (alignmentFlags & Qt::AlignHCenter)
            x = (size.width() - width) / 2;
        path.addText(x, y + metrics.ascent(), font, line);
        y += metrics.height();
    }
    return path;
}

// The text with its outline and shadow: the letters, their outline around them and the
// shadow of both under them, made whole first and then laid down with the style's opacity,
// so a half-transparent text does not show its outline through its letters.
QImage renderDecoratedText(const QString &text, const TextStyle &style)
{
    const QFont font = styledFont(style);
    const QSize size = measureText(font, text);
    const int outline = style.outlineWidth;
    const int blur = style.shadowBlur;
    const int pad = outline + 2 * blur + 1;
    const QMargins margins(pad + qMax(0, -style.shadowX), pad + qMax(0, -style.shadowY),
                           pad + qMax(0, style.shadowX), pad + qMax(0, style.shadowY));
    const QSize whole = size.grownBy(margins);
    const QPainterPath path =
        textPath(text, font, size, style.alignmentFlags).translated(margins.left(), margins.top());
    QColor color = style.color;
    color.setAlpha(255);

    const auto drawShape = [&](QImage &canvas, const QColor &fill, const QColor &edge) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        if (outline > 0)
            painter.strokePath(path, QPen(edge, 2.0 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(path, fill);
    };

    QImage layer(whole, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    if (style.hasShadow()) {
        QImage shadow(whole, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        drawShape(shadow, style.shadowColor, style.shadowColor);
        QPainter painter(&layer);
        painter.drawImage(QPoint(style.shadowX, style.shadowY), blurred(shadow, blur));
    }
    drawShape(layer, color, style.outlineColor);

    QImage image(whole, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(style.opacity / 10.0);
    painter.drawImage(0, 0, layer);
    return image;
}

} // namespace

QImage renderText(const QString &text, const TextStyle &style)
{
    if (style.hasOutline() || style.hasShadow())
        return renderDecoratedText(text, style);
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
