/*
 * Shows the paused video frame, scaled into a fixed-size preview, and holds the text and image
 * watermark widgets as its children. Each kind has a new watermark, made by chnageWatermark, and
 * an edited one, an applied watermark chosen by selectEditedText or selectEditedImage. The
 * edit-mode flags pick which of the two is current, and the setters forward editor values to it,
 * most of them gated by imageMode. commitCurrent writes the current watermark's overlay picture on
 * a worker thread and adds a new watermark to applied; that list also decides which watermark a
 * click hits. Drags and arrow keys never move the movable watermark themselves: they emit
 * offsetsDragged for the owner to apply.
 */
#include "watermarklabel.h"

#include "cimagewatermark.h"
#include "core/appfolders.h"
#include "ctextwatermark.h"
#include "overlayfiles.h"
#include "overlayrender.h"
#include "placement.h"
#include "textrender.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTime>

namespace {

// Computed once, when the program starts; every label shares it.
const QSize previewSize = previewCanvasSize();

} // namespace

watermarkLabel::watermarkLabel(QWidget *parent)
    : QLabel(parent)
    , millisecondClock([] { return QTime::currentTime().msec(); })
    , scale(PreviewScale::fit(QSize(), previewSize))
{
    // Fixed, so the scale is always fitted against the same size.
    setFixedSize(previewSize);
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicked, it takes the arrow keys that nudge the watermark under edit.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // Stays hidden until showPreviewFrame has a frame to show.
    hide();
}

template <typename Watermark> Watermark *watermarkLabel::adopt(Watermark *watermark)
{
    // Each watermark created here starts with the current scale; refreshScale updates it later.
    watermark->setPreviewScale(scale);
    return watermark;
}

void watermarkLabel::setVideoSize(int width, int height)
{
    videoSize = QSize(width, height);
    refreshScale();
}

void watermarkLabel::refreshScale()
{
    // The video's own size decides; before it is known, the paused frame's.
    const QSize frame = !videoSize.isEmpty() ? videoSize : pixmap().size();
    const PreviewScale fitted = PreviewScale::fit(frame, size());
    // An unchanged scale skips pushing it to the children and repainting.
    if (fitted == scale)
        return;
    scale = fitted;
    // Watermarks are created with this label as parent, so the direct children are exactly the
    // ones that need the scale.
    for (CWatermark *watermark : findChildren<CWatermark *>(QString(), Qt::FindDirectChildrenOnly))
        watermark->setPreviewScale(scale);
    update();
}

void watermarkLabel::clearFrame()
{
    // paintEvent draws nothing while the pixmap is null.
    clear();
    update();
}

void watermarkLabel::setMovableWatermark(CWatermark *watermark)
{
    movable = watermark;
    // Ends any drag, so the next move cannot emit offsets for the new watermark measured from the
    // old drag start.
    dragging = false;
}

