#pragma once

#include "encoderprobe.h"
#include "watermark/overlayrender.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The ffmpeg command that burns full-frame overlays into a video, and the reading of its
// console output. No widgets and no processes: the export dialog, the batch and the
// command-line tool run what these build.

// The -vf filter graph stacking each overlay over the video at 0:0 (every watermark's
// position lives inside its full-frame picture). Empty for no overlays.
QString overlayFilterGraph(const QStringList &overlayFileNames);

// One overlay of a burn-in: its file name in ffmpeg's working directory and where it draws.
struct BurnOverlay
{
    QString fileName;
    OverlayExtent extent;
    // The file holds only the overlay's burnCropBox, not the whole frame.
    bool cropped = false;
    // When it shows, and for a moving mark how far from where it was drawn it lies at each
    // place it visits, in the order of movingOrder.
    WatermarkTiming timing{};
    QList<QPoint> moveShifts{};
};

// `overlay` with the timing of `design`, the watermark it was drawn from for a frame of `frame`.
BurnOverlay timedOverlay(BurnOverlay overlay, const WatermarkDesign &design, const QSize &frame);

// An applied watermark's overlay as a burn-in reads it: the box the Apply wrote beside the
// full-frame picture `overlayFileName`, or that picture while where it draws is unknown.
BurnOverlay appliedOverlay(const QString &overlayFileName, const OverlayExtent &extent);

// overlayFilterGraph, with each overlay cropped to its burnCropBox (unless its file holds only
// that box) and laid at that box's corner. Overlays that draw nothing are left out. Empty
// when none is left. A timed overlay is switched on and off by the time of the frame, faded
// on its transparency and moved by expressions of that time, all in the same one pass; a fade
// out at the video's end needs its length `videoSeconds` (negative when unknown: no fade
// out then). Only numbers the program made reach the graph: a timing that is not sound is
// burnt as a plain overlay.
QString croppedFilterGraph(const QList<BurnOverlay> &overlays, double videoSeconds = -1);

// Options that keep the picture close to the source for the encoder ffmpeg picks for the
// output's extension: constant quality for H.264, a fine quantiser for the MPEG family.
QStringList qualityOptions(const QString &outputPath);

// ffmpeg's arguments: the source, the quality options, the filter graph on a single filter
// thread (both left out when the graph is empty), and the output, overwritten.
QStringList burnArguments(const QString &source, const QString &filterGraph, const QString &output);

// sbatch's arguments for a job array of `count` tasks, at most `atOnce` running together, each
// running `script` with `scriptArguments`; sbatch waits until all have ended and exits non-zero
// when any failed.
QStringList slurmArrayArguments(int count, int atOnce, const QString &script,
                                const QStringList &scriptArguments);

// `source`'s name with `extension` (its own when empty) in `folder`, for each source; a name
// that two sources would share gets " (2)", " (3)" and so on before its extension.
QStringList plannedOutputs(const QStringList &sources, const QString &folder, const QString &extension);

// ffmpeg's arguments for printing what it knows of `video` (and doing nothing else).
QStringList probeArguments(const QString &video);

// One stream of a video as ffmpeg describes it.
struct StreamFacts
{
    // "video", "audio", "subtitle", "data" or "attachment".
    QString kind;
    // ffmpeg's codec name ("h264", "aac", "mov_text").
    QString codec;
    // Its bit rate in kbit/s; 0 when ffmpeg did not say.
    int kbps = 0;
};

// How a video stream's pixels are laid out and what its colours mean, as ffmpeg names them;
// empty where the video does not say.
struct PictureFacts
{
    QString pixelFormat;
    QString range;
    QString space;
    QString primaries;
    QString transfer;
};

// What ffmpeg printed about a video: the size of the frames its filters get (turned when the
// video says it is to be shown turned), its length in seconds (negative when unknown), its
// streams in their order, the first video stream's picture, and the whole file's bit rate in
// kbit/s (0 when unknown).
struct VideoFacts
{
    QSize frame;
    double seconds = -1;
    QList<StreamFacts> streams;
    PictureFacts picture;
    int kbps = 0;

    // The first video stream that is not a cover picture, or null.
    const StreamFacts *video() const;
    qsizetype count(const QString &kind) const;
};
VideoFacts parseVideoFacts(const QByteArray &output);

// The export's choice of quality: the source's own (its codec family where the output's
// format takes it, its bit rate, pixel format and colours, all its sound, subtitles and
// chapters), or one fixed fine setting per format.
enum class ExportQuality { SameAsSource, Fixed };

// The options for writing `output` from a video described by `source`, between the input and
// the output name: the codec, rate and colour options, which streams go in and how. With
// Fixed (or where nothing is known of the source) this is qualityOptions.
QStringList outputOptions(ExportQuality quality, const VideoFacts &source, const QString &sourcePath,
                          const QString &outputPath);

// burnArguments with the options of outputOptions, encoding with `encoder` where the output's
// format takes H.264 (else in software): its device before the input, the upload at the end
// of the graph, and a rate or quality of its own in place of the software encoder's options.
QStringList burnArguments(const QString &source, const QString &filterGraph, const QString &output,
                          ExportQuality quality, const VideoFacts &facts,
                          const HardwareEncoder &encoder = HardwareEncoder());

// Reads ffmpeg's merged output as it arrives and keeps the latest output size and time it
// reported and the last lines, for telling the user why a run failed.
class BurnProgressParser
{
public:
    // Returns the size in kB of the latest progress line in `chunk` that gives one, or -1.
    int feed(const QByteArray &chunk);
    QStringList lastLines() const { return tail; }
    // The time of the video written so far, in seconds; negative before the first report.
    double writtenSeconds() const { return seconds; }
    // The length of the (first) input ffmpeg read, in seconds; negative until it said.
    double inputSeconds() const { return input; }

    // The size in kB that one progress line reports ("size=    1024kB time=..."), or -1.
    // A number glued to "size=" is not read, as ffmpeg prints six-digit sizes that way.
    static int sizeOf(const QString &line);
    // The time that one progress line reports ("time=00:01:02.50"), in seconds, or -1.
    static double timeOf(const QString &line);

private:
    QByteArray partial;
    QStringList tail;
    double seconds = -1;
    double input = -1;
};
