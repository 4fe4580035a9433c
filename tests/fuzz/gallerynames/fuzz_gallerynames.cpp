// The gallery's order of picture names: sorting needs a strict weak order (none before
// itself, never both ways, before carries over, and so does being alike), or std::sort may
// read past the names it sorts.

#include "fuzzsupport.h"

#include "watermark/gallery.h"

#include <QStringList>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    QStringList names;
    while (!bytes.atEnd() && names.size() < 12)
        names << QString::fromUtf8(bytes.piece());
    // Names as a folder lists them may hold anything a file name can; UTF-16 units that pair
    // with nothing come from bytes that are no UTF-8.
    if (names.size() > 1 && !names.at(0).isEmpty())
        names[1].append(QChar(char16_t(0xd800 + names.at(0).at(0).unicode() % 0x800)));

    const auto less = [](const QString &a, const QString &b) { return naturalLess(a, b); };
    const auto alike = [&](const QString &a, const QString &b) { return !less(a, b) && !less(b, a); };
    for (const QString &a : std::as_const(names)) {
        fuzz::require(!less(a, a), "no name comes before itself");
        for (const QString &b : std::as_const(names)) {
            fuzz::require(!(less(a, b) && less(b, a)), "two names are in one order only");
            for (const QString &c : std::as_const(names)) {
                if (less(a, b) && less(b, c))
                    fuzz::require(less(a, c), "before carries over");
                if (alike(a, b) && alike(b, c))
                    fuzz::require(alike(a, c), "being alike carries over");
            }
        }
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), less);
    fuzz::require(std::is_sorted(sorted.begin(), sorted.end(), less), "the names sort");
    return 0;
}