void watermarkLabel::paintEvent(QPaintEvent *)
{
    const QPixmap frame = pixmap();
    if (frame.isNull())
        return;
    // The scaled copy is rebuilt only when a different pixmap is set or refreshScale changes the
    // shown size.
    if (shownFrameKey != frame.cacheKey() || shownFrame.size() != scale.shown.size()) {
        // Scaled once with averaging rather than sampled on every paint.
        shownFrame = frame.scaled(scale.shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shownFrameKey = frame.cacheKey();
    }
    QPainter painter(this);
    // Drawn at the shown rectangle's corner; the margins around it stay transparent.
    painter.drawPixmap(scale.shown.topLeft(), shownFrame);
}

CWatermark *watermarkLabel::watermarkAt(const QPoint &point) const
{
    // A few pixels of slack: a thin text is hard to hit exactly.
    const auto under = [&point](const CWatermark *watermark) {
        // Hidden watermarks are never hit. A 100x20 box at (10,10) accepts points from (7,7) to
        // (112,32).
        return watermark && watermark->isVisible() &&
               watermark->previewBox().adjusted(-3, -3, 3, 3).contains(point);
    };
    // The movable watermark wins even where others overlap it.
    if (under(movable))
        return movable;
    // The most recently applied watermarks are tried first.
    for (auto it = applied.crbegin(); it != applied.crend(); ++it) {
        if (under(*it))
            return *it;
    }
    return nullptr;
}

void watermarkLabel::mousePressEvent(QMouseEvent *event)
{
    // Other buttons get the label's default handling.
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    CWatermark *hit = watermarkAt(at);
    if (hit && hit != movable)
        emit watermarkPressed(hit); // its editor may open and make it movable
    // Checked after the emit: a directly connected slot that makes the hit watermark movable lets
    // this same press start the drag.
    if (!hit || hit != movable)
        return;
    const WatermarkDesign design = movable->design();
    dragging = true;
    dragStart = at;
    // The offsets at the press are the base that every move of this drag adds to.
    dragFromOffsets = QPoint(design.xOffset, design.yOffset);
    setCursor(Qt::ClosedHandCursor);
}

void watermarkLabel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (!dragging) {
        CWatermark *hit = watermarkAt(at);
        // Arrow over nothing, open hand over the movable watermark, pointing hand over any other.
        setCursor(!hit ? Qt::ArrowCursor : hit == movable ? Qt::OpenHandCursor : Qt::PointingHandCursor);
        return;
    }
    if (!movable)
        return;
    // Preview pixels are several video pixels on a large frame: the offsets are worked out
    // from where the drag began, so no rounding piles up.
    const QPoint moved = scale.toFrameDistance(at - dragStart);
    // Screen y grows downward while yOffset grows upward, hence the minus. From (40,30), a drag
    // that converts to (20,10) emits (60,20).
    emit offsetsDragged(dragFromOffsets.x() + moved.x(), dragFromOffsets.y() - moved.y());
}

void watermarkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && dragging) {
        dragging = false;
        // Open hand only when the release is inside the movable watermark's box, without the hit
        // slack.
        setCursor(movable && movable->previewBox().contains(event->position().toPoint()) ? Qt::OpenHandCursor
                                                                                         : Qt::ArrowCursor);
    }
    QLabel::mouseReleaseEvent(event);
}

void watermarkLabel::keyPressEvent(QKeyEvent *event)
{
    // Shift moves ten units a press instead of one.
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    QPoint by;
    switch (event->key()) {
    case Qt::Key_Left:
        by = QPoint(-step, 0);
        break;
    case Qt::Key_Right:
        by = QPoint(step, 0);
        break;
    case Qt::Key_Up:
        by = QPoint(0, step); // offsets count upwards
        break;
    case Qt::Key_Down:
        by = QPoint(0, -step);
        break;
    default:
        return QLabel::keyPressEvent(event);
    }
    // With nothing movable, or during a drag, the arrow keys go to the base handling and no
    // offsets are emitted.
    if (!movable || dragging)
        return QLabel::keyPressEvent(event);
    const WatermarkDesign design = movable->design();
    // Starts from the watermark's current offsets, in the same units offsetsDragged carries for a
    // drag.
    emit offsetsDragged(design.xOffset + by.x(), design.yOffset + by.y());
}

void watermarkLabel::chnageWatermark(bool type)
{
    // True makes a new image watermark, false a new text watermark.
    if (type)
        createImageWatermark();
    else
        createTextWatermark();
}

void watermarkLabel::createImageWatermark()
{
    newImageWatermark = adopt(new CImageWatermark(this));
}

void watermarkLabel::createTextWatermark()
{
    newTextWatermark = adopt(new CTextWatermark(this));
}

CTextWatermark *watermarkLabel::currentTextWatermark() const
{
    // In edit mode this is the applied watermark chosen by selectEditedText, otherwise the new
    // one; it can be null.
    return textEditMode ? editedTextWatermark : newTextWatermark;
}

CImageWatermark *watermarkLabel::currentImageWatermark() const
{
    return imageEditMode ? editedImageWatermark : newImageWatermark;
}

bool watermarkLabel::isApplied(const CWatermark *watermark) const
{
    // The const_cast only serves the lookup in the list of non-const pointers.
    return watermark && applied.contains(const_cast<CWatermark *>(watermark));
}

void watermarkLabel::setPendingImage(const QString &path)
{
    // Kept so commitCurrent knows a picture was chosen; commitCurrent clears it after an image is
    // committed.
    pendingImagePath = path;
    CImageWatermark *current = currentImageWatermark();
    if (!current)
        return;
    // The image watermark covers the whole label.
    current->setCanvasRect(rect());
    current->setFixedSize(size());
    current->setImage(path);
    // In edit mode the watermark's visibility is left as it is.
    if (!imageEditMode)
        current->show();
}

