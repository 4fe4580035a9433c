#pragma once

#include "core/outcome.h"
#include "cwatermark.h"
#include "previewscale.h"
#include "watermarkdesign.h"

#include <QFuture>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QSize>

#include <functional>

class CImageWatermark;
class CImageWatermarkLabel;
class CTextWatermark;

// The 500 x 420 preview: shows the paused frame in its own proportions, owns the watermarks
// lying over it and routes the editors' changes to the watermark being created or edited.
// Every watermark shows there as its overlay on the video would look at the frame's size on
// the preview; the watermark the open editor works on can be dragged, or nudged with the
// arrow keys, and its offsets follow in video pixels.
class watermarkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit watermarkLabel(QWidget *parent = nullptr);

    void createImageWatermark();
    void createTextWatermark();
    void setImageMode(bool on) { imageMode = on; }
    bool isImageMode() const { return imageMode; }
    void setVideoSize(int width, int height);
    QSize currentVideoSize() const { return videoSize; }
    // Where the frame shows on the preview and how video pixels map onto it.
    PreviewScale previewScale() const { return scale; }
    // Forgets the paused frame: the area shows its plain background until the next one.
    void clearFrame();

    // The watermark the open editor works on, which drags and arrow keys move; null for none.
    void setMovableWatermark(CWatermark *watermark);
    CWatermark *movableWatermark() const { return movable; }

    void setPendingImage(const QString &path);
    void setImageRotation(int degrees);
    void setImageOpacity(int opacity);
    void setImageXOffset(int x);
    void setImageYOffset(int y);

    void setText(const QString &text);
    void setFontFamily(const QString &fontDescription);
    void setTextSize(int size);
    void setTextColor(const QColor &color);
    void setTextRotation(int degrees);
    void setTextOpacity(int opacity);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    void setAlignment(int index);
    void setTextXOffset(int x);
    void setTextYOffset(int y);

    void setPlacement(int placement);
    void setPosition(int x, int y);
    void setRecordedPlacement(int placement);
    void setGalleryItem(CImageWatermarkLabel *item);
    QSize imageSourceSize() const;
    // Timing of the current watermark of the editor's kind; the text's outline and shadow; the
    // picture's size in percent of the frame.
    void setTiming(const WatermarkTiming &timing);
    void setTextOutline(int width, const QColor &color);
    void setTextShadow(int x, int y, int blur, const QColor &color);
    void setImageSizePercent(int percent);
    // The moment of the video shown under the watermarks (negative: none) and its length:
    // every watermark shows as the export shows it then.
    void setPreviewTime(double seconds, double videoSeconds);

    // Apply: writes the current watermark's overlay and, for a new one, adds it to the applied
    // watermarks. Nothing is added when the overlay could not be written.
    Outcome commitCurrent();
    bool lastApplyWasEdit() const { return lastApplyEdit; }

    // Hidden backups of an applied watermark; null when `source` is not applied.
    CTextWatermark *cloneTextWatermark(CTextWatermark *source);
    CImageWatermark *cloneImageWatermark(CImageWatermark *source);
    void selectEditedText(CTextWatermark *watermark);
    void selectEditedImage(CImageWatermark *watermark);
    void setTextEditMode(bool on) { textEditMode = on; }
    void setImageEditMode(bool on) { imageEditMode = on; }
    bool isTextEditMode() const { return textEditMode; }
    bool isImageEditMode() const { return imageEditMode; }

    void discardNewImage();
    void discardNewText();
    void removeImageWatermarks();
    void removeTextWatermarks();
    void removeWatermarkFromPreview(CImageWatermark *image, CTextWatermark *text);
    void hideAll();
    QList<CWatermark *> appliedWatermarks() const { return applied; }

    CTextWatermark *newText() const { return newTextWatermark; }
    CImageWatermark *newImage() const { return newImageWatermark; }
    CTextWatermark *currentTextWatermark() const;
    CImageWatermark *currentImageWatermark() const;
    QString pendingImage() const { return pendingImagePath; }
    int currentImageRotation() const { return imageRotation; }
    int currentImageOpacity() const { return imageOpacity; }

    // The text of `watermark` drawn at the point size that gives it on the video the width
    // it has on the preview.
    QImage textPixmapForVideo(const CTextWatermark *watermark) const;
    int fitPointSize(int width, int height, const QFont &font, const QString &text) const;
    // Renders the watermark into a full-frame overlay and stores its name; the PNG reaches the
    // overlay folder in the background (waitForOverlayWrites, or the watermark's own write).
    // Fails at once when the frame size is not known or the folder cannot take files.
    Outcome writeTextOverlay(CTextWatermark *watermark);
    Outcome writeCurrentOverlay();

    // A new applied watermark made from `design` (an image one shows the picture file at
    // `picturePath`), with its overlay drawn for the current video size; hidden when the
    // design is. Null, with the reason in `outcome`, when its overlay cannot be drawn.
    CWatermark *addAppliedDesign(const WatermarkDesign &design, const QString &picturePath, Outcome &outcome);
    // Waits until every overlay PNG started so far is on the disk (or failed to get there).
    Outcome waitForOverlayWrites();

    // Shows the newest picture of the snapshot folder as the frame under the watermarks.
    // A webcam recording's frame arrives upside down and is turned back. False when the
    // folder holds no readable picture yet.
    bool showPreviewFrame(const QString &selectedVideoPath);

    // The millisecond that numbers new overlay files; tests fix it.
    void setMillisecondClock(std::function<int()> clock) { millisecondClock = std::move(clock); }

