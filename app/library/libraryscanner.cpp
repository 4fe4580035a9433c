#include "libraryscanner.h"

#include <QXmlStreamReader>

namespace {

// The elements of a library, by depth: the document element, the container of the lists,
// the lists, their entries. Nothing of a library lies deeper.
const char *const levels[] = {"orvantis_root", "left_widget_list", "root", "child"};
constexpr int entryDepth = 4;

} // namespace

LibraryScanner::LibraryScanner(QXmlStreamReader &reader)
    : reader(reader)
{
}

LibraryScanner::Event LibraryScanner::fail(const QString &why)
{
    if (!reader.hasError())
        reader.raiseError(why);
    return foreign ? Foreign : Damaged;
}

LibraryScanner::Event LibraryScanner::next()
{
    if (reader.hasError())
        return foreign ? Foreign : Damaged;
    for (;;) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Invalid:
            return fail(reader.errorString());
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::DTD:
            // A library's declaration names the document type and nothing more; declared
            // entities could make a small file expand without end.
            if (reader.text().contains(QLatin1Char('['))) {
                foreign = true;
                return fail(QStringLiteral("it declares a document type of its own"));
            }
            break;
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth > entryDepth)
                return fail(QStringLiteral("elements are nested deeper than in any library"));
            const QLatin1String expected(levels[depth - 1]);
            if (reader.name() != expected) {
                foreign = depth == 1;
                return fail(QStringLiteral("an element <%1> stands where a library has <%2>")
                                .arg(reader.name().toString(), expected));
            }
            if (depth >= entryDepth - 1) {
                currentAttributes = reader.attributes();
                currentTagEnd = reader.characterOffset();
                if (depth == entryDepth - 1)
                    return ListStart;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (depth == entryDepth - 1) {
                currentElementEnd = reader.characterOffset();
                return Entry;
            }
            if (depth == entryDepth - 2) {
                currentTagEnd = reader.characterOffset();
                return ListEnd;
            }
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace())
                return fail(QStringLiteral("it holds text where a library has none"));
            break;
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("it refers to an unknown entity"));
        case QXmlStreamReader::EndDocument:
            return End;
        case QXmlStreamReader::NoToken:
            return fail(QStringLiteral("it ends too early"));
        }
    }
}

QString LibraryScanner::problem() const
{
    return reader.errorString();
}

qint64 LibraryScanner::lineNumber() const
{
    return reader.lineNumber();
}

qint64 LibraryScanner::columnNumber() const
{
    return reader.columnNumber();
}
