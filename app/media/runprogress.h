#pragma once

#include <QString>
#include <QtGlobal>

// How far a run of ffmpeg has come, from its own reports: the video time it has written
// against the length of its input, and the time left at the pace the run has kept so far.
struct RunProgress
{
    int permille = 0;        // 0 to 1000
    qint64 secondsLeft = -1; // negative while it cannot be told yet
};

// `written` and `total` in seconds of video (negative while unknown); `elapsedMs` since the
// run started.
RunProgress runProgress(double written, double total, qint64 elapsedMs);

// What a progress bar shows: "42 %", and "42 % · about 1:05 left" once the time left is known.
QString progressText(const RunProgress &progress);
