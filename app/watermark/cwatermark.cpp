#include "cwatermark.h"

#include <QPainter>

CWatermark::CWatermark(QWidget *preview)
    : QLabel(preview)
    , scale(PreviewScale::fit(previewCanvasSize(), previewCanvasSize()))
{
    // Presses and drags belong to the preview underneath, which decides what they move.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void CWatermark::setPreviewScale(const PreviewScale &newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    // Redrawn as it stands: a hidden or removed watermark stays out of sight.
    const bool hidden = isHidden();
    updateWatermark();
    setHidden(hidden);
}

void CWatermark::setTiming(const WatermarkTiming &newTiming)
{
    if (newTiming == shownTiming)
        return;
    shownTiming = newTiming;
    if (previewSeconds < 0)
        return;
    const bool hidden = isHidden();
    updateWatermark();
    setHidden(hidden);
}

void CWatermark::setPreviewTime(double seconds, double videoSeconds)
{
    if (seconds == previewSeconds && videoSeconds == previewVideoSeconds)
        return;
    previewSeconds = seconds;
    previewVideoSeconds = videoSeconds;
    // An untimed watermark looks the same at every moment: no need to draw it again.
    if (shownTiming.isPlain())
        return;
    const bool hidden = isHidden();
    updateWatermark();
    setHidden(hidden);
}

void CWatermark::drawOnPreview(const WatermarkDesign &design, const QSize &area)
{
    WatermarkDesign shown = design;
    double alpha = 1.0;
    if (previewSeconds >= 0) {
        // Where and how much the export shows it at this moment of the video.
        alpha = timingAlpha(design.timing, previewSeconds, previewVideoSeconds);
        shown.placement = placementAt(design.timing, previewSeconds, design.placement);
    }
    PreviewPiece piece = drawPreviewPiece(shown, scale, area);
    if (alpha <= 0.0) {
        piece.image.fill(Qt::transparent);
        piece.drawn = QRect();
    } else if (alpha < 1.0) {
        QImage faded(piece.image.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(alpha);
        painter.drawImage(0, 0, piece.image);
        painter.end();
        piece.image = faded;
    }
    shownBox = piece.drawn;
    clear();
    setPixmap(QPixmap::fromImage(piece.image));
}
