#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

// Reading and keeping the pictures the panels show for each video.

// The picture at `path`, decoded straight at `size` (proportions ignored): a JPEG is then
// decoded at a fraction of its stored size instead of whole and shrunk afterwards. A null
// image when there is no readable picture.
QImage readThumbnail(const QString &path, const QSize &size);

// The size a thumbnail of `size` is stored at: at most thumbnailLongSide on its long side,
// the proportions kept; a smaller one keeps its size.
QSize storedThumbnailSize(const QSize &size);

// Makes the thumbnail at `path` as small as a new one when it is larger (written by an
// earlier version of the studio at the video's full size), replacing the file whole under
// the same name. True when it was replaced; false when it was small already, missing,
// unreadable or could not be written (the old file then stays as it was).
bool shrinkThumbnail(const QString &path);

// Shrinks old, large thumbnails on a thread of its own, lowest priority, so that libraries
// made before thumbnails were stored small get quick too without the user waiting for it.
// Stopping (or destroying the object) ends the work after the picture being done.
class ThumbnailShrinker
{
public:
    ThumbnailShrinker() = default;
    ~ThumbnailShrinker();
    ThumbnailShrinker(const ThumbnailShrinker &) = delete;
    ThumbnailShrinker &operator=(const ThumbnailShrinker &) = delete;

    // Goes through `paths` in the background; a run still going is stopped first.
    void start(const QStringList &paths);
    void stop();
    // Waits for the run to end; true when it ended within `ms`.
    bool wait(int ms);
    // Thumbnails replaced by the last run so far.
    int shrunk() const { return shrunkCount.load(); }

private:
    std::unique_ptr<QThread> worker;
    std::atomic<bool> stopping{false};
    std::atomic<int> shrunkCount{0};
};