void watermarkLabel::setImageRotation(int degrees)
{
    // Stored even when nothing is current; writeCurrentOverlay uses it as the image overlay's
    // rotation.
    imageRotation = degrees;
    if (CImageWatermark *current = currentImageWatermark(); current && imageMode)
        current->setRotation(degrees);
}

void watermarkLabel::setImageOpacity(int opacity)
{
    // Likewise stored for writeCurrentOverlay's opacity.
    imageOpacity = opacity;
    if (CImageWatermark *current = currentImageWatermark(); current && imageMode)
        current->setOpacity(opacity);
}

void watermarkLabel::setImageXOffset(int x)
{
    if (CImageWatermark *current = currentImageWatermark())
        current->setXOffset(x);
}

void watermarkLabel::setImageYOffset(int y)
{
    if (CImageWatermark *current = currentImageWatermark())
        current->setYOffset(y);
}

void watermarkLabel::setText(const QString &text)
{
    // Routed to the watermark under edit as well as to a new one, so editing an applied
    // watermark's text reaches it even when no new watermark exists.
    CTextWatermark *current = currentTextWatermark();
    if (!current)
        return;
    // The label's geometry moved by minus its own position is its rect(), so the text watermark
    // covers the label.
    current->setGeometry(geometry().translated(-pos()));
    current->setText(text);
    if (!textEditMode)
        current->show();
}

void watermarkLabel::setFontFamily(const QString &fontDescription)
{
    if (CTextWatermark *current = currentTextWatermark())
        current->setFontFamily(fontDescription);
}

void watermarkLabel::setTextSize(int size)
{
    if (CTextWatermark *current = currentTextWatermark()) {
        current->setFontSize(size);
        // Repaints at once rather than at the next event loop pass.
        repaint();
    }
}

void watermarkLabel::setTextColor(const QColor &color)
{
    if (CTextWatermark *current = currentTextWatermark())
        current->setColor(color);
}

void watermarkLabel::setTextRotation(int degrees)
{
    if (CTextWatermark *current = currentTextWatermark())
        current->setRotation(degrees);
}

void watermarkLabel::setTextOpacity(int opacity)
{
    if (CTextWatermark *current = currentTextWatermark()) {
        current->setOpacity(opacity);
        repaint();
    }
}

void watermarkLabel::setBold(bool on)
{
    // The text style setters do nothing in image mode.
    if (CTextWatermark *current = currentTextWatermark(); current && !imageMode)
        current->setBold(on);
}

void watermarkLabel::setItalic(bool on)
{
    if (CTextWatermark *current = currentTextWatermark(); current && !imageMode)
        current->setItalic(on);
}

void watermarkLabel::setUnderline(bool on)
{
    if (CTextWatermark *current = currentTextWatermark(); current && !imageMode)
        current->setUnderline(on);
}

void watermarkLabel::setAlignment(int index)
{
    if (CTextWatermark *current = currentTextWatermark(); current && !imageMode)
        current->setAlignment(index);
}

void watermarkLabel::setTextXOffset(int x)
{
    if (CTextWatermark *current = currentTextWatermark(); current && !imageMode)
        current->setXOffset(x);
}

void watermarkLabel::setTextYOffset(int y)
{
    if (CTextWatermark *current = currentTextWatermark(); current && !imageMode)
        current->setYOffset(y);
}

void watermarkLabel::setTiming(const WatermarkTiming &timing)
{
    // The timing goes to the current watermark of the kind imageMode names.
    if (imageMode) {
        if (CImageWatermark *current = currentImageWatermark())
            current->setTiming(timing);
    } else if (CTextWatermark *current = currentTextWatermark()) {
        current->setTiming(timing);
    }
}

void watermarkLabel::setTextOutline(int width, const QColor &color)
{
    if (CTextWatermark *current = currentTextWatermark(); current && !imageMode)
        current->setOutline(width, color);
}

