#include "xmlparser.h"

#include "libraryscanner.h"

#include "core/appfolders.h"
#include "core/durablefile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// Indentation of the lists and their entries in the document's text form (one space a level).
const QString listIndent = QStringLiteral("  ");
const QString entryIndent = QStringLiteral("   ");
const QString listEndTag = QStringLiteral("</root>");

QDomDocument freshDocument()
{
    QDomDocument document(QStringLiteral("OrvantisXML"));
    QDomElement top = document.createElement(QStringLiteral("orvantis_root"));
    document.appendChild(top);
    QDomElement lists = document.createElement(QStringLiteral("left_widget_list"));
    top.appendChild(lists);
    for (const QString &name : {QStringLiteral("Library"), QStringLiteral("Album")}) {
        QDomElement list = document.createElement(QStringLiteral("root"));
        list.setAttribute(QStringLiteral("name"), name);
        lists.appendChild(list);
    }
    return document;
}

// The writer accepts list names in any letter case; the reader (readList) does not.
bool matchesKind(const QXmlStreamAttributes &list, int listKind)
{
    const QString name = list.value(QLatin1String("name")).toString().toLower();
    return (name == QLatin1String("library") && listKind == LibraryList)
        || (name == QLatin1String("album") && listKind == AlbumList);
}

QString shownPath()
{
    return QDir::toNativeSeparators(libraryFilePath());
}

Outcome damaged(const LibraryScanner &scan)
{
    return Outcome::failure(QStringLiteral("The library file \"%1\" is damaged (line %2, column %3: %4). "
                                           "It has been left as it is.")
                                .arg(shownPath())
                                .arg(scan.lineNumber())
                                .arg(scan.columnNumber())
                                .arg(scan.problem()));
}

Outcome foreignFile()
{
    return Outcome::failure(
        QStringLiteral("The file \"%1\" is not an Orvantis library. It has been left as it is.").arg(shownPath()));
}

// XML 1.0 cannot carry these characters at all, not even as references; a document holding
// one could never be read again.
bool storable(const QString &value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xfffe || c == 0xffff)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= value.size() || !value.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// An attribute value as the document writes them: line breaks and tabs as references, so
// that they read back as they were instead of as spaces.
QString escaped(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&': result += QLatin1String("&amp;"); break;
        case u'<': result += QLatin1String("&lt;"); break;
        case u'"': result += QLatin1String("&quot;"); break;
        case u'\n': result += QLatin1String("&#xa;"); break;
        case u'\r': result += QLatin1String("&#xd;"); break;
        case u'\t': result += QLatin1String("&#x9;"); break;
        default: result += c;
        }
    }
    return result;
}

// A change to the text: `length` characters at `at` give way to `text`.
struct Splice
{
    qint64 at;
    qint64 length;
    QString text;
};

QString applied(const QString &text, const QList<Splice> &splices)
{
    QString result;
    result.reserve(text.size() + 256);
    qint64 from = 0;
    for (const Splice &splice : splices) {
        result += QStringView(text).mid(from, splice.at - from);
        result += splice.text;
        from = splice.at + splice.length;
    }
    result += QStringView(text).mid(from);
    return result;
}

bool blank(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

qint64 lineStart(const QString &text, qint64 position)
{
    return position == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), position - 1) + 1;
}

// Where the tag ending just before `end` begins: attribute values never hold a raw "<".
qint64 tagStart(const QString &text, qint64 end)
{
    return text.lastIndexOf(QLatin1Char('<'), end - 1);
}

// The splice that appends `entry` to the list that began at `listTagEnd` and ended at
// `listEnd`, in the text form the document is written in.
Splice appendToList(const QString &text, qint64 listTagEnd, qint64 listEnd, const QString &entry)
{
    if (listEnd == listTagEnd) // <root .../> opens up
        return {listEnd - 2, 2, QStringLiteral(">\n") + entryIndent + entry + QStringLiteral("\n") + listIndent + listEndTag};
    const qint64 endTag = tagStart(text, listEnd);
    const qint64 line = lineStart(text, endTag);
    if (blank(QStringView(text).mid(line, endTag - line)))
        return {line, 0, entryIndent + entry + QStringLiteral("\n")};
    return {endTag, 0, QStringLiteral("\n") + entryIndent + entry + QStringLiteral("\n") + listIndent};
}

