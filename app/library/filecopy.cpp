#include "filecopy.h"

#include "core/durablefile.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Large blocks: videos are big, and a copy blocks the import dialog while it runs.
constexpr qsizetype blockSize = 1 << 20;

} // namespace

int copyToNewFile(const QString &from, const QString &to, bool *readFailed)
{
    *readFailed = false;
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *readFailed = true;
        return errno;
    }
    const QByteArray target = QFile::encodeName(to);
    // 0666 lets the umask decide, as for any new file: the copy belongs to the library, not
    // to the modes a camera's card gives every file (often executable, or read-only).
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }

    QByteArray block(blockSize, Qt::Uninitialized);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, block.data(), size_t(block.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            *readFailed = true;
            break;
        }
        if (got == 0)
            break;
        error = writeWhole(out, QByteArray::fromRawData(block.constData(), got));
        if (error)
            break;
    }
    // A disk that accepted the bytes into its cache may still refuse them here.
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        ::unlink(target.constData());
    return error;
}
