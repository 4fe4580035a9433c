#include "durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary files are "." + the file's name + ".orvantis-" + six letters or digits: hidden,
// beside the file they replace, and recognisable after a crash.
const QByteArray temporaryMark = QByteArrayLiteral(".orvantis-");
constexpr int randomLength = 6;
constexpr int nameLimit = 255; // bytes in one name on the common Linux file systems

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Outcome writeFailure(const QString &what, const QString &path, int error, bool oldKept)
{
    QString message = QStringLiteral("The %1 \"%2\" could not be written: %3.")
                          .arg(what, QDir::toNativeSeparators(path), systemReason(error));
    if (oldKept)
        message += QStringLiteral(" It still holds what it held before.");
    return Outcome::failure(message);
}

int closeChecked(int fd)
{
    // close() may report a write the disk refused late (network file systems do).
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace

Outcome prepareWritableFolder(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // `what` holds %1 for the folder and %2 for the system's reason.
    const auto failed = [](const QString &what, const QString &path, int error) {
        return Outcome::failure(what.arg(QDir::toNativeSeparators(path), systemReason(error)));
    };
    // Made one level at a time, so that the level that cannot be made is the one named.
    QStringList missing;
    QString existing = absolute;
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    if (!QFileInfo(existing).isDir())
        return Outcome::failure(QStringLiteral("\"%1\" is a file, so no folder can be made there.")
                                    .arg(QDir::toNativeSeparators(existing)));
    QString made = existing;
    for (const QString &name : std::as_const(missing)) {
        made += (made.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
        if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0 && errno != EEXIST)
            return failed(QStringLiteral("The folder \"%1\" could not be made: %2."), made, errno);
    }

    // A small file, synced, shows what a full disk or a read-only one would only say later.
    const QByteArray probe =
        QFile::encodeName(absolute + QStringLiteral("/") + QString::fromLatin1(temporaryMark) +
                          QStringLiteral("check-%1").arg(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const QString refused = QStringLiteral("Nothing can be written into the folder \"%1\": %2.");
    if (fd < 0)
        return failed(refused, absolute, errno);
    int error = writeWhole(fd, QByteArray(64 * 1024, '\0'));
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (const int closed = closeChecked(fd); error == 0)
        error = closed;
    ::unlink(probe.constData());
    if (error != 0)
        return failed(refused, absolute, error);
    return Outcome::success();
}

int writeWhole(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A short write is no failure yet: the next one reports why the rest did not fit.
        data += written;
        left -= written;
    }
    return 0;
}

namespace {

// Syncing the folder makes a rename last through a power cut. Some file systems cannot sync
// a folder; by then the new file is in place, so there is nothing to undo either way.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray randomLetters()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray result(randomLength, Qt::Uninitialized);
    for (char &c : result)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return result;
}

// Creates the temporary file beside `target` and locks it, so that a sweep by another
// process can tell that it is being written. Returns the descriptor, or -1 with errno set.
int createTemporary(const QByteArray &target, QByteArray &temporary)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    QByteArray stem = "." + target.mid(slash + 1);
    const qsizetype room = nameLimit - temporaryMark.size() - randomLength;
    if (stem.size() > room)
        stem.truncate(room);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + stem + temporaryMark + randomLetters();
        // 0666 lets the umask decide, as for any new file.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

QString resolvedTarget(const QString &path)
{
    // A link stays a link: the file it points to gets the new contents.
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

} // namespace

Outcome writeFileDurably(const QString &path, const QByteArray &contents, const QString &what)
{
    const QString targetPath = resolvedTarget(path);
    const QByteArray target = QFile::encodeName(targetPath);
    struct stat old
    {
    };
    const bool hadOld = ::stat(target.constData(), &old) == 0;

    QByteArray temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0)
        return writeFailure(what, path, errno, hadOld);

    int error = 0;
    if (hadOld && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = writeWhole(fd, contents);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    const int closeError = closeChecked(fd);
    if (!error)
        error = closeError;
    if (!error && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return writeFailure(what, path, error, hadOld);
    }
    syncFolder(target.left(target.lastIndexOf('/') + 1));
    return Outcome::success();
}

Outcome renameDurably(const QString &written, const QString &path, const QString &what)
{
    const QByteArray from = QFile::encodeName(written);
    const QByteArray to = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int error = 0;
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        error = errno;
    else if (::fsync(fd) != 0)
        error = errno;
    if (fd >= 0) {
        const int closeError = closeChecked(fd);
        if (!error)
            error = closeError;
    }
    if (!error && ::rename(from.constData(), to.constData()) != 0)
        error = errno;
    if (error)
        return writeFailure(what, path, error, false);
    syncFolder(to.left(to.lastIndexOf('/') + 1));
    return Outcome::success();
}

void removeAbandonedTemporaries(const QString &folder)
{
    static const QRegularExpression temporaryName(
        QStringLiteral("^\\..*\\.orvantis-[A-Za-z0-9]{%1}$").arg(randomLength),
        QRegularExpression::DotMatchesEverythingOption);
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!temporaryName.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/") + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // The writer holds the lock until it has renamed the file; a lock to be had means
        // the writer is gone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}
