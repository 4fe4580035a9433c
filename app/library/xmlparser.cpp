#include "xmlparser.h"

#include "libraryscanner.h"

#include "core/appfolders.h"
#include "core/durablefile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

namespace {

// Indentation of the lists and their entries in the document's text form (one space a level).
const QByteArray listIndent = QByteArrayLiteral("  ");
const QByteArray entryIndent = QByteArrayLiteral("   ");
const QByteArray listEndTag = QByteArrayLiteral("</root>");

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
    return (name == QLatin1String("library") && listKind == LibraryList) ||
           (name == QLatin1String("album") && listKind == AlbumList);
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
        QStringLiteral("The file \"%1\" is not an Orvantis library. It has been left as it is.")
            .arg(shownPath()));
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
        case u'&':
            result += QLatin1String("&amp;");
            break;
        case u'<':
            result += QLatin1String("&lt;");
            break;
        case u'"':
            result += QLatin1String("&quot;");
            break;
        case u'\n':
            result += QLatin1String("&#xa;");
            break;
        case u'\r':
            result += QLatin1String("&#xd;");
            break;
        case u'\t':
            result += QLatin1String("&#x9;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

Outcome otherEncoding()
{
    return Outcome::failure(
        QStringLiteral("The library file \"%1\" is not written in UTF-8, so it cannot be changed without "
                       "damaging it. It has been left as it is.")
            .arg(shownPath()));
}

// Whether `bytes` are UTF-8 as the reader decodes them, character for character: no overlong
// forms, no surrogates, nothing beyond U+10FFFF, and no NUL (with it the reader guesses UTF-16).
bool strictUtf8(const QByteArray &bytes)
{
    const auto *byte = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const uchar lead = byte[i];
        if (lead < 0x80) {
            if (lead == 0)
                return false;
            ++i;
            continue;
        }
        int length = 0;
        uchar low = 0x80;
        uchar high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        if (size - i < length || byte[i + 1] < low || byte[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (byte[i + k] < 0x80 || byte[i + k] > 0xbf)
                return false;
        }
        i += length;
    }
    return true;
}

// Changes are spliced into the bytes at offsets counted from the reader's, which counts the
// characters it decoded: the two agree only for a document in UTF-8 throughout. Any other
// (declared ISO-8859-1, say, or bytes that are no UTF-8) would be cut in the wrong places.
bool splicable(const QByteArray &text)
{
    if (!strictUtf8(text))
        return false;
    QXmlStreamReader declaration(text);
    declaration.readNext();
    const QString encoding = declaration.documentEncoding().toString();
    return encoding.isEmpty() ||
           QStringConverter::encodingForName(encoding.toLatin1().constData()) == QStringConverter::Utf8;
}

// The reader counts its way through the text in UTF-16 units; changes are made to the UTF-8
// bytes. This walks the bytes forward only, as the reader's offsets only grow.
class ByteOffsets
{
public:
    explicit ByteOffsets(const QByteArray &bytes)
        : bytes(bytes)
    {
    }
    qint64 at(qint64 units)
    {
        while (counted < units && byte < bytes.size()) {
            const uchar lead = uchar(bytes.at(byte));
            const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
            counted += length == 4 ? 2 : 1; // beyond the basic plane: a surrogate pair
            byte += length;
        }
        return byte;
    }

private:
    const QByteArray &bytes;
    qint64 byte = 0;
    qint64 counted = 0;
};

// A change to the text: `length` bytes at `at` give way to `text`.
struct Splice
{
    qint64 at;
    qint64 length;
    QByteArray text;
};

QByteArrayView span(const QByteArray &text, qint64 from, qint64 to)
{
    return QByteArrayView(text.constData() + from, to - from);
}

QByteArray applied(const QByteArray &text, const QList<Splice> &splices)
{
    qint64 size = text.size();
    for (const Splice &splice : splices)
        size += splice.text.size() - splice.length;
    QByteArray result;
    result.reserve(size);
    qint64 from = 0;
    for (const Splice &splice : splices) {
        result += span(text, from, splice.at);
        result += splice.text;
        from = splice.at + splice.length;
    }
    result += span(text, from, text.size());
    return result;
}

// UTF-8 never uses the bytes of ASCII inside a longer character, so looking for blanks,
// line ends and "<" byte by byte is safe.
bool blank(QByteArrayView text)
{
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

qint64 lineStart(const QByteArray &text, qint64 position)
{
    return position == 0 ? 0 : text.lastIndexOf('\n', position - 1) + 1;
}

// Where the tag ending just before `end` begins: attribute values never hold a raw "<".
qint64 tagStart(const QByteArray &text, qint64 end)
{
    return text.lastIndexOf('<', end - 1);
}

// The splice that appends `entry` to the list that began at `listTagEnd` and ended at
// `listEnd`, in the text form the document is written in.
Splice appendToList(const QByteArray &text, qint64 listTagEnd, qint64 listEnd, const QByteArray &entry)
{
    if (listEnd == listTagEnd) // <root .../> opens up
        return {listEnd - 2, 2, ">\n" + entryIndent + entry + "\n" + listIndent + listEndTag};
    const qint64 endTag = tagStart(text, listEnd);
    const qint64 line = lineStart(text, endTag);
    if (blank(span(text, line, endTag)))
        return {line, 0, entryIndent + entry + "\n"};
    return {endTag, 0, "\n" + entryIndent + entry + "\n" + listIndent};
}

// The stretch an entry takes, with its line when it has one of its own.
Splice entryRemoval(const QByteArray &text, qint64 entryTagEnd, qint64 entryEnd)
{
    const qint64 start = tagStart(text, entryTagEnd);
    const qint64 line = lineStart(text, start);
    qint64 next = text.indexOf('\n', entryEnd);
    next = next < 0 ? text.size() : next + 1;
    if (blank(span(text, line, start)) && blank(span(text, entryEnd, next)))
        return {line, next - line, {}};
    return {start, entryEnd - start, {}};
}

// Whether the text from `from` to `to` holds nothing but blanks once `cuts` are gone.
bool blankApartFrom(const QByteArray &text, qint64 from, qint64 to, const QList<Splice> &cuts)
{
    for (const Splice &cut : cuts) {
        if (!blank(span(text, from, cut.at)))
            return false;
        from = cut.at + cut.length;
    }
    return blank(span(text, from, to));
}

bool blankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where one attribute's value lies in a start tag, in bytes, and the quote around it.
struct AttributeValue
{
    QByteArray name;
    qint64 from;
    qint64 to;
    char quote;
};

// The attributes of the start tag text[start, end), in their order, and in `afterLast` the
// place just past the last of them (past the element's name when it has none). The reader
// has checked the tag, so a value ends at the next quote of its kind: a value never holds
// its own quote raw.
QList<AttributeValue> attributeValues(const QByteArray &text, qint64 start, qint64 end, qint64 &afterLast)
{
    QList<AttributeValue> found;
    qint64 i = start + 1;
    while (i < end && !blankByte(text.at(i)) && text.at(i) != '/' && text.at(i) != '>')
        ++i;
    afterLast = i;
    for (;;) {
        while (i < end && blankByte(text.at(i)))
            ++i;
        if (i >= end || text.at(i) == '/' || text.at(i) == '>')
            return found;
        const qint64 nameStart = i;
        while (i < end && text.at(i) != '=' && !blankByte(text.at(i)))
            ++i;
        const QByteArray name = text.mid(nameStart, i - nameStart);
        while (i < end && text.at(i) != '"' && text.at(i) != '\'')
            ++i;
        if (i >= end)
            return found;
        const char quote = text.at(i);
        const qint64 from = ++i;
        while (i < end && text.at(i) != quote)
            ++i;
        found.append({name, from, i, quote});
        afterLast = ++i;
    }
}

QByteArray attributeText(const QString &value, char quote)
{
    QString text = escaped(value);
    if (quote == '\'')
        text.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return text.toUtf8();
}

// The splices that give the entry whose start tag is text[start, end) the values of `values`:
// a value in place of the old one, in the old one's quotes; an attribute the entry lacks
// after its last one.
QList<Splice> attributeChanges(const QByteArray &text, qint64 start, qint64 end, const MediaItem &values)
{
    qint64 afterLast = 0;
    const QList<AttributeValue> present = attributeValues(text, start, end, afterLast);
    QList<Splice> changes;
    QByteArray added;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const auto old = std::find_if(present.begin(), present.end(),
                                      [&name](const AttributeValue &attribute) { return attribute.name == name; });
        if (old == present.end())
            added += " " + name + "=\"" + attributeText(it.value(), '"') + "\"";
        else
            changes.append({old->from, old->to - old->from, attributeText(it.value(), old->quote)});
    }
    std::sort(changes.begin(), changes.end(), [](const Splice &a, const Splice &b) { return a.at < b.at; });
    if (!added.isEmpty())
        changes.append({afterLast, 0, added});
    return changes;
}

// What walkLists tells of a list of the kind asked for, in byte offsets: its start, each of
// its entries and its end.
struct ListEvent
{
    LibraryScanner::Event event;
    const QXmlStreamAttributes &attributes;
    qint64 listTagEnd; // just past the list's start tag
    qint64 tagEnd;     // just past the start tag of the list or entry, or the list's end tag
    qint64 elementEnd; // just past the entry
};

// One checking pass over the document that tells `visit` what lies in the lists of
// `listKind`. Fails, without telling anything more, at the first thing no library holds.
Outcome walkLists(const QByteArray &text, int listKind, const std::function<void(const ListEvent &)> &visit)
{
    // A document that cannot be spliced is still read through, so that a damaged or foreign
    // one is reported as such.
    const bool exact = splicable(text);
    QXmlStreamReader reader(text);
    LibraryScanner scan(reader);
    ByteOffsets offsets(text);
    bool inMatchingList = false;
    qint64 listTagEnd = 0;
    for (;;) {
        const LibraryScanner::Event event = scan.next();
        if (event == LibraryScanner::Damaged)
            return damaged(scan);
        if (event == LibraryScanner::Foreign)
            return foreignFile();
        if (event == LibraryScanner::End)
            return exact ? Outcome::success() : otherEncoding();
        if (!exact)
            continue;
        if (event == LibraryScanner::ListStart) {
            inMatchingList = matchesKind(scan.attributes(), listKind);
            listTagEnd = offsets.at(scan.tagEnd());
        }
        if (!inMatchingList)
            continue;
        const qint64 tagEnd = offsets.at(scan.tagEnd());
        const qint64 elementEnd = event == LibraryScanner::Entry ? offsets.at(scan.elementEnd()) : tagEnd;
        visit({event, scan.attributes(), listTagEnd, tagEnd, elementEnd});
    }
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
    return save(freshDocumentText().toUtf8());
}

Outcome XMLParser::loadText(QByteArray &text) const
{
    QFile file(libraryFilePath());
    if (!file.exists() || (QFileInfo(file).isFile() && QFileInfo(file).size() == 0)) {
        text = freshDocumentText().toUtf8();
        return Outcome::success();
    }
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("The library file \"%1\" could not be read: %2")
                                    .arg(shownPath(), file.errorString()));
    text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Outcome::failure(QStringLiteral("The library file \"%1\" could not be read: %2")
                                    .arg(shownPath(), file.errorString()));
    // The reader does not count a byte order mark; without it its offsets start where the
    // bytes do.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return Outcome::success();
}

