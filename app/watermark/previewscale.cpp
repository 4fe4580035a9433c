#include "previewscale.h"

#include <QtMath>

PreviewScale PreviewScale::fit(const QSize &frame, const QSize &area)
{
    if (frame.isEmpty() || area.isEmpty())
        return {area, QRect(QPoint(0, 0), area)};
    // Compared in 64 bits: a frame read from a file may be as large as a video can be.
    const qint64 wide = qint64(frame.width()) * area.height();
    const qint64 tall = qint64(frame.height()) * area.width();
    QSize shownSize;
    if (wide >= tall)
        shownSize =
            QSize(area.width(), qMax(1, qRound(qreal(frame.height()) * area.width() / frame.width())));
    else
        shownSize =
            QSize(qMax(1, qRound(qreal(frame.width()) * area.height() / frame.height())), area.height());
    const QPoint corner((area.width() - shownSize.width()) / 2, (area.height() - shownSize.height()) / 2);
    return {frame, QRect(corner, shownSize)};
}

QPointF PreviewScale::toPreview(const QPointF &onFrame) const
{
    return QPointF(shown.x() + onFrame.x() * xFactor(), shown.y() + onFrame.y() * yFactor());
}

QRectF PreviewScale::toPreview(const QRectF &onFrame) const
{
    return QRectF(toPreview(onFrame.topLeft()),
                  QSizeF(onFrame.width() * xFactor(), onFrame.height() * yFactor()));
}

QPoint PreviewScale::toFrameDistance(const QPointF &onPreview) const
{
    return QPoint(qRound(onPreview.x() / xFactor()), qRound(onPreview.y() / yFactor()));
}
