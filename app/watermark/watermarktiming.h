#pragma once

#include <QList>
#include <QString>

#include <optional>

// When a watermark shows and where it goes over the video's time: a range, fades at its ends,
// a repeat (shown for a while every so often) and a moving mark that changes place on the
// 3 x 3 grid every few seconds. Times are whole milliseconds, so a project stores exactly what
// the burn-in uses, and the burn-in, the preview and the list all read it through here.
struct WatermarkTiming
{
    int fromMs = 0;
    int toMs = -1; // -1: to the video's end
    int fadeInMs = 0;
    int fadeOutMs = 0;
    // Repeat: shown for showMs out of every everyMs, counted from fromMs; both 0 for always.
    int showMs = 0;
    int everyMs = 0;
    // Moving mark: a new place every moveEveryMs (0 stays at the watermark's own placement),
    // going through movePlaces (1 to 9; empty for the four corners) in that order, or in an
    // order shuffled by `seed`, the same order every time.
    int moveEveryMs = 0;
    QList<int> movePlaces;
    bool randomOrder = false;
    quint32 seed = 0;

    bool operator==(const WatermarkTiming &other) const;
    bool operator!=(const WatermarkTiming &other) const { return !(*this == other); }

    // Shown the whole video at its own place, as every watermark was before timing existed.
    bool isPlain() const { return *this == WatermarkTiming(); }
    bool hasRange() const { return fromMs > 0 || toMs >= 0; }
    bool repeats() const { return showMs > 0 && everyMs > 0; }
    bool fades() const { return fadeInMs > 0 || fadeOutMs > 0; }
    bool moves() const { return moveEveryMs > 0; }
};

// Longest time a watermark's timing may name: a day of video.
constexpr int longestTimingMs = 24 * 60 * 60 * 1000;
// Shortest stay in one place of a moving mark: quicker only flickers.
constexpr int shortestMoveMs = 200;

// What is wrong with `timing` (a time out of range, a range that ends before it starts, fades
// longer than the range, a repeat shown longer than it repeats, a place off the grid or named
// twice), or nothing when it is sound. Every timing the burn-in uses passed this.
std::optional<QString> timingProblem(const WatermarkTiming &timing);

// The places a moving mark visits, in the order it visits them.
QList<int> movingOrder(const WatermarkTiming &timing);

// How much of the watermark shows at `seconds` into a video `videoSeconds` long (negative when
// unknown): 0 hidden, 1 whole, between while fading. A fade out that ends at the video's end
// needs its length; without it the watermark shows to the end unfaded.
double timingAlpha(const WatermarkTiming &timing, double seconds, double videoSeconds);

// The placement at `seconds` of a watermark placed at `own`.
int placementAt(const WatermarkTiming &timing, double seconds, int own);

// The timing in a few characters for the list of watermarks: "0:05-0:20, fades", "every 0:10",
// "moves"; empty for a plain one.
QString timingSummary(const WatermarkTiming &timing);

// A time in milliseconds as the user reads and types it: "1:05", "1:05.5", "1:02:03".
QString clockText(int ms);
// The reverse of clockText, also taking plain seconds ("75", "2.5"); nothing for anything else.
std::optional<int> parseClock(const QString &text);
