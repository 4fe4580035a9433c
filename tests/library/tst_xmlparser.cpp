/*
 * Exercises XMLParser, which keeps a Library list and an Album list of media entries in one XML
 * file at libraryFilePath(), through ensureDocument, addItem, removeItem, updateItem and readList.
 * init gives each test a new TestHome; a test then writes the file through the parser or writeFile
 * and checks the exact bytes on disk, the file's inode, and what readList loads into libraryItems
 * or albumItems. The namespace helpers rebuild the exact text the parser writes, so expected files
 * can be assembled from entry and list pieces. Other tests feed foreign, damaged, deeply nested or
 * non-UTF-8 files and require a refusal that leaves the file as it was. One test runs a helper
 * process under a file-size limit to show that a failed write keeps the old document.
 */
#include "library/xmlparser.h"
#include "core/appfolders.h"
#include "testutils.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the file's inode, or 0 when stat fails. Tests compare inodes before and after a call: an
// unchanged inode means the file was neither rewritten nor replaced.
ino_t inodeOf(const QString &path)
{
    // Value-initialised so every field reads as zero if stat leaves it untouched.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Adds an entry whose thumbnail, size, resolution and duration are fixed. With the default file it
// yields exactly the entry text that entryText builds, which is what the byte-for-byte comparisons
// rely on.
Outcome addSample(XMLParser &parser, const QString &id, int kind, const QString &file = QStringLiteral("/v/clip.avi"))
{
    return parser.addItem(id, file, QStringLiteral("/v/thumb/clip.jpg"), QStringLiteral("11.7738 mb"),
                          QStringLiteral("640x480"), QStringLiteral("00:02:05"), kind);
}

// Brace-wrapped ids containing letters, so removeItemIgnoresLetterCase can upper-case idA and
// still expect a match.
const QString idA = QStringLiteral("{0c6e5f0e-3bd2-4d6f-9a3b-7d1c2a4e8f10}");
const QString idB = QStringLiteral("{9a0b7c1d-0000-4000-8000-abcdefabcdef}");

// What a rotation changes in an entry.
const MediaItem turned{{QStringLiteral("resolution"), QStringLiteral("480x640")},
                       {QStringLiteral("duration"), QStringLiteral("00:02:06")},
                       {QStringLiteral("fileSize"), QStringLiteral("12 mb")}};

// One of the changes a test puts the document through: "add" (addSample), "remove" or
// "update" (with `turned`).
Outcome change(XMLParser &parser, const QString &operation, const QString &id, int kind)
{
    // Any operation other than "add" or "remove" falls through to an update, so the data rows must
    // spell their operation exactly.
    if (operation == QLatin1String("add"))
        return addSample(parser, id, kind);
    if (operation == QLatin1String("remove"))
        return parser.removeItem(id, kind);
    return parser.updateItem(id, turned, kind);
}

// The text form of an entry written by addSample.
QByteArray entryText(const QByteArray &id)
{
    // Attribute order and spacing must match the parser's output byte for byte, since
    // changesKeepTheTextForm compares whole files against text built from this.
    return "<child id=\"" + id + "\" path=\"/v/thumb/clip.jpg\" selected=\"false\" fileSize=\"11.7738 mb\" "
           "resolution=\"640x480\" duration=\"00:02:05\" filePath=\"/v/clip.avi\"/>";
}

// The same entry once `turned` is applied to it.
QByteArray turnedEntryText(const QByteArray &id)
{
    // Each replaced value occurs once in entryText, so the three replacements touch only the size,
    // resolution and duration attributes.
    return entryText(id).replace("11.7738 mb", "12 mb").replace("640x480", "480x640").replace("00:02:05", "00:02:06");
}

// An empty list is written self-closing, as the parser writes it. Lists are indented two spaces
// and entries three, each on its own line; for example, ids {"A"} give an open tag, one child line
// and a closing tag.
QByteArray listText(const QByteArray &name, const QByteArrayList &ids)
{
    if (ids.isEmpty())
        return "  <root name=\"" + name + "\"/>\n";
    QByteArray text = "  <root name=\"" + name + "\">\n";
    for (const QByteArray &id : ids)
        text += "   " + entryText(id) + "\n";
    return text + "  </root>\n";
}

// A document in the text form the studio writes, with these lists.
QByteArray documentText(const QByteArray &lists)
{
    // No XML declaration precedes the doctype, matching what freshDocumentText checks the parser
    // writes.
    return "<!DOCTYPE OrvantisXML>\n<orvantis_root>\n <left_widget_list>\n" + lists
         + " </left_widget_list>\n</orvantis_root>\n";
}

QByteArray documentText(const QByteArrayList &library, const QByteArrayList &album)
{
    // Library always comes before Album, the order of the fresh document.
    return documentText(listText("Library", library) + listText("Album", album));
}

// Nested `depth` levels deep, as a page of 1.2 MB that once overflowed the stack.
QByteArray nested(int depth)
{
    // Gives depth opening tags followed by depth closing tags, so 100000 levels make a 700000-byte
    // string that a recursive reader would have to descend all the way.
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

} // namespace

class TestXmlParser : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no row sees files left by another.
    // setUpDataFolders must succeed before the parser can find its file.
    void init()
    {
        home = std::make_unique<TestHome>();
        QVERIFY(setUpDataFolders().ok);
    }
    // Destroying the TestHome after each row ends that row's home before the next init builds a
    // new one.
    void cleanup() { home.reset(); }

    void freshDocumentText();
    void addItemToEachList_data();
    void addItemToEachList();
    void entriesKeepFileOrder();
    void removeItemIgnoresLetterCase();
    void removeItemLeavesOtherListAndFileAlone();
    void capitalListNames();
    void readListEmptiesTheOtherList();
    void nonAsciiPathsSurvive();
    void missingOrEmptyFileStartsFresh_data();
    void missingOrEmptyFileStartsFresh();
    void foreignDocumentIsNeverWritten_data();
    void foreignDocumentIsNeverWritten();
    void otherEncodingIsNeverChanged_data();
    void otherEncodingIsNeverChanged();
    void changesKeepTheTextForm_data();
    void changesKeepTheTextForm();
    void awkwardValuesReadBack_data();
    void awkwardValuesReadBack();
    void unstorableCharacterIsRefused();
    void fullDiskLeavesTheDocument_data();
    void fullDiskLeavesTheDocument();
    void rewriteReplacesTheFileWhole();
    void readListKeepsEntriesBeforeDamage();
    void readListOfMissingFileKeepsLists();

private:
    std::unique_ptr<TestHome> home;
};

