#pragma once

#include <QString>

// Copies the file `from` to the new file `to`, which must not exist yet (one that does is
// never replaced), and syncs the copy, so that a copy the caller goes on to list is on the
// disk. Returns 0, or the errno of the step that failed; `readFailed` then tells whether
// reading the source failed (otherwise creating or writing the copy did). On failure nothing
// is left at `to`.
int copyToNewFile(const QString &from, const QString &to, bool *readFailed);
