#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog layouts are given in dialog units, which scale with the dialog's font: a horizontal
// unit is a quarter of the font's average character width, a vertical one an eighth of its
// height.

// The average character width and the height of `font`, the base the units are counted in.
QSize dialogBaseUnits(const QFont &font);

// A rectangle in dialog units as pixels.
QRect dialogUnitsToPixels(const QRect &units, const QSize &baseUnits);