// Checks the exact bytes ensureDocument writes when no file exists, then that it leaves an
// existing file alone.
void TestXmlParser::freshDocumentText()
{
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    const QByteArray text = readAll(libraryFilePath());
    QCOMPARE(text, QByteArray("<!DOCTYPE OrvantisXML>\n<orvantis_root>\n <left_widget_list>\n"
                              "  <root name=\"Library\"/>\n  <root name=\"Album\"/>\n"
                              " </left_widget_list>\n</orvantis_root>\n"));
    // The fresh document carries no XML declaration at all.
    QVERIFY(!text.contains("<?xml"));

    // An existing document, whatever it holds, is left alone.
    QVERIFY(writeFile(libraryFilePath(), "not ours"));
    // Even content that is not XML counts as an existing document, so ensureDocument reports
    // success without overwriting it.
    QVERIFY(parser.ensureDocument().ok);
    QCOMPARE(readAll(libraryFilePath()), QByteArray("not ours"));
}

void TestXmlParser::addItemToEachList_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("library") << int(LibraryList);
    QTest::newRow("album") << int(AlbumList);
}

// Runs once per list. The entry must come back from its own list and must not appear when the
// other list is read.
void TestXmlParser::addItemToEachList()
{
    QFETCH(int, kind);
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    QVERIFY(addSample(parser, idA, kind).ok);

    QVERIFY(parser.readList(kind).ok);
    // A reference into the parser's member, so it sees what the following readList calls load.
    const QList<MediaItem> &items = kind == AlbumList ? parser.albumItems : parser.libraryItems;
    QCOMPARE(items.size(), 1);
    // The file also holds selected="false", but the expected item has no selected key, so readList
    // must not return it.
    const MediaItem expected{{QStringLiteral("id"), idA},
                             {QStringLiteral("filePath"), QStringLiteral("/v/clip.avi")},
                             {QStringLiteral("path"), QStringLiteral("/v/thumb/clip.jpg")},
                             {QStringLiteral("fileSize"), QStringLiteral("11.7738 mb")},
                             {QStringLiteral("resolution"), QStringLiteral("640x480")},
                             {QStringLiteral("duration"), QStringLiteral("00:02:05")}};
    QCOMPARE(items.first(), expected);

    // With the kinds 0 and 1 used in these rows, 1 - kind names the other list. Reading it must
    // leave both lists empty, which shows readList also clears the list it did not read.
    QVERIFY(parser.readList(1 - kind).ok);
    QVERIFY(parser.libraryItems.isEmpty() && parser.albumItems.isEmpty());

    QVERIFY(readAll(libraryFilePath()).contains("selected=\"false\""));
}

