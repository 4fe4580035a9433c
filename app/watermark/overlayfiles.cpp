#include "overlayfiles.h"

#include "core/durablefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageWriter>
#include <QPromise>
#include <QThreadPool>

#include <memory>

QString freeOverlayName(const QString &stem, int number, const QStringList &held, const QString &folder)
{
    for (;; ++number) {
        const QString name = stem + QString::number(number) + QStringLiteral(".png");
        if (!held.contains(name) && !QFileInfo::exists(folder + QStringLiteral("/") + name))
            return name;
    }
}

QString unknownFrameSizeMessage()
{
    return QStringLiteral("The watermark could not be drawn: the video's frame size is not known.");
}

Outcome writeOverlayImage(const QImage &overlay, const QString &path)
{
    if (overlay.isNull())
        return Outcome::failure(unknownFrameSizeMessage());
    // Encoded first and written in one checked step: a writer straight to the file reports
    // success even when a full disk cut the picture short.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "png");
    if (!writer.write(overlay))
        return Outcome::failure(QStringLiteral("The watermark could not be saved to \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(path), writer.errorString()));
    return writeFileDurably(path, encoded.data(), QStringLiteral("watermark picture"));
}

namespace {

QFuture<Outcome> inBackground(std::function<Outcome()> write)
{
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, write = std::move(write)] {
        promise->addResult(write());
        promise->finish();
    });
    return future;
}

Outcome outcomeOf(QFuture<Outcome> write)
{
    write.waitForFinished();
    return write.resultCount() > 0 ? write.result() : Outcome::success();
}

} // namespace

QFuture<Outcome> writeOverlayInBackground(std::function<QImage()> draw, const QString &path)
{
    return inBackground([draw = std::move(draw), path] { return writeOverlayImage(draw(), path); });
}

QString overlayBoxName(const QString &overlayName)
{
    return QFileInfo(overlayName).completeBaseName() + QStringLiteral("-box.png");
}

QFuture<Outcome> writeOverlayFilesInBackground(const OverlayPiece &piece, const QString &path)
{
    return inBackground([piece, path] {
        if (Outcome whole = writeOverlayImage(fullFrame(piece), path); !whole || piece.extent.drawsNothing())
            return whole;
        const QFileInfo file(path);
        return writeOverlayImage(overlayPart(piece, burnCropBox(piece.extent)),
                                 file.dir().filePath(overlayBoxName(file.fileName())));
    });
}

Outcome waitForWrites(const QList<QFuture<Outcome>> &writes)
{
    Outcome first;
    for (const QFuture<Outcome> &write : writes) {
        const Outcome written = outcomeOf(write);
        if (first && !written)
            first = written;
    }
    return first;
}

void whenWritten(const QList<QFuture<Outcome>> &writes, QObject *context,
                 std::function<void(const Outcome &)> done)
{
    for (const QFuture<Outcome> &write : writes) {
        if (write.isFinished())
            continue;
        // One write still going: look again once it ends.
        auto *watcher = new QFutureWatcher<Outcome>(context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, writes, context, done] {
            watcher->deleteLater();
            whenWritten(writes, context, done);
        });
        watcher->setFuture(write);
        return;
    }
    done(waitForWrites(writes));
}
