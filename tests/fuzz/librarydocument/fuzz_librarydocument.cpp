// The library document as the studio reads and changes it: the scanner that checks it, and
// the splices that add, remove and update entries in its text. A change that is refused
// leaves the file byte for byte; one that is made leaves a library that still reads.

#include "fuzzsupport.h"

#include "core/appfolders.h"
#include "library/xmlparser.h"

#include <QFile>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool readsWhole(XMLParser &parser, int kind)
{
    return parser.readList(kind).ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::privateHome();
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    if (!setUpDataFolders())
        fuzz::fail("the data folders can be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    const int operation = bytes.byte() % 3;
    const int kind = bytes.flag() ? AlbumList : LibraryList;
    const QString id = QString::fromUtf8(bytes.piece());
    const QString key = QString::fromUtf8(bytes.piece());
    const QString value = QString::fromUtf8(bytes.piece());
    const QByteArray document = bytes.rest();

    const QString path = libraryFilePath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(document) != document.size())
            fuzz::fail("the document can be written");
    }
    XMLParser parser;
    const bool libraryRead = readsWhole(parser, LibraryList);
    const bool albumRead = readsWhole(parser, AlbumList);

    Outcome changed;
    switch (operation) {
    case 0:
        changed = parser.addItem(id, value, QStringLiteral("/v/thumb/clip.avi.jpg"), QStringLiteral("1 mb"),
                                 QStringLiteral("320x240"), QStringLiteral("00:00:02"), kind);
        break;
    case 1:
        changed = parser.removeItem(id, kind);
        break;
    default:
        changed = parser.updateItem(id, {{key, value}}, kind);
        break;
    }

    const QByteArray after = contents(path);
    if (!changed) {
        fuzz::require(!changed.message.isEmpty(), "a refusal says why");
        fuzz::require(after == document, "a refused change leaves the file byte for byte");
        return 0;
    }
    // A document that read before reads after; a fresh one is made for an empty file.
    fuzz::require(!libraryRead || readsWhole(parser, LibraryList),
                  "a change leaves the library list readable");
    fuzz::require(!albumRead || readsWhole(parser, AlbumList), "a change leaves the album list readable");
    if (operation == 0)
        fuzz::require(after.size() > document.size(), "an added entry is in the file");
    return 0;
}