// Five adds with distinct file paths must read back in insertion order, so adds append rather than
// insert.
void TestXmlParser::entriesKeepFileOrder()
{
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    for (int i = 0; i < 5; ++i)
        QVERIFY(addSample(parser, QString::number(i), LibraryList, QStringLiteral("/v/%1.avi").arg(i)).ok);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(parser.libraryItems.at(i).value(QStringLiteral("filePath")), QStringLiteral("/v/%1.avi").arg(i));
}

// idB stays and idA goes even though the removal passed idA in capitals.
void TestXmlParser::removeItemIgnoresLetterCase()
{
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    QVERIFY(addSample(parser, idA, LibraryList).ok);
    QVERIFY(addSample(parser, idB, LibraryList).ok);

    QVERIFY(parser.removeItem(idA.toUpper(), LibraryList).ok);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 1);
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("id")), idB);
}

// Neither removal finds a matching entry: idA is in Album, not Library, and the second id exists
// nowhere.
void TestXmlParser::removeItemLeavesOtherListAndFileAlone()
{
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    QVERIFY(addSample(parser, idA, AlbumList).ok);
    const QByteArray before = readAll(libraryFilePath());
    const ino_t inode = inodeOf(libraryFilePath());

    QVERIFY(parser.removeItem(idA, LibraryList).ok);
    QVERIFY(parser.removeItem(QStringLiteral("{no-such-id}"), AlbumList).ok);
    QCOMPARE(readAll(libraryFilePath()), before);
    // Same inode as well as same bytes, so a removal that matches nothing writes nothing.
    QCOMPARE(inodeOf(libraryFilePath()), inode); // not even rewritten

    QVERIFY(parser.readList(AlbumList).ok);
    QCOMPARE(parser.albumItems.size(), 1);
}

// There is no ensureDocument call here: the hand-written file with capitalised names is the
// document the parser uses.
void TestXmlParser::capitalListNames()
{
    // The writer compares list names ignoring case, the reader exactly.
    QVERIFY(writeFile(libraryFilePath(), "<!DOCTYPE OrvantisXML>\n<orvantis_root>\n <left_widget_list>\n"
                                         "  <root name=\"LIBRARY\"/>\n  <root name=\"ALBUM\"/>\n"
                                         " </left_widget_list>\n</orvantis_root>\n"));
    XMLParser parser;
    // Both adds land in the capitalised lists, two child elements in all, yet the exact-match
    // reader then finds neither list.
    QVERIFY(addSample(parser, idA, LibraryList).ok);
    QVERIFY(addSample(parser, idB, AlbumList).ok);
    QCOMPARE(readAll(libraryFilePath()).count("<child "), 2);

    QVERIFY(parser.readList(LibraryList).ok);
    QVERIFY(parser.libraryItems.isEmpty());
    QVERIFY(parser.readList(AlbumList).ok);
    QVERIFY(parser.albumItems.isEmpty());
}

// Reading Library after Album empties albumItems, so only the list last read holds data.
void TestXmlParser::readListEmptiesTheOtherList()
{
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    QVERIFY(addSample(parser, idA, AlbumList).ok);
    QVERIFY(parser.readList(AlbumList).ok);
    QCOMPARE(parser.albumItems.size(), 1);

    QVERIFY(parser.readList(LibraryList).ok);
    QVERIFY(parser.albumItems.isEmpty());
}

void TestXmlParser::nonAsciiPathsSurvive()
{
    // Non-ASCII characters across several scripts in both the directory and the file name, under
    // the test's data folder.
    const QString video = home->data() + QStringLiteral("/Import/Ünïcødé Видео/日本の旅 ☃.avi");
    const QString thumb = home->data() + QStringLiteral("/Import/Ünïcødé Видео/thumb/日本の旅 ☃.jpg");
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    QVERIFY(parser.addItem(idA, video, thumb, QStringLiteral("1 mb"), QStringLiteral("320x240"),
                           QStringLiteral("00:00:03"), LibraryList).ok);

    // The path is stored as plain UTF-8 text, not as character references.
    QVERIFY(readAll(libraryFilePath()).contains(video.toUtf8()));
    // A second parser reads what the first one wrote from disk rather than from memory.
    XMLParser other;
    QVERIFY(other.readList(LibraryList).ok);
    QCOMPARE(other.libraryItems.size(), 1);
    QCOMPARE(other.libraryItems.first().value(QStringLiteral("filePath")), video);
    QCOMPARE(other.libraryItems.first().value(QStringLiteral("path")), thumb);
}

