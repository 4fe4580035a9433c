#pragma once

#include <QString>
#include <QStringList>

// The clip-art gallery's pictures are plain files in one folder per category.

// The folder of category `index` (0 to 9), or "" for any other index.
QString categoryFolder(int index);
// The pictures (.bmp, .png, .jpg) of `folder`, in natural name order (stamp2 before stamp10).
QStringList galleryPictures(const QString &folder);
// The gallery's order of names: digit runs (of any script) compare as numbers of any length,
// other characters without case, so that stamp2 comes before stamp10 in any locale; names
// that differ only in case or leading zeros keep a fixed order between them. A strict weak
// order, as sorting needs.
bool naturalLess(const QString &a, const QString &b);
// Copies the pictures of `resourceFolder` into `folder`, keeping any file already there.
void copyClipArt(const QString &resourceFolder, const QString &folder);
