#pragma once

#include "outcome.h"

#include <QByteArray>
#include <QString>

// Writing files so that a full disk, a crash or a power cut never leaves one half-written.
// A write that fails names `what` ("library file", "file", ...), the file and the system's
// reason, e.g. "The library file "…/Orvantis.xml" could not be written: No space left on
// device. It still holds what it held before."

// Replaces the file at `path` (for a symbolic link: the file it points to) with `contents`.
// The bytes go to a temporary file in the same folder, are written whole, checked and synced,
// and only then is that file renamed over the old one; the folder is synced so that the new
// name lasts as well. On any failure the temporary file is removed and the old file is left
// byte for byte. The new file keeps the old one's permissions.
Outcome writeFileDurably(const QString &path, const QByteArray &contents,
                         const QString &what = QStringLiteral("file"));

// Gives the finished file `written` the name `path` once its bytes are on the disk, replacing
// a file of that name in one step, and syncs the folder. Both must lie in the same folder (or
// at least on the same file system). On failure `written` is left where it is.
Outcome renameDurably(const QString &written, const QString &path,
                      const QString &what = QStringLiteral("file"));

// Makes `folder` (and its missing parents) and checks that a new file can be written there,
// by writing, syncing and removing a small one. Fails naming the folder and the system's
// reason: "Permission denied", "Read-only file system", "No space left on device".
Outcome prepareWritableFolder(const QString &folder);

// Writes all of `bytes` to the open file `fd`, going on after short writes. Returns 0, or the
// errno of the write that failed.
int writeWhole(int fd, const QByteArray &bytes);

// Removes from `folder` the temporary files of writes that died midway: those no living
// process is writing any more. Writes going on in other processes are left alone.
void removeAbandonedTemporaries(const QString &folder);