void TestXmlParser::missingOrEmptyFileStartsFresh_data()
{
    QTest::addColumn<bool>("emptyFile");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

// Runs once with no file and once with a zero-byte file.
void TestXmlParser::missingOrEmptyFileStartsFresh()
{
    QFETCH(bool, emptyFile);
    if (emptyFile)
        QVERIFY(writeFile(libraryFilePath(), QByteArray()));

    XMLParser parser;
    // A missing file makes readList fail, while an empty file succeeds with nothing listed; either
    // way the following add must create a full document.
    QVERIFY(parser.readList(LibraryList).ok == emptyFile); // an empty file simply lists nothing
    QVERIFY(addSample(parser, idA, LibraryList).ok);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 1);
    QVERIFY(readAll(libraryFilePath()).startsWith("<!DOCTYPE OrvantisXML>\n<orvantis_root>"));

    // An empty file is replaced by the fresh document at start, too.
    QVERIFY(writeFile(libraryFilePath(), QByteArray()));
    // ensureDocument treats a zero-byte file as missing and writes the fresh document, unlike the
    // non-empty file in freshDocumentText.
    QVERIFY(parser.ensureDocument().ok);
    QCOMPARE(readAll(libraryFilePath()), XMLParser::freshDocumentText().toUtf8());
}

// Crosses ten kinds of unusable files with each of the four operations, giving forty rows.
void TestXmlParser::foreignDocumentIsNeverWritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("operation");

    // Cuts the fresh document's text at its first 60 bytes, leaving it unclosed.
    const QByteArray truncated = XMLParser::freshDocumentText().toUtf8().left(60);
    const QByteArray foreign("<!DOCTYPE html>\n<html><root name=\"Library\"/></html>\n");
    const QByteArray page("<!DOCTYPE html>\n<html><head><title>Videos</title></head>\n"
                          "<body><p>My <b>videos</b></p></body></html>\n");
    const QByteArray garbage("\x89PNG\r\n\x1a\n binary junk \xff\xfe");
    // The deep nesting sits inside an otherwise proper Library list; the next line puts it under a
    // different root with no doctype.
    const QByteArray deepInList = documentText("  <root name=\"Library\">" + nested(100000) + "</root>\n");
    const QByteArray deepElsewhere = "<other>" + nested(100000) + "</other>\n";
    // Each entity expands to six copies of the one before: a is 10 characters, b 60, c 360, d
    // 2160, so the id's eight d references would make 17280 characters.
    const QByteArray entities("<!DOCTYPE OrvantisXML [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;\">]>\n"
                              "<orvantis_root><left_widget_list><root name=\"Library\">"
                              "<child id=\"&d;&d;&d;&d;&d;&d;&d;&d;\"/></root></left_widget_list></orvantis_root>\n");
    // Text where only child elements belong.
    const QByteArray text = documentText("  <root name=\"Library\">some words</root>\n");
    const QByteArray stranger = documentText("  <root name=\"Library\">\n   <video id=\"x\"/>\n  </root>\n");
    // A byte that is not valid UTF-8, in a document declaring no encoding.
    const QByteArray latin1 = documentText("  <root name=\"Library\">\n   <child id=\"caf\xe9\"/>\n  </root>\n");
    for (const QString &operation :
         {QStringLiteral("add"), QStringLiteral("remove"), QStringLiteral("update"), QStringLiteral("read")}) {
        const QByteArray op = operation.toLatin1();
        QTest::addRow("truncated, %s", op.constData()) << truncated << operation;
        QTest::addRow("other root, %s", op.constData()) << foreign << operation;
        QTest::addRow("a web page, %s", op.constData()) << page << operation;
        QTest::addRow("not XML, %s", op.constData()) << garbage << operation;
        QTest::addRow("100 000 levels in the list, %s", op.constData()) << deepInList << operation;
        QTest::addRow("100 000 levels under another root, %s", op.constData()) << deepElsewhere << operation;
        QTest::addRow("declared entities, %s", op.constData()) << entities << operation;
        QTest::addRow("text in a list, %s", op.constData()) << text << operation;
        QTest::addRow("unknown element, %s", op.constData()) << stranger << operation;
        QTest::addRow("not UTF-8, %s", op.constData()) << latin1 << operation;
    }
}