// The stretch an entry takes, with its line when it has one of its own.
Splice entryRemoval(const QString &text, qint64 entryTagEnd, qint64 entryEnd)
{
    const qint64 start = tagStart(text, entryTagEnd);
    const qint64 line = lineStart(text, start);
    qint64 next = text.indexOf(QLatin1Char('\n'), entryEnd);
    next = next < 0 ? text.size() : next + 1;
    if (blank(QStringView(text).mid(line, start - line)) && blank(QStringView(text).mid(entryEnd, next - entryEnd)))
        return {line, next - line, QString()};
    return {start, entryEnd - start, QString()};
}

// Whether the text from `from` to `to` holds nothing but blanks once `cuts` are gone.
bool blankApartFrom(const QString &text, qint64 from, qint64 to, const QList<Splice> &cuts)
{
    for (const Splice &cut : cuts) {
        if (!blank(QStringView(text).mid(from, cut.at - from)))
            return false;
        from = cut.at + cut.length;
    }
    return blank(QStringView(text).mid(from, to - from));
}

} // namespace

XMLParser::XMLParser(QObject *parent)
    : QObject(parent)
{
}

QString XMLParser::freshDocumentText()
{
    return freshDocument().toString(1);
}

Outcome XMLParser::ensureDocument()
{
    const QFileInfo file(libraryFilePath());
    // An empty file holds nothing to keep; left alone it would hide every later entry.
    if (file.exists() && !(file.isFile() && file.size() == 0))
        return Outcome::success();
    return save(freshDocumentText());
}

