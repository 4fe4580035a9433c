#pragma once

#include "core/outcome.h"
#include "overlayrender.h"
#include "previewscale.h"
#include "watermarkdesign.h"

#include <QFuture>
#include <QLabel>
#include <QPoint>
#include <QSize>
#include <QString>

// A watermark on the preview: a transparent widget the preview's size that paints its text or
// picture. The list of applied watermarks and the export see watermarks only through the
// operations declared here.
class CWatermark : public QLabel
{
    Q_OBJECT

public:
    explicit CWatermark(QWidget *preview);

    // The placement stored at the last Apply (0 for none).
    virtual int placement() const { return 0; }
    virtual QPoint position() const { return {0, 0}; }
    // The pixel size of the file behind the watermark, read afresh; null when unreadable.
    virtual QSize sourceSize() const { return {0, 0}; }
    // The overlay PNG's file name inside the overlay folder, once one was written.
    virtual QString overlayFileName() const { return {}; }
    virtual bool isText() const { return false; }
    virtual QString id() const { return {}; }
    virtual void updateWatermark() {}
    // What the watermark holds, as data; an image watermark's picture is the one it shows
    // (its file's bytes are left out).
    virtual WatermarkDesign design() const { return {}; }

    // The overlay written last: where it draws, and its write to the disk, which goes on in
    // the background after an Apply.
    void setOverlayWrite(const OverlayExtent &extent, const QFuture<Outcome> &write)
    {
        overlayDrawn = extent;
        pendingWrite = write;
    }
    OverlayExtent overlayExtent() const { return overlayDrawn; }
    QFuture<Outcome> overlayWrite() const { return pendingWrite; }

    // When the watermark shows and where it moves over the video's time.
    // Redraws when the preview stands at a moment, where the timing shows.
    void setTiming(const WatermarkTiming &newTiming);
    WatermarkTiming timing() const { return shownTiming; }

    // The moment of the video the preview stands at (negative: none, the watermark shows as
    // designed) and the video's length; the watermark shows there as the export shows it at
    // that moment. Redraws when it changes.
    void setPreviewTime(double seconds, double videoSeconds);
    double previewTime() const { return previewSeconds; }

    // The frame the preview shows and where; the watermark is drawn as its overlay on that
    // frame would look there. Redraws when it changes.
    void setPreviewScale(const PreviewScale &scale);
    PreviewScale previewScale() const { return scale; }
    // Where the watermark showed on the preview when it was last drawn; empty for nothing.
    QRect previewBox() const { return shownBox; }

protected:
    // Shows `design` on a canvas of `area` as its overlay for the preview's frame.
    void drawOnPreview(const WatermarkDesign &design, const QSize &area);

private:
    OverlayExtent overlayDrawn;
    QFuture<Outcome> pendingWrite;
    PreviewScale scale;
    QRect shownBox;
    WatermarkTiming shownTiming;
    double previewSeconds = -1;
    double previewVideoSeconds = -1;
};