void watermarkLabel::setTextShadow(int x, int y, int blur, const QColor &color)
{
    if (CTextWatermark *current = currentTextWatermark(); current && !imageMode)
        current->setShadow(x, y, blur, color);
}

void watermarkLabel::setImageSizePercent(int percent)
{
    if (CImageWatermark *current = currentImageWatermark(); current && imageMode)
        current->setSizePercent(percent);
}

void watermarkLabel::setPreviewTime(double seconds, double videoSeconds)
{
    // Only applied watermarks follow the preview time.
    for (CWatermark *watermark : applied)
        watermark->setPreviewTime(seconds, videoSeconds);
}

void watermarkLabel::setPlacement(int placement)
{
    if (imageMode) {
        if (CImageWatermark *current = currentImageWatermark())
            current->setPlacement(placement);
    } else if (CTextWatermark *current = currentTextWatermark()) {
        current->setPlacement(placement);
    }
}

void watermarkLabel::setPosition(int x, int y)
{
    if (imageMode) {
        if (CImageWatermark *current = currentImageWatermark())
            current->setPosition(x, y);
    } else if (CTextWatermark *current = currentTextWatermark()) {
        current->setPosition(x, y);
    }
    repaint();
}

void watermarkLabel::setRecordedPlacement(int placement)
{
    if (imageMode) {
        if (CImageWatermark *current = currentImageWatermark())
            current->setRecordedPlacement(placement);
    } else if (CTextWatermark *current = currentTextWatermark()) {
        current->setRecordedPlacement(placement);
    }
}

void watermarkLabel::setGalleryItem(CImageWatermarkLabel *item)
{
    // With no new image watermark nothing changes, even when an applied image is being edited.
    if (!newImageWatermark)
        return;
    if (CImageWatermark *current = currentImageWatermark())
        current->setGalleryItem(item);
}

QSize watermarkLabel::imageSourceSize() const
{
    const CImageWatermark *current = currentImageWatermark();
    // QImageReader reads only the header for the size. The result is an empty size when there is
    // no path or the file cannot be read.
    return current && !current->sourcePath().isEmpty() ? QImageReader(current->sourcePath()).size() : QSize();
}

Outcome watermarkLabel::commitCurrent()
{
    if (!imageMode) {
        CTextWatermark *current = currentTextWatermark();
        // No watermark to commit counts as success.
        if (!current)
            return Outcome::success();
        // The overlay is written before the watermark is listed; a failure leaves applied
        // unchanged.
        if (Outcome written = writeCurrentOverlay(); !written)
            return written;
        // Records whether this Apply edited an applied watermark or added a new one.
        lastApplyEdit = textEditMode;
        if (!textEditMode) {
            // A second Apply of the same watermark must not list it twice.
            if (!isApplied(current))
                applied.append(current);
        } else {
            // An edited watermark is already listed; its layout signal goes out instead.
            emit updateTextWatermarkLayout(editedTextWatermark);
        }
        return Outcome::success();
    }

    CImageWatermark *current = currentImageWatermark();
    // An image Apply needs a freshly chosen picture; without one it does nothing, even in edit
    // mode.
    if (pendingImagePath.isEmpty() || !current)
        return Outcome::success();
    if (Outcome written = writeCurrentOverlay(); !written)
        return written;
    lastApplyEdit = imageEditMode;
    if (!imageEditMode) {
        if (!isApplied(current))
            applied.append(current);
    } else {
        emit updateImageWatermarkLayout(editedImageWatermark);
    }
    // Cleared so that a repeated Apply without a new picture does nothing.
    pendingImagePath.clear();
    return Outcome::success();
}

CTextWatermark *watermarkLabel::cloneTextWatermark(CTextWatermark *source)
{
    // Only applied watermarks are cloned; anything else yields null.
    if (!isApplied(source))
        return nullptr;
    auto *copy = adopt(new CTextWatermark(this));
    copy->setText(source->text());
    copy->setFontFamily(source->fontFamily());
    copy->setColor(source->color());
    copy->setFontSize(source->fontSize());
    // The recorded placement is taken from placement(), while the grid placement below comes from
    // gridPlacement().
    copy->setRecordedPlacement(source->placement());
    copy->setOpacity(source->opacity());
    copy->setRotation(source->rotation());
    copy->setBold(source->bold());
    copy->setItalic(source->italic());
    copy->setUnderline(source->underline());
    copy->setPlacement(source->gridPlacement());
    copy->setAlignment(source->alignmentIndex());
    const TextStyle &style = source->textStyle();
    copy->setOutline(style.outlineWidth, style.outlineColor);
    copy->setShadow(style.shadowX, style.shadowY, style.shadowBlur, style.shadowColor);
    copy->setTiming(source->timing());
    // A backup is never drawn over the watermark it backs up.
    copy->hide();
    return copy;
}

