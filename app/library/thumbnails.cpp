#include "thumbnails.h"

#include "videoprobe.h"

#include "core/durablefile.h"

#include <QBuffer>
#include <QImageReader>

namespace {

constexpr int storedQuality = 90;

} // namespace

QImage readThumbnail(const QString &path, const QSize &size)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setScaledSize(size);
    return reader.read();
}

QSize storedThumbnailSize(const QSize &size)
{
    if (size.width() <= thumbnailLongSide && size.height() <= thumbnailLongSide)
        return size;
    // Rounded, not cut off: 161 x 40 becomes 160 x 40.
    const double factor = double(thumbnailLongSide) / qMax(size.width(), size.height());
    return QSize(qMax(1, qRound(size.width() * factor)), qMax(1, qRound(size.height() * factor)));
}

bool shrinkThumbnail(const QString &path)
{
    QImageReader reader(path);
    // The header alone tells the size, so a small thumbnail costs next to nothing here.
    const QSize stored = reader.size();
    if (!stored.isValid())
        return false;
    const QSize wanted = storedThumbnailSize(stored);
    if (wanted == stored)
        return false;
    const QByteArray format = reader.format();
    reader.setScaledSize(wanted);
    const QImage small = reader.read();
    if (small.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!small.save(&buffer, format.isEmpty() ? "JPG" : format.constData(), storedQuality))
        return false;
    return writeFileDurably(path, bytes, QStringLiteral("thumbnail")).ok;
}

ThumbnailShrinker::~ThumbnailShrinker()
{
    stop();
}

void ThumbnailShrinker::start(const QStringList &paths)
{
    stop();
    stopping = false;
    shrunkCount = 0;
    worker.reset(QThread::create([this, paths] {
        for (const QString &path : paths) {
            if (stopping.load())
                return;
            if (shrinkThumbnail(path))
                ++shrunkCount;
        }
    }));
    worker->start(QThread::LowestPriority);
}

void ThumbnailShrinker::stop()
{
    if (!worker)
        return;
    stopping = true;
    worker->wait();
    worker.reset();
}

bool ThumbnailShrinker::wait(int ms)
{
    return !worker || worker->wait(QDeadlineTimer(ms));
}
