#include "cwatermark.h"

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

void CWatermark::drawOnPreview(const WatermarkDesign &design, const QSize &area)
{
    const PreviewPiece piece = drawPreviewPiece(design, scale, area);
    shownBox = piece.drawn;
    clear();
    setPixmap(QPixmap::fromImage(piece.image));
}