Outcome XMLParser::save(const QByteArray &text) const
{
    return writeFileDurably(libraryFilePath(), text, QStringLiteral("library file"));
}

Outcome XMLParser::addItem(const QString &id, const QString &filePath, const QString &thumbPath,
                           const QString &fileSize, const QString &resolution, const QString &duration,
                           int listKind)
{
    return addItems({entryFor(id, filePath, thumbPath, fileSize, resolution, duration)}, listKind);
}

MediaItem XMLParser::entryFor(const QString &id, const QString &filePath, const QString &thumbPath,
                              const QString &fileSize, const QString &resolution, const QString &duration)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("filePath"), filePath},
            {QStringLiteral("path"), thumbPath},
            {QStringLiteral("fileSize"), fileSize},
            {QStringLiteral("resolution"), resolution},
            {QStringLiteral("duration"), duration}};
}

Outcome XMLParser::checkStorable(const MediaItem &item)
{
    for (const QString &value : item) {
        if (!storable(value))
            return Outcome::failure(
                QStringLiteral("\"%1\" holds a character that the library file cannot "
                               "store; the video was not added.")
                    .arg(QDir::toNativeSeparators(item.value(QStringLiteral("filePath")))));
    }
    return Outcome::success();
}

Outcome XMLParser::addItems(const QList<MediaItem> &items, int listKind)
{
    if (items.isEmpty())
        return Outcome::success();
    const QString notSelected = QStringLiteral("false");
    // All of them in one piece, one entry a line, so that the file is written once.
    QByteArray entries;
    for (const MediaItem &item : items) {
        if (Outcome fits = checkStorable(item); !fits)
            return fits;
        const QString id = item.value(QStringLiteral("id"));
        const QString thumbPath = item.value(QStringLiteral("path"));
        const QString fileSize = item.value(QStringLiteral("fileSize"));
        const QString resolution = item.value(QStringLiteral("resolution"));
        const QString duration = item.value(QStringLiteral("duration"));
        const QString filePath = item.value(QStringLiteral("filePath"));
        const std::pair<const char *, const QString &> attributes[] = {{"id", id},
                                                                       {"path", thumbPath},
                                                                       {"selected", notSelected},
                                                                       {"fileSize", fileSize},
                                                                       {"resolution", resolution},
                                                                       {"duration", duration},
                                                                       {"filePath", filePath}};
        QString entry = QStringLiteral("<child");
        for (const auto &[name, value] : attributes)
            entry += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), escaped(value));
        entry += QStringLiteral("/>");
        if (!entries.isEmpty())
            entries += "\n" + entryIndent;
        entries += entry.toUtf8();
    }

    QByteArray text;
    if (Outcome loaded = loadText(text); !loaded)
        return loaded;

    QList<Splice> splices;
    const Outcome walked = walkLists(text, listKind, [&](const ListEvent &list) {
        if (list.event == LibraryScanner::ListEnd)
            splices.append(appendToList(text, list.listTagEnd, list.tagEnd, entries));
    });
    if (!walked)
        return walked;
    if (splices.isEmpty())
        return Outcome::failure(
            QStringLiteral("The library file \"%1\" has no %2 list; %3 not added.")
                .arg(shownPath(), listKind == AlbumList ? QStringLiteral("Album") : QStringLiteral("Library"),
                     items.size() == 1 ? QStringLiteral("the video was")
                                       : QStringLiteral("the videos were")));
    return save(applied(text, splices));
}

