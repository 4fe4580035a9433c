#include "watermarkdesign.h"

#include <cmath>

namespace {

int scaled(int value, int to, int from)
{
    return from > 0 ? int(std::lround(double(value) * to / from)) : value;
}

} // namespace

WatermarkDesign scaledDesign(const WatermarkDesign &design, const QSize &from, const QSize &to)
{
    if (from == to || from.isEmpty() || to.isEmpty())
        return design;
    WatermarkDesign result = design;
    result.xOffset = scaled(design.xOffset, to.width(), from.width());
    result.yOffset = scaled(design.yOffset, to.height(), from.height());
    // A text's size on the video already follows the frame's width (its point size is fitted
    // to it); a picture, drawn at its own pixel size, is made to follow it the same way.
    // A picture sized in percent of the frame already fits any frame.
    if (!design.isText && design.sizePercent == 0 && !design.picture.isNull() && from.width() != to.width()) {
        const QSize size(qMax(1, scaled(design.picture.width(), to.width(), from.width())),
                         qMax(1, scaled(design.picture.height(), to.width(), from.width())));
        result.picture = design.picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return result;
}

QList<WatermarkDesign> designsFor(const WatermarkProject &project, const QSize &frame)
{
    QList<WatermarkDesign> designs;
    for (const WatermarkDesign &design : project.watermarks)
        designs << scaledDesign(design, project.frame, frame);
    return designs;
}