CImageWatermark *watermarkLabel::cloneImageWatermark(CImageWatermark *source)
{
    if (!isApplied(source))
        return nullptr;
    auto *copy = adopt(new CImageWatermark(this));
    // The picture too: the gallery thumbnail it came from may be gone by the time the
    // backup is played back.
    copy->setImage(source->sourcePath());
    copy->setOpacity(source->opacity());
    copy->setRotation(source->rotation());
    copy->setPlacement(source->gridPlacement());
    copy->setXOffset(source->xOffset());
    copy->setYOffset(source->yOffset());
    copy->setGalleryItem(source->galleryItem());
    copy->setSizePercent(source->sizePercent());
    copy->setTiming(source->timing());
    copy->hide();
    return copy;
}

void watermarkLabel::selectEditedText(CTextWatermark *watermark)
{
    // An unapplied watermark is ignored and the edited pointer is kept.
    if (!isApplied(watermark))
        return;
    editedTextWatermark = watermark;
    watermark->repaint();
}

void watermarkLabel::selectEditedImage(CImageWatermark *watermark)
{
    if (!isApplied(watermark))
        return;
    editedImageWatermark = watermark;
    watermark->repaint();
}

void watermarkLabel::discardNewImage()
{
    if (newImageWatermark) {
        // The pointer is kept, so the same widget is still current when not editing.
        newImageWatermark->clear();
        newImageWatermark->hide();
    }
}

void watermarkLabel::discardNewText()
{
    if (newTextWatermark) {
        newTextWatermark->clear();
        newTextWatermark->hide();
        // The pointer is dropped, so currentTextWatermark returns null outside edit mode until a
        // new one is made.
        newTextWatermark = nullptr;
    }
}

void watermarkLabel::removeImageWatermarks()
{
    // Closed first, then removed from the list; the remaining text watermarks keep their order.
    for (CWatermark *watermark : applied) {
        if (!watermark->isText())
            watermark->close();
    }
    applied.erase(std::remove_if(applied.begin(), applied.end(), [](CWatermark *w) { return !w->isText(); }),
                  applied.end());
    if (newImageWatermark) {
        newImageWatermark->clear();
        newImageWatermark->hide();
        // Reset to the label's size for the next picture.
        newImageWatermark->setFixedSize(size());
    }
}

void watermarkLabel::removeTextWatermarks()
{
    for (CWatermark *watermark : applied) {
        if (watermark->isText())
            watermark->close();
    }
    applied.erase(std::remove_if(applied.begin(), applied.end(), [](CWatermark *w) { return w->isText(); }),
                  applied.end());
    if (newTextWatermark) {
        newTextWatermark->clear();
        newTextWatermark->hide();
        newTextWatermark->setFixedSize(size());
    }
}

void watermarkLabel::removeWatermarkFromPreview(CImageWatermark *image, CTextWatermark *text)
{
    // When an image is given the text argument is ignored; an image that is not applied is left
    // alone.
    if (image) {
        if (applied.removeOne(image))
            image->close();
    } else if (text) {
        if (applied.removeOne(text)) {
            text->clear();
            text->hide();
            text->close();
        }
        // The same text may also be the new or the edited watermark; each such pointer is cleared
        // so it is no longer current.
        if (text == newTextWatermark) {
            newTextWatermark->clear();
            newTextWatermark->hide();
            newTextWatermark = nullptr;
        }
        if (text == editedTextWatermark) {
            editedTextWatermark->clear();
            editedTextWatermark->hide();
            editedTextWatermark = nullptr;
        }
    }
    repaint();
}

void watermarkLabel::hideAll()
{
    if (newImageWatermark)
        newImageWatermark->hide();
    if (newTextWatermark)
        newTextWatermark->hide();
    // The applied watermarks are children, so they are hidden along with the label.
    hide();
}

