#include "gallery.h"

#include "core/appfolders.h"

#include <QDir>
#include <QFile>

namespace {

const QStringList pictureFilters{QStringLiteral("*.bmp"), QStringLiteral("*.png"), QStringLiteral("*.jpg")};

// Where the run of digits starting at `from` ends.
qsizetype digitsEnd(const QString &name, qsizetype from)
{
    while (from < name.size() && name.at(from).isDigit())
        ++from;
    return from;
}

// The run of digits a[i, endA) against b[j, endB) as numbers: -1, 0 or 1. Leading zeros
// count for nothing, so numbers of any length compare without converting them.
int compareNumbers(const QString &a, qsizetype i, qsizetype endA, const QString &b, qsizetype j,
                   qsizetype endB)
{
    while (i < endA && a.at(i).digitValue() == 0)
        ++i;
    while (j < endB && b.at(j).digitValue() == 0)
        ++j;
    if (endA - i != endB - j)
        return endA - i < endB - j ? -1 : 1;
    for (; i < endA; ++i, ++j) {
        const int x = a.at(i).digitValue();
        const int y = b.at(j).digitValue();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace

bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool numberA = a.at(i).isDigit();
        const bool numberB = b.at(j).isDigit();
        if (numberA && numberB) {
            const qsizetype endA = digitsEnd(a, i);
            const qsizetype endB = digitsEnd(b, j);
            if (const int order = compareNumbers(a, i, endA, b, j, endB); order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        // A number stands where its first digit would among the other characters.
        const char16_t x = numberA ? u'0' : a.at(i).toCaseFolded().unicode();
        const char16_t y = numberB ? u'0' : b.at(j).toCaseFolded().unicode();
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    // One is the start of the other (or both read alike): the shorter first, then a fixed
    // order for names that differ only in case or leading zeros.
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b;
}

QString categoryFolder(int index)
{
    const QStringList &names = galleryCategories();
    if (index < 0 || index >= names.size())
        return {};
    return ownImagesFolderPath() + QStringLiteral("/") + names.at(index);
}

QStringList galleryPictures(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QStringList names = QDir(folder).entryList(pictureFilters, QDir::Files);
    std::sort(names.begin(), names.end(), naturalLess);
    QStringList paths;
    for (const QString &name : std::as_const(names))
        paths << QDir(folder).absoluteFilePath(name);
    return paths;
}

void copyClipArt(const QString &resourceFolder, const QString &folder)
{
    const QDir source(resourceFolder);
    if (!source.exists())
        return;
    for (const QString &name : source.entryList(pictureFilters, QDir::Files)) {
        const QString target = folder + QStringLiteral("/") + name;
        if (QFileInfo::exists(target))
            continue;
        // Resource files are read-only; the user's copy must not be.
        if (QFile::copy(source.filePath(name), target))
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
    }
}
