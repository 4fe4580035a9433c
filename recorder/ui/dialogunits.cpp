#include "dialogunits.h"

#include <QFontMetrics>

namespace {

// a * b / c, rounded to the nearest whole number.
int scaled(int a, int b, int c)
{
    const qint64 product = qint64(a) * b;
    return int(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}

} // namespace

QSize dialogBaseUnits(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect dialogUnitsToPixels(const QRect &units, const QSize &baseUnits)
{
    const int left = scaled(units.left(), baseUnits.width(), 4);
    const int top = scaled(units.top(), baseUnits.height(), 8);
    const int right = scaled(units.left() + units.width(), baseUnits.width(), 4);
    const int bottom = scaled(units.top() + units.height(), baseUnits.height(), 8);
    return {left, top, right - left, bottom - top};
}
