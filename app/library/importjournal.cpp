#include "importjournal.h"

#include "core/appfolders.h"
#include "core/durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char *const keys[] = {"id", "filePath", "path", "fileSize", "resolution", "duration"};

Outcome failed(int error)
{
    return Outcome::failure(QStringLiteral("The import notes \"%1\" could not be written: %2.")
                                .arg(QDir::toNativeSeparators(ImportJournal::path()),
                                     QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

namespace ImportJournal {

QString path()
{
    return libraryFilePath() + QStringLiteral(".pending");
}

Outcome note(const MediaItem &item)
{
    QJsonObject object;
    for (const char *key : keys)
        object.insert(QLatin1String(key), item.value(QLatin1String(key)));
    // Compact JSON has no line break of its own, so one note is one line.
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';

    const QByteArray name = QFile::encodeName(path());
    const bool created = !QFileInfo::exists(path());
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(errno);
    int error = writeWhole(fd, line);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    if (error)
        return failed(error);
    if (created) {
        // The new name must last as well as the note in it.
        const QByteArray folder = QFile::encodeName(QFileInfo(path()).absolutePath());
        const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
    }
    return Outcome::success();
}

QList<MediaItem> read()
{
    QList<MediaItem> items;
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return items;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // A note without its line end was being written when the run was cut short.
        if (!line.endsWith('\n'))
            break;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        MediaItem item;
        for (const char *key : keys) {
            const QString value = object.value(QLatin1String(key)).toString();
            if (!value.isEmpty())
                item.insert(QLatin1String(key), value);
        }
        if (!item.value(QStringLiteral("id")).isEmpty() && !item.value(QStringLiteral("filePath")).isEmpty())
            items.append(item);
    }
    return items;
}

void clear()
{
    QFile::remove(path());
}

Outcome recover()
{
    if (!QFileInfo::exists(path()))
        return Outcome::success();
    const QList<MediaItem> noted = read();
    XMLParser parser;
    if (!noted.isEmpty()) {
        if (Outcome listed = parser.readList(LibraryList); !listed)
            return listed;
    }
    QSet<QString> known;
    for (const MediaItem &item : std::as_const(parser.libraryItems))
        known.insert(item.value(QStringLiteral("id")).toLower());
    QList<MediaItem> missing;
    for (const MediaItem &item : noted) {
        const QString id = item.value(QStringLiteral("id")).toLower();
        if (known.contains(id) || !QFileInfo(item.value(QStringLiteral("filePath"))).isFile())
            continue;
        known.insert(id);
        missing.append(item);
    }
    if (Outcome added = parser.addItems(missing, LibraryList); !added)
        return Outcome::failure(
            QStringLiteral("%1 video(s) of an import that was cut short could not be added to the library; "
                           "they stay in the import folder and are tried again at the next start. %2")
                .arg(missing.size())
                .arg(added.message));
    clear();
    return Outcome::success();
}

} // namespace ImportJournal
