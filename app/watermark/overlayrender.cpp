#include "overlayrender.h"

#include "placement.h"

#include <QPainter>

#include <cmath>

namespace {

// Wider than the reach of the colour conversion's filter at the box's edge.
constexpr int cropMargin = 8;

} // namespace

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
    // Outline and shadow grow with the letters, so they look the same on every frame.
    const auto grown = [&](int pixels) {
        if (pixels == 0)
            return 0;
        const int scaled = int(std::lround(double(pixels) * fitted.pointSize / qMax(1, style.pointSize)));
        return pixels > 0 ? qMax(1, scaled) : qMin(-1, scaled);
    };
    fitted.outlineWidth = grown(style.outlineWidth);
    fitted.shadowX = grown(style.shadowX);
    fitted.shadowY = grown(style.shadowY);
    fitted.shadowBlur = grown(style.shadowBlur);
    return renderText(text, fitted);
}

namespace {

// The picture of `design` as it goes onto a frame of `frame`, and the opacity it is drawn with.
QImage pictureFor(const WatermarkDesign &design, const QSize &frame, qreal &opacity)
{
    opacity = 1.0;
    if (design.isText) {
        TextStyle style = design.style;
        style.opacity = design.opacity;
        return textForFrame(design.text, style, frame);
    }
    opacity = design.opacity / 10.0;
    if (design.sizePercent > 0 && !design.picture.isNull()) {
        // A size in percent fits every frame: the width is that share of the frame's, the
        // height follows the picture's proportions.
        const int width = qMax(1, int(std::lround(frame.width() * design.sizePercent / 100.0)));
        const int height =
            qMax(1, int(std::lround(double(width) * design.picture.height() / design.picture.width())));
        if (QSize(width, height) != design.picture.size())
            return design.picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return design.picture;
}

} // namespace

QList<QPoint> moveShifts(const WatermarkDesign &design, const QSize &frame)
{
    qreal opacity = 1.0;
    const QImage picture = pictureFor(design, frame, opacity);
    const QRect area(QPoint(0, 0), frame);
    const QPoint own = placementOffset(picture.rect(), area, design.placement);
    QList<QPoint> shifts;
    for (const int place : movingOrder(design.timing))
        shifts << placementOffset(picture.rect(), area, place) - own;
    return shifts;
}

OverlayPiece drawOverlayPiece(const WatermarkDesign &design, const QSize &frame)
{
    OverlayPiece piece;
    if (frame.isEmpty())
        return piece;
    piece.extent.frame = frame;

    qreal opacity = 1.0;
    const QImage picture = pictureFor(design, frame, opacity);
    QPoint at;
    QRect reach;
    if (!picture.isNull() && opacity > 0.0) {
        at = placementOffset(picture.rect(), QRect(QPoint(0, 0), frame), design.placement);
        // Offsets are video pixels: the overlay moves by what the user typed, unscaled.
        at += QPoint(design.xOffset, -design.yOffset);
        // Only the pixels under the turned picture can be painted (smoothing reaches one pixel
        // further); the piece is that box, inside the frame.
        reach = rotationAbout(at, picture.size(), design.rotation)
                    .mapRect(QRectF(at, picture.size()))
                    .toAlignedRect()
                    .adjusted(-2, -2, 2, 2) &
                QRect(QPoint(0, 0), frame);
    }
    if (reach.isEmpty()) {
        // Nothing to draw: a one-pixel transparent piece keeps the overlay whole.
        piece.pixels = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        piece.pixels.fill(Qt::transparent);
        return piece;
    }

    piece.pixels = QImage(reach.size(), QImage::Format_ARGB32_Premultiplied);
    piece.pixels.fill(Qt::transparent);
    piece.at = reach.topLeft();
    drawRotated(piece.pixels, picture, at - piece.at, design.rotation, opacity);
    if (const QRect drawn = drawnBox(piece.pixels, piece.pixels.rect()); !drawn.isEmpty())
        piece.extent.drawn = drawn.translated(piece.at);
    return piece;
}

PreviewPiece drawPreviewPiece(const WatermarkDesign &design, const PreviewScale &scale, const QSize &area)
{
    PreviewPiece shown;
    if (area.isEmpty())
        return shown;
    shown.image = QImage(area, QImage::Format_ARGB32_Premultiplied);
    shown.image.fill(Qt::transparent);
    const OverlayPiece piece = drawOverlayPiece(design, scale.frame);
    if (piece.extent.drawn.isEmpty())
        return shown;

    // Scaled as a whole picture first: smooth scaling averages the pixels a large frame puts
    // into one preview pixel, where a painter's transform would only sample some of them.
    const QRectF target = scale.toPreview(QRectF(piece.at, piece.pixels.size()));
    const QRect onPreview(target.topLeft().toPoint(),
                          QSize(qMax(1, qRound(target.width())), qMax(1, qRound(target.height()))));
    const QImage small =
        onPreview.size() == piece.pixels.size()
            ? piece.pixels
            : piece.pixels.scaled(onPreview.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&shown.image);
    painter.setClipRect(scale.shown);
    painter.drawImage(onPreview.topLeft(), small);
    painter.end();
    shown.drawn = scale.toPreview(QRectF(piece.extent.drawn)).toAlignedRect() & scale.shown;
    return shown;
}

QImage fullFrame(const OverlayPiece &piece)
{
    return overlayPart(piece, QRect(QPoint(0, 0), piece.extent.frame));
}

QImage overlayPart(const OverlayPiece &piece, const QRect &box)
{
    if (piece.pixels.isNull() || box.isEmpty())
        return {};
    QImage canvas(box.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(piece.at - box.topLeft(), piece.pixels);
    return canvas;
}

RenderedOverlay renderOverlay(const WatermarkDesign &design, const QSize &frame)
{
    const OverlayPiece piece = drawOverlayPiece(design, frame);
    return {fullFrame(piece), piece.extent};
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

QRect burnCropBox(const OverlayExtent &extent)
{
    const QRect frame(QPoint(0, 0), extent.frame);
    if (!extent.isKnown())
        return {};
    const QRect wide = extent.drawn.adjusted(-cropMargin, -cropMargin, cropMargin, cropMargin) & frame;
    if (wide.isEmpty())
        return {};
    // Corners at even pixels: the left and top edge rounded down, the right and bottom
    // (counted one past the last pixel) rounded up, but never beyond the frame.
    const int left = wide.left() & ~1;
    const int top = wide.top() & ~1;
    const int right = qMin((wide.right() + 2) & ~1, frame.width());
    const int bottom = qMin((wide.bottom() + 2) & ~1, frame.height());
    return QRect(left, top, right - left, bottom - top);
}
