#pragma once

#include "outcome.h"

#include <QString>

// A file that a tool writes under a temporary name beside its final one, so that a file under
// the final name is always complete. While the run lasts, a record in the data folder names
// the temporary file; a studio that dies midway leaves the record behind, and
// removeUnfinishedFiles() at the next start deletes what the run left.
class UnfinishedFile
{
public:
    UnfinishedFile() = default;
    // Discards a file that was neither committed nor discarded.
    ~UnfinishedFile();
    UnfinishedFile(const UnfinishedFile &) = delete;
    UnfinishedFile &operator=(const UnfinishedFile &) = delete;

    // Picks a hidden temporary name beside `finalPath` that keeps its extension (tools choose
    // the format by it) and records it. Fails when the record cannot be written.
    Outcome begin(const QString &finalPath);
    bool isActive() const { return recordHandle >= 0; }
    QString temporaryPath() const { return temporary; }
    QString finalPath() const { return target; }

    // Gives the finished temporary file its final name, replacing a file there, once its
    // bytes are on the disk. On failure the temporary file is removed.
    Outcome commit();
    // Removes the temporary file, if the tool made one. A file under the final name is never
    // touched.
    void discard();

    // The start of every temporary name, for recognising them.
    static QString temporaryPrefix();

private:
    void dropRecord();

    QString temporary;
    QString target;
    QString recordPath;
    int recordHandle = -1;
};

// Removes what runs cut short by a dying studio left behind: the temporary files recorded by
// UnfinishedFile whose studio is gone, and temporary copies beside the library document.
// Runs of a studio still going are left alone. Called once at start.
void removeUnfinishedFiles();