// Every row must fail fast with a message naming the file, load nothing, leave the bytes unchanged
// and leave no other file beside the document.
void TestXmlParser::foreignDocumentIsNeverWritten()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, operation);
    QVERIFY(writeFile(libraryFilePath(), content));

    XMLParser parser;
    // ensureDocument succeeds because the file exists, whatever it holds; the refusal must come
    // from the operation itself.
    QVERIFY(parser.ensureDocument().ok);
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = operation == QLatin1String("read") ? parser.readList(LibraryList)
                                                               : change(parser, operation, idA, LibraryList);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.contains(libraryFilePath()), qPrintable(outcome.message));
    // One second bounds the time spent on the deep nesting and entity rows.
    QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    QVERIFY(parser.libraryItems.isEmpty());
    QCOMPARE(readAll(libraryFilePath()), content);
    // Hidden files are listed too, so a leftover temporary file of either kind would fail the
    // comparison.
    QCOMPARE(QDir(home->data()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Orvantis.xml")});
}

// Same lists in ISO-8859-1 and in UTF-16, each crossed with the three changing operations.
void TestXmlParser::otherEncodingIsNeverChanged_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("operation");

    // Documents the reader reads well, in encodings whose characters are not the bytes of
    // UTF-8: a change spliced at UTF-8's offsets would cut them in the wrong places.
    const QByteArray lists =
        "  <root name=\"Library\">\n   <child id=\"caf\xe9\" filePath=\"/v/caf\xe9.avi\"/>\n"
        "   <child id=\"7\" filePath=\"/v/na\xefve.avi\"/>\n  </root>\n  <root name=\"Album\"/>\n";
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + documentText(lists);
    // fromLatin1 maps each byte to one character, so the Latin-1 bytes become the same characters
    // in the UTF-16 text.
    const QString text =
        QString::fromLatin1("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + documentText(lists));
    // Wraps the string's own 16-bit units without copying, in the host's byte order.
    QByteArray utf16 = QByteArray::fromRawData(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // Prepends the byte-order mark matching the host order. Prepending detaches utf16 from text's
    // buffer, so the stored rows own their bytes.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        utf16.prepend("\xff\xfe");
    else
        utf16.prepend("\xfe\xff");
    for (const char *operation : {"add", "remove", "update"}) {
        QTest::addRow("ISO-8859-1, %s", operation) << latin1 << QString::fromLatin1(operation);
        QTest::addRow("UTF-16, %s", operation) << utf16 << QString::fromLatin1(operation);
    }
}

// The document is refused for changes, byte for byte as it was, and still reads.
void TestXmlParser::otherEncodingIsNeverChanged()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, operation);
    QVERIFY(writeFile(libraryFilePath(), content));

    XMLParser parser;
    // Remove and update target the existing entry "7"; add uses an id not in the file.
    const QString id = operation == QLatin1String("add") ? QStringLiteral("new") : QStringLiteral("7");
    const Outcome outcome = change(parser, operation, id, LibraryList);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.contains(QStringLiteral("not written in UTF-8")), qPrintable(outcome.message));
    QVERIFY2(outcome.message.contains(libraryFilePath()), qPrintable(outcome.message));
    QCOMPARE(readAll(libraryFilePath()), content);

    // The refusal applies only to changes: the same document still reads, decoding the declared
    // encoding correctly.
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 2);
    QCOMPARE(parser.libraryItems.at(0).value(QStringLiteral("id")), QStringLiteral("caf\u00e9"));
    QCOMPARE(parser.libraryItems.at(1).value(QStringLiteral("filePath")),
             QStringLiteral("/v/na\u00efve.avi"));
}

