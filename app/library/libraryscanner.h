#pragma once

#include <QString>
#include <QXmlStreamAttributes>

class QXmlStreamReader;

// Reads a library document token by token and stops at the first thing no library holds:
// another document element, an element out of its place or nested deeper than the entries of
// a list, text between the elements, or a DTD that declares anything. Nothing is built into a
// tree, so neither a deep document nor a long one costs more than one pass over its text.
class LibraryScanner
{
public:
    enum Event {
        ListStart, // a `root` element began
        ListEnd,   // it ended
        Entry,     // a `child` element, whole
        End,       // the document ended well
        Damaged,   // broken XML, or XML of another shape; see problem()
        Foreign    // well-formed, but some other kind of document
    };

    explicit LibraryScanner(QXmlStreamReader &reader);

    // Reads on to the next list or entry. After Damaged or Foreign it reports the same again.
    Event next();

    // The attributes of the list (ListStart) or entry (Entry) just reported.
    const QXmlStreamAttributes &attributes() const { return currentAttributes; }
    // Character offsets into the text, for the event just reported: just past the start tag
    // (ListStart, Entry) or past the end tag (ListEnd; the same as its start for `<root/>`),
    // and for an entry just past its end.
    qint64 tagEnd() const { return currentTagEnd; }
    qint64 elementEnd() const { return currentElementEnd; }

    // What is wrong, for Damaged, with the line and column where reading stopped.
    QString problem() const;
    qint64 lineNumber() const;
    qint64 columnNumber() const;

private:
    Event fail(const QString &why);

    QXmlStreamReader &reader;
    int depth = 0;
    bool foreign = false;
    QXmlStreamAttributes currentAttributes;
    qint64 currentTagEnd = 0;
    qint64 currentElementEnd = 0;
};