int watermarkLabel::fitPointSize(int width, int height, const QFont &font, const QString &text) const
{
    Q_UNUSED(height) // only the width decides; the height follows from the font
    return ::fitPointSize(width, size(), videoSize, font, text);
}

QImage watermarkLabel::textPixmapForVideo(const CTextWatermark *watermark) const
{
    // Rendered for the video's own frame size, not the preview's.
    return textForFrame(watermark->text(), watermark->textStyle(), videoSize);
}

QStringList watermarkLabel::heldOverlayNames()
{
    QStringList names;
    // Names held by applied watermarks. Writes that have finished are pruned first, so their files
    // are protected only by being in the folder.
    for (const CWatermark *watermark : applied)
        names << watermark->overlayFileName();
    // A name whose file is still being written is taken too, though nothing holds it any more.
    writes.erase(std::remove_if(writes.begin(), writes.end(),
                                [](const auto &write) { return write.second.isFinished(); }),
                 writes.end());
    for (const auto &write : std::as_const(writes))
        names << write.first;
    return names;
}

Outcome watermarkLabel::writeOverlay(CWatermark *watermark, const WatermarkDesign &design,
                                     const QString &stem)
{
    // Drawn for the video's size; a null picture fails with the unknown-frame-size message before
    // any file is touched.
    const OverlayPiece overlay = drawOverlayPiece(design, videoSize);
    if (overlay.pixels.isNull())
        return Outcome::failure(unknownFrameSizeMessage());

    const QString folder = overlayFolderPath();
    // Built from the stem and the millisecond stamp, avoiding held names and files already in the
    // folder.
    const QString name = freeOverlayName(stem, millisecondClock(), heldOverlayNames(), folder);
    const QString path = roamingForm(folder + QStringLiteral("/") + name);
    // Said at once when it is sure to fail; a full disk is only found by the write itself.
    if (const QFileInfo place(roamingForm(folder)); !place.isDir() || !place.isWritable())
        return Outcome::failure(
            QStringLiteral("The watermark picture \"%1\" could not be written: the folder \"%2\" "
                           "cannot take files.")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(place.filePath())));

    // Filling the full frame and encoding it are the slow part: both on a worker thread.
    const QFuture<Outcome> write = writeOverlayFilesInBackground(overlay, path);
    // Listed until finished, so heldOverlayNames and waitForOverlayWrites see this write.
    writes.append({name, write});
    // A failure here comes after this method has already returned success, so it is reported
    // through overlayWriteFailed.
    whenWritten({write}, this, [this](const Outcome &written) {
        if (!written)
            emit overlayWriteFailed(written.message);
    });
    // The name is set before the write finishes.
    if (auto *text = qobject_cast<CTextWatermark *>(watermark))
        text->setOverlayFileName(name);
    else if (auto *image = qobject_cast<CImageWatermark *>(watermark))
        image->setOverlayFileName(name);
    watermark->setOverlayWrite(overlay.extent, write);
    return Outcome::success();
}

Outcome watermarkLabel::writeTextOverlay(CTextWatermark *watermark)
{
    return writeOverlay(watermark, designOf(watermark), QStringLiteral("TextWatermark"));
}

Outcome watermarkLabel::writeCurrentOverlay()
{
    if (!imageMode) {
        CTextWatermark *current = currentTextWatermark();
        return current ? writeTextOverlay(current) : Outcome::success();
    }

    CImageWatermark *current = currentImageWatermark();
    if (!current)
        return Outcome::success();
    WatermarkDesign design = designOf(current);
    // An overlay without its picture would burn nothing in and still be listed.
    if (design.picture.isNull() && !videoSize.isEmpty())
        return Outcome::failure(
            QStringLiteral("The picture \"%1\" cannot be read, so the watermark was not applied.")
                .arg(QDir::toNativeSeparators(current->sourcePath())));
    // The editor's controls, which are the watermark's own while it is edited.
    design.rotation = imageRotation;
    design.opacity = imageOpacity;
    return writeOverlay(current, design, QStringLiteral("ImageWatermark"));
}