// Each row gives the file before, one change and the exact file expected after, checking that
// changes splice the text rather than re-serialise it.
void TestXmlParser::changesKeepTheTextForm_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("after");

    const QByteArray fresh = XMLParser::freshDocumentText().toUtf8();
    // Confirms the helpers reproduce the parser's fresh document, so the rows built from them are
    // trustworthy.
    QCOMPARE(fresh, documentText({}, {}));
    // In these rows kind 0 writes into the Library list and 1 into Album.
    QTest::newRow("first entry opens the list") << fresh << "add" << 0 << QByteArray("A") << documentText({"A"}, {});
    QTest::newRow("appended after the others")
        << documentText({"A"}, {"C"}) << "add" << 0 << QByteArray("B") << documentText({"A", "B"}, {"C"});
    QTest::newRow("album") << fresh << "add" << 1 << QByteArray("A") << documentText({}, {"A"});
    QTest::newRow("middle entry removed")
        << documentText({"A", "B", "C"}, {}) << "remove" << 0 << QByteArray("B") << documentText({"A", "C"}, {});
    // The lower-case id "a" still removes "A", and the emptied list collapses back to the
    // self-closing form.
    QTest::newRow("last entry closes the list")
        << documentText({"A"}, {"B"}) << "remove" << 0 << QByteArray("a") << documentText({}, {"B"});
    QTest::newRow("every entry of the id")
        << documentText({"A", "B", "A"}, {"A"}) << "remove" << 0 << QByteArray("A") << documentText({"B"}, {"A"});
    // Two lists whose names differ only in case both count as Library, so the add appends to each
    // of them.
    QTest::newRow("both lists of one name")
        << documentText(listText("library", {}) + listText("Library", {"B"})) << "add" << 0 << QByteArray("A")
        << documentText(listText("library", {"A"}) + listText("Library", {"B", "A"}));
    // The before text has no Album list, so the expected text drops it. An open but empty list
    // still gains the entry in the usual layout.
    QTest::newRow("empty list written open")
        << documentText("  <root name=\"Library\"></root>\n") << "add" << 0 << QByteArray("A")
        << documentText({"A"}, {}).replace(listText("Album", {}), "");
    QTest::newRow("entries on one line")
        << documentText("  <root name=\"Library\">" + entryText("A") + entryText("B") + "</root>\n") << "remove" << 0
        << QByteArray("A") << documentText("  <root name=\"Library\">" + entryText("B") + "</root>\n");
    // Three leading bytes and CRLF line ends. The expected text keeps CRLF, but the leading three
    // bytes are not in it.
    QTest::newRow("written on another system")
        << "\xEF\xBB\xBF" + documentText({"A", "B"}, {}).replace("\n", "\r\n") << "remove" << 0 << QByteArray("A")
        << documentText({"B"}, {}).replace("\n", "\r\n");
    QTest::newRow("a comment stays")
        << documentText("  <root name=\"Library\">\n   <!-- mine -->\n   " + entryText("A") + "\n  </root>\n")
        << "remove" << 0 << QByteArray("A") << documentText("  <root name=\"Library\">\n   <!-- mine -->\n  </root>\n");
    // The lower-case id updates "A" in Library only; the Album copy of "A" is untouched.
    QTest::newRow("values of one entry, in place")
        << documentText({"A", "B"}, {"A"}) << "update" << 0 << QByteArray("a")
        << documentText(listText("Library", {"A", "B"}).replace(entryText("A"), turnedEntryText("A"))
                        + listText("Album", {"A"}));
    QTest::newRow("every entry of the id, album only")
        << documentText({"A"}, {"A", "B", "A"}) << "update" << 1 << QByteArray("A")
        << documentText(listText("Library", {"A"})
                        + listText("Album", {"A", "B", "A"}).replace(entryText("A"), turnedEntryText("A")));
    // Existing attributes are changed in place with their own quotes and spacing. Missing ones are
    // added in double quotes before the closing bracket, in the order duration, fileSize,
    // resolution.
    QTest::newRow("single quotes, odd blanks and missing values")
        << documentText("  <root name=\"Library\">\n   <child  id = 'A'\tresolution='640x480' ></child>\n  </root>\n")
        << "update" << 0 << QByteArray("A")
        << documentText("  <root name=\"Library\">\n   <child  id = 'A'\tresolution='480x640' duration=\"00:02:06\" "
                        "fileSize=\"12 mb\" ></child>\n  </root>\n");
    QTest::newRow("an entry with no attributes but its id")
        << documentText("  <root name=\"Library\"><child id=\"A\"/></root>\n") << "update" << 0 << QByteArray("A")
        << documentText("  <root name=\"Library\"><child id=\"A\" duration=\"00:02:06\" fileSize=\"12 mb\" "
                        "resolution=\"480x640\"/></root>\n");
    // Updating B in Library finds nothing, because B is only in Album, so the file must stay
    // identical.
    QTest::newRow("no entry of the id") << documentText({"A"}, {"B"}) << "update" << 0 << QByteArray("B")
                                        << documentText({"A"}, {"B"});
}

void TestXmlParser::changesKeepTheTextForm()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, operation);
    QFETCH(int, kind);
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, after);
    // No ensureDocument: the row's before text is the document.
    QVERIFY(writeFile(libraryFilePath(), before));

    const ino_t file = inodeOf(libraryFilePath());

    XMLParser parser;
    const Outcome outcome = change(parser, operation, QString::fromLatin1(id), kind);
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QCOMPARE(readAll(libraryFilePath()), after);
    // A change that changes nothing does not write.
    if (after == before)
        QCOMPARE(inodeOf(libraryFilePath()), file);
}

// Values containing markup characters, line breaks, edge blanks, literal reference text and
// characters outside the Basic Multilingual Plane must survive a write and read back unchanged.
void TestXmlParser::awkwardValuesReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("markup") << QStringLiteral("<a href=\"x\">Tom & 'Jerry'</a> ]]>");
    QTest::newRow("line breaks and tabs") << QStringLiteral("one\ntwo\r\nthree\tfour");
    QTest::newRow("blanks at both ends") << QStringLiteral("  spaced  ");
    QTest::newRow("references as text") << QStringLiteral("&amp; &#xa; &lt;");
    QTest::newRow("scripts and emoji") << QStringLiteral("日本の旅 ☃ 😀 Видео");
}

