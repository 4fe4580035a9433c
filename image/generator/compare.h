// Comparing drawn pictures with the committed ones. Qt's raster engine rounds a level or two
// differently on different processors, so pictures are compared pixel by pixel with a small
// tolerance rather than byte by byte; a shape moved by a pixel or a colour changed by more
// than the tolerance still counts as a difference.
#pragma once

#include <QString>
#include <QStringList>

namespace art {

// Largest difference, in levels of 255, that a channel (alpha included) may show.
constexpr int kTolerance = 3;

// Why `drawn` and `committed` differ beyond the tolerance, or "" when they match: sizes, or
// the largest difference and where it lies. Pictures that cannot be read differ.
QString pictureDifference(const QString &drawn, const QString &committed, int tolerance = kTolerance);

// Compares every PNG below `drawnRoot` that has a counterpart below `committedRoot`; returns
// one line "relative/path.png: why" for each pair that differs.
QStringList compareFolders(const QString &drawnRoot, const QString &committedRoot,
                           int tolerance = kTolerance);

} // namespace art