CWatermark *watermarkLabel::addAppliedDesign(const WatermarkDesign &design, const QString &picturePath,
                                             Outcome &outcome)
{
    CWatermark *made = nullptr;
    // The widget is rebuilt from the design's fields one setter at a time.
    if (design.isText) {
        auto *text = adopt(new CTextWatermark(this));
        text->setGeometry(rect());
        text->setText(design.text);
        text->setFontFamily(design.style.fontFamily);
        text->setFontSize(design.style.pointSize);
        text->setColor(design.style.color);
        text->setOpacity(design.opacity);
        text->setRotation(design.rotation);
        text->setBold(design.style.bold);
        text->setItalic(design.style.italic);
        text->setUnderline(design.style.underline);
        text->setAlignment(design.alignmentIndex);
        text->setPlacement(design.placement);
        text->setXOffset(design.xOffset);
        text->setYOffset(design.yOffset);
        text->setPosition(design.position.x(), design.position.y());
        text->setRecordedPlacement(design.recordedPlacement);
        text->setOutline(design.style.outlineWidth, design.style.outlineColor);
        text->setShadow(design.style.shadowX, design.style.shadowY, design.style.shadowBlur,
                        design.style.shadowColor);
        made = text;
    } else {
        auto *image = adopt(new CImageWatermark(this));
        image->setCanvasRect(rect());
        image->setFixedSize(size());
        image->setImage(picturePath);
        image->setOpacity(design.opacity);
        image->setRotation(design.rotation);
        image->setPlacement(design.placement);
        image->setXOffset(design.xOffset);
        image->setYOffset(design.yOffset);
        image->setRecordedPlacement(design.recordedPlacement);
        image->setSizePercent(design.sizePercent);
        // Where the image editor would put it on the preview.
        const QPoint at =
            placementOffset(QRect(QPoint(0, 0), image->image().size()), rect(), design.placement) +
            QPoint(design.xOffset, -design.yOffset);
        image->setPosition(at.x(), at.y());
        made = image;
    }
    made->setTiming(design.timing);

    // The overlay comes from the design as passed, so an image uses design.picture rather than
    // rereading picturePath.
    outcome = writeOverlay(
        made, design, design.isText ? QStringLiteral("TextWatermark") : QStringLiteral("ImageWatermark"));
    // A failed watermark is hidden, deleted later and never listed; outcome carries the message to
    // the caller.
    if (!outcome) {
        made->hide();
        made->deleteLater();
        return nullptr;
    }
    // Visibility is set only after a successful write.
    made->setVisible(design.visible);
    applied.append(made);
    return made;
}

Outcome watermarkLabel::waitForOverlayWrites()
{
    QList<QFuture<Outcome>> pending;
    // Every listed write is waited on, including ones that have already finished.
    for (const auto &write : std::as_const(writes))
        pending << write.second;
    return waitForWrites(pending);
}

WatermarkDesign designOf(const CWatermark *watermark)
{
    WatermarkDesign design = watermark->design();
    if (const auto *image = qobject_cast<const CImageWatermark *>(watermark)) {
        // The file's own bytes go into projects, and the overlay is drawn from what they
        // decode to.
        design.pictureData.clear();
        QFile picture(image->sourcePath());
        if (!image->sourcePath().isEmpty() && picture.open(QIODevice::ReadOnly))
            design.pictureData = picture.readAll();
        design.picture = QImage();
        design.picture.loadFromData(design.pictureData);
    }
    return design;
}

bool watermarkLabel::showPreviewFrame(const QString &selectedVideoPath)
{
    const QPixmap frame = previewFrame(snapshotFolderPath(), selectedVideoPath);
    if (frame.isNull())
        return false;
    clear();
    setPixmap(frame);
    refreshScale();
    show();
    return true;
}

QPixmap previewFrame(const QString &folder, const QString &selectedVideoPath)
{
    // The newest picture is the frame the player paused on last.
    const QFileInfoList pictures = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
    if (pictures.isEmpty())
        return {};
    QImage frame(pictures.first().absoluteFilePath());
    if (frame.isNull())
        return {};
    // Flipped top to bottom for webcam recordings.
    if (selectedVideoPath.contains(QStringLiteral("WebCamRecord.avi")))
        frame = frame.mirrored(false, true);
    return QPixmap::fromImage(frame);
}
