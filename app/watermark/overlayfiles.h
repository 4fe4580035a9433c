#pragma once

#include "core/outcome.h"
#include "overlayrender.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// stem + number + ".png", starting at `number` and counting up past every name that is
// still `held` by a watermark or already lies in `folder`, so no overlay in use is overwritten.
QString freeOverlayName(const QString &stem, int number, const QStringList &held, const QString &folder);

// What a watermark that cannot be drawn for want of a frame size says.
QString unknownFrameSizeMessage();

// Writes `overlay` as a PNG; the message names the file and the reason when it fails.
Outcome writeOverlayImage(const QImage &overlay, const QString &path);

// writeOverlayImage on a worker thread: encoding a full-frame PNG takes many times longer
// than drawing it, and the window must not stand still meanwhile. `draw` makes the picture,
// there too. The future holds the outcome.
QFuture<Outcome> writeOverlayInBackground(std::function<QImage()> draw, const QString &path);

// The name of the picture written beside the overlay `overlayName` that holds only its
// burnCropBox: what a burn-in reads, since decoding a whole frame per watermark costs ffmpeg
// more than laying the watermark over every frame of a short video.
QString overlayBoxName(const QString &overlayName);

// What an Apply writes, on a worker thread: the full-frame overlay of `piece` at `path`, then
// its box under overlayBoxName beside it (none for an overlay that draws nothing). The future
// holds the first failure, else success.
QFuture<Outcome> writeOverlayFilesInBackground(const OverlayPiece &piece, const QString &path);

// Waits for every write of `writes` to end; the first failure among them, else success.
// A future that stands for no write counts as a success.
Outcome waitForWrites(const QList<QFuture<Outcome>> &writes);

// Calls `done` with what waitForWrites would return once every write has ended: at once when
// they all have, otherwise later, on the thread of `context` and only while it lives.
void whenWritten(const QList<QFuture<Outcome>> &writes, QObject *context,
                 std::function<void(const Outcome &)> done);