void TestXmlParser::awkwardValuesReadBack()
{
    QFETCH(QString, name);
    const QString video = QStringLiteral("/v/") + name + QStringLiteral(".avi");
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    QVERIFY(addSample(parser, idA, LibraryList, video).ok);
    QVERIFY(addSample(parser, idB, LibraryList).ok);

    // Only the first entry carries the awkward path, so the second shows the damage did not
    // spread.
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 2);
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("filePath")), video);
    QDomDocument document;
    // After each write, QDomDocument must still parse the whole file as well-formed XML.
    QVERIFY(document.setContent(readAll(libraryFilePath())));

    const QString thumb = QStringLiteral("/v/thumb/") + name + QStringLiteral(".avi.jpg");
    // Updates only the thumbnail path; filePath must keep its awkward value too.
    QVERIFY(parser.updateItem(idA, {{QStringLiteral("path"), thumb}}, LibraryList).ok);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("path")), thumb);
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("filePath")), video);
    QVERIFY(document.setContent(readAll(libraryFilePath())));

    QVERIFY(parser.removeItem(idA, LibraryList).ok);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 1);
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("id")), idB);

    // A value written in single quotes by some other program keeps them.
    QVERIFY(writeFile(libraryFilePath(), documentText("  <root name=\"Library\"><child id='A' path='x'/></root>\n")));
    QVERIFY(parser.updateItem(QStringLiteral("A"), {{QStringLiteral("path"), thumb}}, LibraryList).ok);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.first().value(QStringLiteral("path")), thumb);
    QVERIFY(readAll(libraryFilePath()).contains("<child id='A' path='"));
}

// A refused add or update must leave the file byte for byte as it was, and the parser must remain
// usable afterwards.
void TestXmlParser::unstorableCharacterIsRefused()
{
    // XML cannot hold a control character, not even written as a reference: stored, it would
    // leave a document nothing can read.
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    QVERIFY(addSample(parser, idA, LibraryList).ok);
    const QByteArray before = readAll(libraryFilePath());

    // The path contains a bell control character; the error message must quote the offending
    // value.
    const QString bell = QStringLiteral("/v/ring\x07.avi");
    const Outcome outcome = addSample(parser, idB, LibraryList, bell);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.contains(bell), qPrintable(outcome.message));
    QCOMPARE(readAll(libraryFilePath()), before);
    QVERIFY(!parser.updateItem(idA, {{QStringLiteral("path"), bell}}, LibraryList).ok);
    QCOMPARE(readAll(libraryFilePath()), before);
    QVERIFY(addSample(parser, idB, LibraryList).ok);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 2);
}

// Crosses three operations with five size limits, from none to exactly the new file's size.
void TestXmlParser::fullDiskLeavesTheDocument_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("room");
    for (const char *operation : {"add", "remove", "update"}) {
        for (const char *room : {"nothing", "a few bytes", "one page", "one byte short", "just enough"})
            QTest::addRow("%s, %s", operation, room) << QString::fromLatin1(operation) << QString::fromLatin1(room);
    }
}