Outcome XMLParser::loadText(QString &text) const
{
    QFile file(libraryFilePath());
    if (!file.exists() || (QFileInfo(file).isFile() && QFileInfo(file).size() == 0)) {
        text = freshDocumentText();
        return Outcome::success();
    }
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("The library file \"%1\" could not be read: %2")
                                    .arg(shownPath(), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Outcome::failure(QStringLiteral("The library file \"%1\" could not be read: %2")
                                    .arg(shownPath(), file.errorString()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    text = decoder(bytes);
    // Written back, replaced bytes would change text nobody asked to change.
    if (decoder.hasError())
        return Outcome::failure(QStringLiteral("The library file \"%1\" is damaged (it is not UTF-8 text). "
                                               "It has been left as it is.")
                                    .arg(shownPath()));
    return Outcome::success();
}

Outcome XMLParser::save(const QString &text) const
{
    return writeFileDurably(libraryFilePath(), text.toUtf8(), QStringLiteral("library file"));
}

Outcome XMLParser::addItem(const QString &id, const QString &filePath, const QString &thumbPath,
                           const QString &fileSize, const QString &resolution,
                           const QString &duration, int listKind)
{
    const QString notSelected = QStringLiteral("false");
    const std::pair<const char *, const QString &> attributes[] = {
        {"id", id},   {"path", thumbPath},      {"selected", notSelected}, {"fileSize", fileSize},
        {"resolution", resolution}, {"duration", duration}, {"filePath", filePath}};
    QString entry = QStringLiteral("<child");
    for (const auto &[name, value] : attributes) {
        if (!storable(value))
            return Outcome::failure(QStringLiteral("\"%1\" holds a character that the library file cannot "
                                                   "store; the video was not added.")
                                        .arg(QDir::toNativeSeparators(filePath)));
        entry += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), escaped(value));
    }
    entry += QStringLiteral("/>");

    QString text;
    if (Outcome loaded = loadText(text); !loaded)
        return loaded;

    QList<Splice> splices;
    QXmlStreamReader reader(text);
    LibraryScanner scan(reader);
    bool inMatchingList = false;
    qint64 listTagEnd = 0;
    for (;;) {
        const LibraryScanner::Event event = scan.next();
        if (event == LibraryScanner::Damaged)
            return damaged(scan);
        if (event == LibraryScanner::Foreign)
            return foreignFile();
        if (event == LibraryScanner::End)
            break;
        if (event == LibraryScanner::ListStart) {
            inMatchingList = matchesKind(scan.attributes(), listKind);
            listTagEnd = scan.tagEnd();
        } else if (event == LibraryScanner::ListEnd && inMatchingList) {
            splices.append(appendToList(text, listTagEnd, scan.tagEnd(), entry));
        }
    }
    if (splices.isEmpty())
        return Outcome::failure(
            QStringLiteral("The library file \"%1\" has no %2 list; the video was not added.")
                .arg(shownPath(), listKind == AlbumList ? QStringLiteral("Album") : QStringLiteral("Library")));
    return save(applied(text, splices));
}

Outcome XMLParser::removeItem(const QString &id, int listKind)
{
    QString text;
    if (Outcome loaded = loadText(text); !loaded)
        return loaded;

    QList<Splice> splices;
    QList<Splice> inList;
    QXmlStreamReader reader(text);
    LibraryScanner scan(reader);
    bool inMatchingList = false;
    qint64 listTagEnd = 0;
    for (;;) {
        const LibraryScanner::Event event = scan.next();
        if (event == LibraryScanner::Damaged)
            return damaged(scan);
        if (event == LibraryScanner::Foreign)
            return foreignFile();
        if (event == LibraryScanner::End)
            break;
        if (event == LibraryScanner::ListStart) {
            inMatchingList = matchesKind(scan.attributes(), listKind);
            listTagEnd = scan.tagEnd();
            inList.clear();
        } else if (event == LibraryScanner::Entry && inMatchingList
                   && scan.attributes().value(QLatin1String("id")).compare(id, Qt::CaseInsensitive) == 0) {
            inList.append(entryRemoval(text, scan.tagEnd(), scan.elementEnd()));
        } else if (event == LibraryScanner::ListEnd && !inList.isEmpty()) {
            // A list left with nothing but blanks closes itself, as the text form writes an
            // empty list.
            if (blankApartFrom(text, listTagEnd, tagStart(text, scan.tagEnd()), inList))
                splices.append({listTagEnd - 1, scan.tagEnd() - (listTagEnd - 1), QStringLiteral("/>")});
            else
                splices.append(inList);
            inList.clear();
        }
    }
    // Nothing matched: the file is not touched at all.
    return splices.isEmpty() ? Outcome::success() : save(applied(text, splices));
}

Outcome XMLParser::readList(int listKind)
{
    QFile file(libraryFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("The library file \"%1\" could not be read: %2")
                                    .arg(shownPath(), file.errorString()));

    libraryItems.clear();
    albumItems.clear();
    QList<MediaItem> &items = listKind == AlbumList ? albumItems : libraryItems;
    const QString wanted = listKind == AlbumList ? QStringLiteral("Album") : QStringLiteral("Library");
    static const QStringList keys{QStringLiteral("id"),       QStringLiteral("resolution"),
                                  QStringLiteral("duration"), QStringLiteral("fileSize"),
                                  QStringLiteral("path"),     QStringLiteral("filePath")};

    if (file.size() == 0)
        return Outcome::success();

    QXmlStreamReader reader(&file);
    LibraryScanner scan(reader);
    QString currentList;
    for (;;) {
        switch (scan.next()) {
        case LibraryScanner::ListStart:
            if (const QString name = scan.attributes().value(QLatin1String("name")).toString(); !name.isEmpty())
                currentList = name;
            break;
        case LibraryScanner::Entry:
            if (currentList == wanted && (listKind == LibraryList || listKind == AlbumList)) {
                MediaItem item;
                for (const QString &key : keys) {
                    const QString value = scan.attributes().value(key).toString();
                    if (!value.isEmpty())
                        item.insert(key, value);
                }
                items.append(item);
            }
            break;
        case LibraryScanner::ListEnd:
            break;
        case LibraryScanner::End:
            return Outcome::success();
        case LibraryScanner::Foreign:
            return Outcome::failure(QStringLiteral("The file \"%1\" is not an Orvantis library, so no videos can "
                                                   "be shown from it. It has been left as it is.")
                                        .arg(shownPath()));
        case LibraryScanner::Damaged:
            return Outcome::failure(
                QStringLiteral("The library file \"%1\" is damaged (line %2: %3); only the videos "
                               "before that point are shown.")
                    .arg(shownPath())
                    .arg(scan.lineNumber())
                    .arg(scan.problem()));
        }
    }
}
