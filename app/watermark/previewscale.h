#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

// How a video frame shows on the preview: as large as the area allows, centred, in its own
// proportions (bars fill the rest), and the factors that turn video pixels into preview
// pixels. The preview draws every watermark through this, so what the user sees there is the
// overlay the export lays over the video, only smaller.
struct PreviewScale
{
    QSize frame; // the video's pixels
    QRect shown; // where that frame lies inside the preview's area

    // `frame` fitted into `area`; an empty frame fills the whole area at one to one.
    static PreviewScale fit(const QSize &frame, const QSize &area);

    bool operator==(const PreviewScale &other) const { return frame == other.frame && shown == other.shown; }
    bool operator!=(const PreviewScale &other) const { return !(*this == other); }

    qreal xFactor() const { return frame.isEmpty() ? 1.0 : shown.width() / qreal(frame.width()); }
    qreal yFactor() const { return frame.isEmpty() ? 1.0 : shown.height() / qreal(frame.height()); }

    // A point or box of the frame on the preview.
    QPointF toPreview(const QPointF &onFrame) const;
    QRectF toPreview(const QRectF &onFrame) const;
    // A distance on the preview in frame pixels, rounded to whole ones.
    QPoint toFrameDistance(const QPointF &onPreview) const;
};
