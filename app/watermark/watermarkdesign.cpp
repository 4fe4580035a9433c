#include "watermarkdesign.h"

#include "core/videolimits.h"

#include <cmath>
#include <limits>

namespace {

int scaled(int value, int to, int from)
{
    if (from <= 0)
        return value;
    const double result = std::round(double(value) * to / from);
    return int(
        qBound(double(std::numeric_limits<int>::min()), result, double(std::numeric_limits<int>::max())));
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
    // to it); a picture, drawn at its own pixel size, is made to follow it the same way. One
    // sized in percent of the frame already fits any frame.
    if (!design.isText && design.sizePercent == 0 && !design.picture.isNull() && from.width() != to.width()) {
        QSize size(qMax(1, scaled(design.picture.width(), to.width(), from.width())),
                   qMax(1, scaled(design.picture.height(), to.width(), from.width())));
        // Grown past twice the frame it goes on, a picture only shows a part of itself there.
        // A design frame of a few pixels (a project from outside) would otherwise grow a small
        // picture to gigabytes.
        const QSize largest =
            (to * 2).boundedTo(QSize(largestVideoSide, largestVideoSide)).expandedTo(QSize(1, 1));
        if (size.width() > largest.width() || size.height() > largest.height())
            size = size.scaled(largest, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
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