Outcome XMLParser::removeItem(const QString &id, int listKind)
{
    QByteArray text;
    if (Outcome loaded = loadText(text); !loaded)
        return loaded;

    QList<Splice> splices;
    QList<Splice> inList;
    const Outcome walked = walkLists(text, listKind, [&](const ListEvent &list) {
        if (list.event == LibraryScanner::ListStart) {
            inList.clear();
        } else if (list.event == LibraryScanner::Entry &&
                   list.attributes.value(QLatin1String("id")).compare(id, Qt::CaseInsensitive) == 0) {
            inList.append(entryRemoval(text, list.tagEnd, list.elementEnd));
        } else if (list.event == LibraryScanner::ListEnd && !inList.isEmpty()) {
            // A list left with nothing but blanks closes itself, as the text form writes an
            // empty list.
            if (blankApartFrom(text, list.listTagEnd, tagStart(text, list.tagEnd), inList))
                splices.append(
                    {list.listTagEnd - 1, list.tagEnd - (list.listTagEnd - 1), QByteArrayLiteral("/>")});
            else
                splices.append(inList);
        }
    });
    if (!walked)
        return walked;
    // Nothing matched: the file is not touched at all.
    return splices.isEmpty() ? Outcome::success() : save(applied(text, splices));
}

Outcome XMLParser::updateItem(const QString &id, const MediaItem &values, int listKind)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!plainName.match(it.key()).hasMatch() || !storable(it.value()))
            return Outcome::failure(QStringLiteral("The library file cannot store \"%1\" as the %2 of a video; "
                                                   "the video's entry was not changed.")
                                        .arg(it.value(), it.key()));
    }

    QByteArray text;
    if (Outcome loaded = loadText(text); !loaded)
        return loaded;

    QList<Splice> splices;
    const Outcome walked = walkLists(text, listKind, [&](const ListEvent &list) {
        if (list.event == LibraryScanner::Entry &&
            list.attributes.value(QLatin1String("id")).compare(id, Qt::CaseInsensitive) == 0)
            splices.append(attributeChanges(text, tagStart(text, list.tagEnd), list.tagEnd, values));
    });
    if (!walked)
        return walked;
    const QByteArray changed = applied(text, splices);
    // Nothing to change: the file is not touched at all.
    return changed == text ? Outcome::success() : save(changed);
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
            if (const QString name = scan.attributes().value(QLatin1String("name")).toString();
                !name.isEmpty())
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
            return Outcome::failure(
                QStringLiteral("The file \"%1\" is not an Orvantis library, so no videos can "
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
