#include "cimagewatermark.h"

#include <QFileInfo>
#include <QImageReader>
#include <QUuid>

CImageWatermark::CImageWatermark(QWidget *preview)
    : CWatermark(preview)
    , identifier(QUuid::createUuid().toString())
{
    if (preview)
        setFixedSize(preview->size());
    setScaledContents(true);
}

QSize CImageWatermark::sourceSize() const
{
    return QImageReader(source).size();
}

void CImageWatermark::setImage(const QString &path)
{
    source = path;
    picture = path.isEmpty() ? QPixmap() : QPixmap(path);
    pictureImage = picture.toImage();
    updateWatermark();
}

void CImageWatermark::setOpacity(int opacity)
{
    opacityValue = opacity;
    updateWatermark();
}

void CImageWatermark::setSizePercent(int percent)
{
    percentOfFrame = qBound(0, percent, 100);
    updateWatermark();
}

void CImageWatermark::setRotation(int degrees)
{
    rotationDegrees = degrees;
    updateWatermark();
}

void CImageWatermark::setPosition(int x, int y)
{
    drawPosition = QPoint(x, y);
    updateWatermark();
}

void CImageWatermark::setXOffset(int x)
{
    offsetX = x;
    updateWatermark();
}

void CImageWatermark::setYOffset(int y)
{
    offsetY = y;
    updateWatermark();
}

void CImageWatermark::setPlacement(int placement)
{
    if (placement >= 1 && placement <= 9)
        grid = placement;
    updateWatermark();
}

WatermarkDesign CImageWatermark::design() const
{
    WatermarkDesign design;
    design.isText = false;
    design.visible = !isHidden();
    design.recordedPlacement = recordedPlacement;
    design.position = drawPosition;
    design.picture = pictureImage;
    design.pictureName = QFileInfo(source).fileName();
    design.opacity = opacityValue;
    design.placement = grid;
    design.xOffset = offsetX;
    design.yOffset = offsetY;
    design.rotation = rotationDegrees;
    design.timing = timing();
    design.sizePercent = percentOfFrame;
    return design;
}

void CImageWatermark::updateWatermark()
{
    if (canvas.isEmpty())
        return;
    drawOnPreview(design(), canvas.size());
    repaint();
}