// The studio's own writes, in a process whose files may not grow past a limit: a full disk.
void TestXmlParser::fullDiskLeavesTheDocument()
{
    QFETCH(QString, operation);
    QFETCH(QString, room);

    // Thirty entries with long paths make the file larger than one 4096-byte page, so even the
    // "one page" limit is too small for it.
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    for (int i = 0; i < 30; ++i)
        QVERIFY(addSample(parser, QString::number(i), LibraryList,
                          QStringLiteral("/home/someone/Videos/Holidays by the sea/clip %1.avi").arg(i)).ok);
    const QByteArray before = readAll(libraryFilePath());
    QVERIFY(before.size() > 4096);

    // What the change writes when there is room.
    const QString id = operation == QLatin1String("add") ? QStringLiteral("new") : QStringLiteral("7");
    // Runs the change in this process first, only to learn the bytes it would write, then restores
    // the earlier file.
    QVERIFY(operation == QLatin1String("add") ? parser.addItem(id, QStringLiteral("/v/added.avi"),
                                                               QStringLiteral("/v/thumb/added.avi.jpg"),
                                                               QStringLiteral("1 mb"), QStringLiteral("320x240"),
                                                               QStringLiteral("00:00:03"), LibraryList).ok
                                              : change(parser, operation, id, LibraryList).ok);
    const QByteArray after = readAll(libraryFilePath());
    QVERIFY(writeFile(libraryFilePath(), before));

    // Limits: 0 and 7 bytes, one page, one byte under the new size, and exactly the new size. Only
    // the last gives fits, since after is always larger than 4096 bytes.
    const qint64 limit = room == QLatin1String("nothing")          ? 0
                         : room == QLatin1String("a few bytes")    ? 7
                         : room == QLatin1String("one page")       ? 4096
                         : room == QLatin1String("one byte short") ? after.size() - 1
                                                                   : after.size();
    const bool fits = limit >= after.size();
    QProcess studio;
    studio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper receives the list, operation, id and size limit, performs the one change under
    // that limit and reports the result on standard output and in its exit code.
    studio.start(QStringLiteral(ORVANTIS_TEST_HELPER),
                 {QStringLiteral("library"), operation, id, QString::number(limit)});
    // The helper has 30 seconds to finish, and it must exit normally rather than crash on the
    // oversized write.
    QVERIFY(studio.waitForFinished(30000));
    QCOMPARE(studio.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromLocal8Bit(studio.readAllStandardOutput()).trimmed();
    QCOMPARE(studio.exitCode(), fits ? 0 : 1);
    if (fits) {
        QCOMPARE(readAll(libraryFilePath()), after);
    } else {
        // The exact message the helper prints when the write is too large, ending with the
        // assurance that the old content is kept.
        QCOMPARE(said, QStringLiteral("The library file \"%1\" could not be written: File too large. "
                                      "It still holds what it held before.")
                           .arg(libraryFilePath()));
        QCOMPARE(readAll(libraryFilePath()), before);
    }
    QCOMPARE(QDir(home->data()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Orvantis.xml")});
    // The parser re-reads whatever the helper left on disk.
    QVERIFY(parser.readList(LibraryList).ok);
    // Add gives 31 entries, removing "7" gives 29 and update keeps 30; a failed write keeps the
    // original 30.
    const int entries = operation == QLatin1String("add") ? 31 : operation == QLatin1String("remove") ? 29 : 30;
    QCOMPARE(parser.libraryItems.size(), fits ? entries : 30);
    // Index 7 is the entry with id "7", the eighth added, so its resolution shows whether the
    // update landed.
    if (operation == QLatin1String("update"))
        QCOMPARE(parser.libraryItems.at(7).value(QStringLiteral("resolution")),
                 fits ? QStringLiteral("480x640") : QStringLiteral("640x480"));
}

void TestXmlParser::rewriteReplacesTheFileWhole()
{
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    QVERIFY(addSample(parser, idA, LibraryList).ok);
    const QByteArray before = readAll(libraryFilePath());

    // A second name for the same file shows whether the rewrite went into the old file:
    // an in-place truncate and write would change it, a replace leaves it whole.
    const QString witness = home->path() + QStringLiteral("/witness.xml");
    // A hard link: 0 means both names now point at the same inode.
    QCOMPARE(::link(QFile::encodeName(libraryFilePath()).constData(), QFile::encodeName(witness).constData()), 0);

    QVERIFY(addSample(parser, idB, LibraryList).ok);
    // The witness still holds the old bytes, so the add wrote a new file and put it in place of
    // the old name.
    QCOMPARE(readAll(witness), before);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 2);

    QVERIFY(parser.removeItem(idA, LibraryList).ok);
    QCOMPARE(readAll(witness), before);
    QVERIFY(parser.readList(LibraryList).ok);
    QCOMPARE(parser.libraryItems.size(), 1);

    // No temporary files are left beside the document.
    QCOMPARE(QDir(home->data()).entryList(QDir::Files), QStringList{QStringLiteral("Orvantis.xml")});
}

// A file damaged in its third entry must still yield the two complete entries before it, alongside
// a failure.
void TestXmlParser::readListKeepsEntriesBeforeDamage()
{
    XMLParser parser;
    QVERIFY(parser.ensureDocument().ok);
    for (const QString &id : {idA, idB, QStringLiteral("third")})
        QVERIFY(addSample(parser, id, LibraryList).ok);
    QByteArray text = readAll(libraryFilePath());
    // The 7 characters of "<child " plus 5 more keep the last entry only up to the first character
    // of its id value, leaving the document unclosed mid-attribute.
    text.truncate(text.lastIndexOf("<child ") + 12);
    QVERIFY(writeFile(libraryFilePath(), text));

    const Outcome outcome = parser.readList(LibraryList);
    QVERIFY(!outcome.ok);
    QVERIFY(outcome.message.contains(libraryFilePath()));
    QCOMPARE(parser.libraryItems.size(), 2);
    QCOMPARE(parser.libraryItems.at(1).value(QStringLiteral("id")), idB);
}

// Unlike a successful read, a read that finds no file leaves the lists as they were.
void TestXmlParser::readListOfMissingFileKeepsLists()
{
    XMLParser parser;
    // The Album list is filled by hand, with no file on disk because ensureDocument is never
    // called.
    parser.albumItems.append(MediaItem{{QStringLiteral("id"), idA}});
    QVERIFY(!parser.readList(LibraryList).ok);
    QCOMPARE(parser.albumItems.size(), 1);
}

// Builds a main function that runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(TestXmlParser)
#include "tst_xmlparser.moc"
