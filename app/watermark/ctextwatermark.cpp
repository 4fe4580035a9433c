/*
 * Keeps a text watermark's words, TextStyle, rotation, offsets and placements, and redraws it on
 * the preview after a change. Most setters store one value and then call updateWatermark.
 * updateWatermark packs the whole state into a WatermarkDesign through design(), passes it with
 * the widget's own size to the base class's drawOnPreview, and then shows the widget. sourceSize
 * reads the pixel size of the overlay PNG named by setOverlayFileName, first waiting for the
 * background write that the base class holds.
 */
#include "ctextwatermark.h"

#include "core/appfolders.h"

#include <QImageReader>
#include <QUuid>

// Each watermark gets a fresh UUID string as its id, and list rows compare ids to tell whether an
// edited watermark is theirs.
CTextWatermark::CTextWatermark(QWidget *preview)
    : CWatermark(preview)
    , identifier(QUuid::createUuid().toString())
{
    setFixedSize(500, 420);
    setWordWrap(true);
}

QSize CTextWatermark::sourceSize() const
{
    // Before an overlay name is set there is no file to read, so the result is an invalid QSize.
    if (overlayName.isEmpty())
        return {};
    // The overlay may still be on its way to the disk.
    overlayWrite().waitForFinished();
    return QImageReader(overlayFolderPath() + QStringLiteral("/") + overlayName).size();
}

void CTextWatermark::setText(const QString &text)
{
    // The substituted text is what gets stored, so text() and the design return it rather than the
    // raw input.
    watermarkText = substituteSymbols(text);
    updateWatermark();
}

void CTextWatermark::setFontFamily(const QString &fontDescription)
{
    style.fontFamily = fontDescription;
    updateWatermark();
}

void CTextWatermark::setFontSize(int size)
{
    style.pointSize = size;
    updateWatermark();
}

void CTextWatermark::setColor(const QColor &color)
{
    style.color = color;
    updateWatermark();
}

void CTextWatermark::setOutline(int width, const QColor &color)
{
    // Clamped before storing: a width of -3 becomes 0, and anything above largestOutline becomes
    // largestOutline.
    style.outlineWidth = qBound(0, width, largestOutline);
    style.outlineColor = color;
    updateWatermark();
}

void CTextWatermark::setShadow(int x, int y, int blur, const QColor &color)
{
    // Each offset is clamped to a range symmetric around 0, and blur to 0 or more, each against
    // its own limit.
    style.shadowX = qBound(-largestShadowOffset, x, largestShadowOffset);
    style.shadowY = qBound(-largestShadowOffset, y, largestShadowOffset);
    style.shadowBlur = qBound(0, blur, largestShadowBlur);
    style.shadowColor = color;
    updateWatermark();
}

void CTextWatermark::setOpacity(int opacity)
{
    style.opacity = opacity;
    updateWatermark();
}

void CTextWatermark::setRotation(int degrees)
{
    rotationDegrees = degrees;
    updateWatermark();
}

void CTextWatermark::setBold(bool on)
{
    style.bold = on;
    updateWatermark();
}

void CTextWatermark::setItalic(bool on)
{
    style.italic = on;
    updateWatermark();
}

void CTextWatermark::setUnderline(bool on)
{
    style.underline = on;
    updateWatermark();
}

void CTextWatermark::setAlignment(int index)
{
    switch (index) {
    case 1:
        style.alignmentFlags = Qt::AlignLeft;
        break;
    case 2:
        // Only the centre choice also sets a vertical flag; left and right set a horizontal flag
        // alone.
        style.alignmentFlags = Qt::AlignHCenter | Qt::AlignVCenter;
        break;
    case 3:
        style.alignmentFlags = Qt::AlignRight;
        break;
    default:
        break;
    }
    alignment = index;
    updateWatermark();
}

void CTextWatermark::setPlacement(int placement)
{
    grid = placement >= 2 && placement <= 9 ? placement : 1;
}

void CTextWatermark::setXOffset(int x)
{
    offsetX = x;
    updateWatermark();
}

void CTextWatermark::setYOffset(int y)
{
    offsetY = y;
    updateWatermark();
}

void CTextWatermark::setPosition(int x, int y)
{
    storedPosition = QPoint(x, y);
    updateWatermark();
}

void CTextWatermark::setRecordedPlacement(int placement)
{
    recordedPlacement = placement;
    updateWatermark();
}

QFont CTextWatermark::font() const
{
    QFont result(familyOf(style.fontFamily));
    // At least 1 pixel, so a font size of 0 or less still gives a usable font.
    result.setPixelSize(qMax(1, style.pointSize));
    return result;
}

QPixmap CTextWatermark::textPixmap() const
{
    // Only the text and the style reach renderText; rotation and offsets do not.
    return QPixmap::fromImage(renderText(watermarkText, style));
}

WatermarkDesign CTextWatermark::design() const
{
    WatermarkDesign design;
    design.isText = true;
    // Follows the widget's hidden state, so the list row's check box carries into the design.
    design.visible = !isHidden();
    design.recordedPlacement = recordedPlacement;
    design.position = storedPosition;
    design.text = watermarkText;
    design.style = style;
    design.opacity = style.opacity;
    design.alignmentIndex = alignment;
    design.placement = grid;
    design.xOffset = offsetX;
    design.yOffset = offsetY;
    design.rotation = rotationDegrees;
    design.timing = timing();
    return design;
}

void CTextWatermark::updateWatermark()
{
    // show() makes every update visible, which is why the base class's redraws save the hidden
    // state and restore it around this call.
    drawOnPreview(design(), size());
    show();
}
