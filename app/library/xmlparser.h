#pragma once

#include "core/outcome.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// One video entry of the library document: attribute name to text, holding those of
// "id", "resolution", "duration", "fileSize", "path" and "filePath" that carry a value.
using MediaItem = QMap<QString, QString>;

// Which list of the library document an operation addresses.
enum ListKind { LibraryList = 0, AlbumList = 1 };

// Owns every access to the library document, the one record of the user's library and album.
// Each change rewrites the whole file durably (see writeFileDurably), so a full disk or an
// interrupted write leaves the previous document whole and is reported. A document that
// exists but cannot be a library (broken, nested too deep, of another shape or kind) is
// never written: every operation reports it and leaves the file exactly as it was. Changes
// are spliced into the document's text rather than rebuilt from a tree, which keeps an
// append to a long library fast and the rest of the text as it was.
class XMLParser : public QObject
{
    Q_OBJECT

public:
    explicit XMLParser(QObject *parent = nullptr);

    // Creates the document with its two empty lists when no file (or an empty one) exists.
    Outcome ensureDocument();
    // Appends an entry to the list of `listKind`.
    Outcome addItem(const QString &id, const QString &filePath, const QString &thumbPath,
                    const QString &fileSize, const QString &resolution, const QString &duration,
                    int listKind);
    // Appends the entries `items` (keys "id", "filePath", "path", "fileSize", "resolution",
    // "duration") to the list of `listKind` in one write: all of them or, on failure, none.
    Outcome addItems(const QList<MediaItem> &items, int listKind);
    // The entry addItem would append.
    static MediaItem entryFor(const QString &id, const QString &filePath, const QString &thumbPath,
                              const QString &fileSize, const QString &resolution, const QString &duration);
    // Fails, naming the video, when a text of `item` holds a character the file cannot store.
    static Outcome checkStorable(const MediaItem &item);
    // Removes the entries of the list of `listKind` whose id equals `id`, ignoring case.
    Outcome removeItem(const QString &id, int listKind);
    // Gives the entries of the list of `listKind` whose id equals `id`, ignoring case, the
    // attribute values of `values` (by name: "path", "fileSize", "resolution", ...); an
    // attribute an entry lacks is added to it. Everything else in the text stays as it was.
    // When no entry has that id the file is not touched.
    Outcome updateItem(const QString &id, const MediaItem &values, int listKind);
    // Empties both lists, then fills the one of `listKind` from the document. Entries before
    // a damaged part are kept and the damage is reported.
    Outcome readList(int listKind);

    QList<MediaItem> libraryItems;
    QList<MediaItem> albumItems;

    // The text of a document with the two empty lists.
    static QString freshDocumentText();

private:
    // The document's text for a change: the fresh document for a missing or empty file.
    Outcome loadText(QByteArray &text) const;
    Outcome save(const QByteArray &text) const;
};