signals:
    void updateImageWatermarkLayout(CImageWatermark *watermark);
    void updateTextWatermarkLayout(CTextWatermark *watermark);
    // An overlay PNG that an Apply started could not be written.
    void overlayWriteFailed(const QString &message);
    // The movable watermark was dragged or nudged: the offsets it should have now, in video
    // pixels (y positive upwards). The editor's offset boxes take them.
    void offsetsDragged(int xOffset, int yOffset);
    // A press on an applied watermark that is not the movable one.
    void watermarkPressed(CWatermark *watermark);

public slots:
    void chnageWatermark(bool type);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A watermark made here: drawn for the frame the preview shows now.
    template <typename Watermark> Watermark *adopt(Watermark *watermark);
    void refreshScale();
    // The topmost shown watermark under `point`, the movable one first; null for none.
    CWatermark *watermarkAt(const QPoint &point) const;
    QStringList heldOverlayNames();
    Outcome writeOverlay(CWatermark *watermark, const WatermarkDesign &design, const QString &stem);
    bool isApplied(const CWatermark *watermark) const;

    QString pendingImagePath;
    int imageRotation = 0;
    int imageOpacity = 10;
    bool imageMode = true;
    QSize videoSize;
    QList<CWatermark *> applied;
    CImageWatermark *newImageWatermark = nullptr;
    CTextWatermark *newTextWatermark = nullptr;
    CTextWatermark *editedTextWatermark = nullptr;
    CImageWatermark *editedImageWatermark = nullptr;
    bool textEditMode = false;
    bool imageEditMode = false;
    bool lastApplyEdit = false;
    std::function<int()> millisecondClock;
    PreviewScale scale;
    // The frame scaled to where it shows, made again when the frame or its place changes.
    QPixmap shownFrame;
    qint64 shownFrameKey = 0;
    QPointer<CWatermark> movable;
    bool dragging = false;
    QPoint dragStart;
    QPoint dragFromOffsets;
    // Overlay files on their way to the disk, by name.
    QList<QPair<QString, QFuture<Outcome>>> writes;
};

// Everything `watermark` holds, as data; an image watermark's picture is read from its file.
WatermarkDesign designOf(const CWatermark *watermark);

// The picture the editors draw on: the newest file of `folder`, turned upside down for a
// webcam recording (whose frames arrive that way). Null when the folder holds none.
QPixmap previewFrame(const QString &folder, const QString &selectedVideoPath);
