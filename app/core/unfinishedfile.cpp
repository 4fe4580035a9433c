#include "unfinishedfile.h"

#include "appfolders.h"
#include "durablefile.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString randomWord()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Reads the temporary path a record names, if its studio is gone. A studio holds a lock on
// each of its records for as long as the run lasts; the system drops it when the studio dies.
bool readAbandonedRecord(const QString &record, QByteArray &temporary)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        return false;
    temporary = file.readAll();
    return true;
}

} // namespace

QString UnfinishedFile::temporaryPrefix()
{
    return QStringLiteral(".orvantis-part-");
}

UnfinishedFile::~UnfinishedFile()
{
    discard();
}

Outcome UnfinishedFile::begin(const QString &finalPath)
{
    discard();
    const QFileInfo final(finalPath);
    const QString suffix = final.suffix();
    const QString records = unfinishedFolderPath();
    if (!QDir().mkpath(records))
        return Outcome::failure(
            QStringLiteral("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(records)));

    QString name;
    do {
        name =
            temporaryPrefix() + randomWord() + (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
    } while (QFileInfo::exists(final.absolutePath() + QStringLiteral("/") + name));
    const QString wantedTemporary = final.absolutePath() + QStringLiteral("/") + name;

    QString record;
    int handle = -1;
    do {
        record = records + QStringLiteral("/run-") + randomWord();
        handle = ::open(QFile::encodeName(record).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (handle < 0 && errno == EEXIST);
    int error = handle < 0 ? errno : 0;
    if (!error) {
        // Locked before it names anything, so a sweep never takes a record being made for dead.
        ::flock(handle, LOCK_EX);
        error = writeWhole(handle, QFile::encodeName(wantedTemporary));
        if (!error && ::fsync(handle) != 0)
            error = errno;
    }
    if (error) {
        if (handle >= 0) {
            ::unlink(QFile::encodeName(record).constData());
            ::close(handle);
        }
        return Outcome::failure(
            QStringLiteral("The file \"%1\" could not be written: %2.")
                .arg(QDir::toNativeSeparators(record), QString::fromLocal8Bit(std::strerror(error))));
    }

    temporary = wantedTemporary;
    target = final.absoluteFilePath();
    recordPath = record;
    recordHandle = handle;
    return Outcome::success();
}

Outcome UnfinishedFile::commit()
{
    if (!isActive())
        return Outcome::failure(QStringLiteral("Nothing was written."));
    const Outcome placed = renameDurably(temporary, target, QStringLiteral("file"));
    if (!placed)
        QFile::remove(temporary);
    dropRecord();
    return placed;
}

void UnfinishedFile::discard()
{
    if (!isActive())
        return;
    QFile::remove(temporary);
    dropRecord();
}

void UnfinishedFile::dropRecord()
{
    ::unlink(QFile::encodeName(recordPath).constData());
    ::close(recordHandle);
    recordHandle = -1;
    temporary.clear();
    target.clear();
    recordPath.clear();
}

void removeUnfinishedFiles()
{
    const QString records = unfinishedFolderPath();
    for (const QString &name : QDir(records).entryList(QDir::Files | QDir::Hidden)) {
        const QString record = records + QStringLiteral("/") + name;
        QByteArray temporary;
        if (!readAbandonedRecord(record, temporary))
            continue;
        // Only a name this class made is ever deleted, whatever a damaged record says.
        const QFileInfo leftover(QFile::decodeName(temporary));
        const bool ours =
            leftover.fileName().startsWith(UnfinishedFile::temporaryPrefix()) && !leftover.isDir();
        if (!ours || !leftover.exists() || QFile::remove(leftover.absoluteFilePath()))
            QFile::remove(record);
    }
    removeAbandonedTemporaries(dataFolderPath());
}
