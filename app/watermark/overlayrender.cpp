#include "overlayrender.h"

#include "placement.h"

QSize previewCanvasSize()
{
    return {500, 420};
}

QImage textForFrame(const QString &text, const TextStyle &style, const QSize &frame)
{
    TextStyle fitted = style;
    const QFont previewFont = styledFont(style);
    const QSize measured = measureText(previewFont, text);
    fitted.pointSize = fitPointSize(measured.width(), previewCanvasSize(), frame, previewFont, text);
    return renderText(text, fitted);
}

RenderedOverlay renderOverlay(const WatermarkDesign &design, const QSize &frame)
{
    if (frame.isEmpty())
        return {};
    QImage canvas(frame, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    RenderedOverlay result{canvas, {frame, QRect()}};

    QImage picture;
    qreal opacity = 1.0;
    if (design.isText) {
        TextStyle style = design.style;
        style.opacity = design.opacity;
        picture = textForFrame(design.text, style, frame);
    } else {
        picture = design.picture;
        opacity = design.opacity / 10.0;
    }
    if (picture.isNull() || opacity <= 0.0)
        return result;

    QPoint at = placementOffset(picture.rect(), QRect(QPoint(0, 0), frame), design.placement);
    // Offsets are video pixels: the overlay moves by what the user typed, unscaled.
    at += QPoint(design.xOffset, -design.yOffset);
    drawRotated(result.image, picture, at, design.rotation, opacity);

    // Only the pixels under the turned picture can have been painted (smoothing reaches one
    // pixel further); the exact box is searched there alone.
    const QRect reach = rotationAbout(at, picture.size(), design.rotation)
                            .mapRect(QRectF(at, picture.size()))
                            .toAlignedRect()
                            .adjusted(-2, -2, 2, 2);
    result.extent.drawn = drawnBox(result.image, reach);
    return result;
}

QRect drawnBox(const QImage &image, const QRect &within)
{
    const QRect area = within & image.rect();
    if (area.isEmpty())
        return {};
    const QImage argb =
        image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    int left = area.right() + 1, right = area.left() - 1, top = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        bool inked = false;
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            inked = true;
            left = qMin(left, x);
            right = qMax(right, x);
        }
        if (inked) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
