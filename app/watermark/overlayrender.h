#pragma once

#include "previewscale.h"
#include "watermarkdesign.h"

#include <QImage>
#include <QRect>
#include <QSize>

// Drawing a watermark into its overlay: a transparent picture the size of the video frame,
// which the burn-in lays over every frame. No widgets: the studio, the batch and the
// command-line tool all draw through here.

// Where an overlay draws: the frame it was drawn for, and the box of its pixels that are not
// fully transparent (empty when it draws nothing). Unknown while the frame is empty.
struct OverlayExtent
{
    QSize frame;
    QRect drawn;

    bool isKnown() const { return !frame.isEmpty(); }
    bool drawsNothing() const { return isKnown() && drawn.isEmpty(); }
};

struct RenderedOverlay
{
    QImage image;
    OverlayExtent extent;
};

// The part of an overlay the watermark may draw in: quick to make, where filling and encoding
// a full 4K frame is not, so an Apply draws this and leaves the rest to a worker thread.
struct OverlayPiece
{
    QImage pixels; // transparent outside the watermark; null for an empty frame
    QPoint at;     // where the piece lies in the frame
    OverlayExtent extent;
};

// The size of the preview the editors draw on; text sizes are chosen on it.
QSize previewCanvasSize();

// A text in `style`, drawn at the point size that makes it as wide on a frame of `frame` as it
// is on the preview.
QImage textForFrame(const QString &text, const TextStyle &style, const QSize &frame);

// `design` drawn for an overlay of `frame`: placed on the 3 x 3 grid of the whole frame, moved
// by its offsets in video pixels, turned, with its opacity.
OverlayPiece drawOverlayPiece(const WatermarkDesign &design, const QSize &frame);

// For a moving mark, how far each place it visits (in the order of movingOrder) lies from
// where `design` is drawn for `frame`: the same picture with the same offsets, placed anew.
QList<QPoint> moveShifts(const WatermarkDesign &design, const QSize &frame);

// The overlay a piece belongs to: the piece at its place in a transparent picture the size of
// the frame. Safe on any thread.
QImage fullFrame(const OverlayPiece &piece);
// The part `box` (in frame pixels) of that overlay.
QImage overlayPart(const OverlayPiece &piece, const QRect &box);

// Both of the above: the full-frame overlay of `design`. A null image for an empty frame.
RenderedOverlay renderOverlay(const WatermarkDesign &design, const QSize &frame);

// The part of an overlay worth laying over the video: the box it draws in, widened by a few
// transparent pixels and with even corners, inside the frame. ffmpeg blends an overlay's
// every pixel on every frame, so a small box is what makes a watermark cost next to nothing;
// the even corners keep the halved colour planes lined up, and the transparent margin gives
// the colour conversion at the box's edge the same neighbours it has in the whole picture,
// so the video comes out exactly as with the whole picture. Empty while the extent is unknown;
// of no use for an overlay that draws nothing.
QRect burnCropBox(const OverlayExtent &extent);

// A watermark as the preview shows it: a transparent picture of the preview's `area` holding
// the overlay `design` gives for `scale`'s frame, scaled down to where that frame shows, and
// the box it covers there (empty when it draws nothing).
struct PreviewPiece
{
    QImage image;
    QRect drawn;
};
PreviewPiece drawPreviewPiece(const WatermarkDesign &design, const PreviewScale &scale, const QSize &area);

// The box of pixels of `image` inside `within` that are not fully transparent.
QRect drawnBox(const QImage &image, const QRect &within);
