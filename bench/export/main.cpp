// Times the burn-in of 1, 3 and 5 watermarks, and of one timed (shown from 2 s to 8 s with fades)
// and one moving (a corner every 2 s) watermark, into a 1080p clip of 10 s, each as a ratio to a
// plain ffmpeg transcode of the same clip with the same quality option, measured in this
// run, on the clock and on the processors: once with the MPEG-4 quantiser (-q:v 2, into .avi) and once with
// the H.264 option of .mp4. The burn-in is the export's own: overlays drawn by an Apply, the cropped graph.
// Usage: bench_export [rounds]
#include "benchsupport.h"
#include "core/appfolders.h"
#include "core/platform.h"
#include "media/burncommand.h"
#include "watermark/ctextwatermark.h"
#include "watermark/watermarklabel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    const BenchHome home;
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    setUpDataFolders();

    const QString clip = home.path() + QStringLiteral("/clip1080.avi");
    std::printf("making a 1920x1080 clip of 10 s...\n");
    std::fflush(stdout);
    timedRun(ffmpegProgram(),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
              QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=25"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
              QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
              QStringLiteral("-q:v"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("mp2"),
              clip},
             home.path());

    // Five text watermarks as Applies draw them, in the corners and the centre.
    watermarkLabel preview;
    preview.setVideoSize(1920, 1080);
    preview.setImageMode(false);
    QList<BurnOverlay> overlays;
    WatermarkDesign first;
    for (int placement : {9, 1, 5, 3, 7}) {
        preview.createTextWatermark();
        preview.setText(QStringLiteral("#C Orvantis bench %1").arg(placement));
        preview.setTextSize(18);
        preview.setTextRotation(placement == 5 ? 30 : 0);
        preview.setPlacement(placement);
        if (!preview.commitCurrent()) {
            std::fprintf(stderr, "overlay not written\n");
            return 1;
        }
        overlays << appliedOverlay(preview.newText()->overlayFileName(), preview.newText()->overlayExtent());
        if (overlays.size() == 1)
            first = preview.newText()->design();
    }
    WatermarkDesign timed = first;
    timed.timing.fromMs = 2000;
    timed.timing.toMs = 8000;
    timed.timing.fadeInMs = 1000;
    timed.timing.fadeOutMs = 1000;
    WatermarkDesign moving = first;
    moving.timing.moveEveryMs = 2000;
    moving.timing.randomOrder = true;
    moving.timing.seed = 12345;
    const QSize frame(1920, 1080);
    if (!preview.waitForOverlayWrites()) {
        std::fprintf(stderr, "overlay not written\n");
        return 1;
    }

    const QString overlayFolder = overlayFolderPath();
    const char *names[] = {"plain transcode:", "1 watermark: ", "3 watermarks:",
                           "5 watermarks:",    "1 timed:     ", "1 moving:    "};
    const QString graphs[] = {
        QString(),
        croppedFilterGraph(overlays.mid(0, 1)),
        croppedFilterGraph(overlays.mid(0, 3)),
        croppedFilterGraph(overlays.mid(0, 5)),
        croppedFilterGraph({timedOverlay(overlays.at(0), timed, frame)}, 10.0),
        croppedFilterGraph({timedOverlay(overlays.at(0), moving, frame)}, 10.0),
    };
    constexpr int cases = 6;
    for (const QString &output :
         {home.path() + QStringLiteral("/out.avi"), home.path() + QStringLiteral("/out.mp4")}) {
        std::vector<RunTime> times[cases];
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < cases; ++i)
                times[i].push_back(
                    timedRun(ffmpegProgram(), burnArguments(clip, graphs[i], output), overlayFolder));
        }
        const RunTime plain = medianTime(times[0]);
        std::printf("\nmedians of %d rounds, 1080p 10 s, %s (%s)            clock          processors\n",
                    rounds, qPrintable(qualityOptions(output).join(QLatin1Char(' '))),
                    qPrintable(QFileInfo(output).suffix()));
        std::printf("plain transcode:   %6.2f s              %6.2f s\n", plain.wall, plain.cpu);
        for (int i = 1; i < cases; ++i) {
            const RunTime burn = medianTime(times[i]);
            std::printf("%s    %6.2f s  ratio %.3f  %6.2f s  ratio %.3f\n", names[i], burn.wall,
                        burn.wall / plain.wall, burn.cpu, burn.cpu / plain.cpu);
        }
        std::fflush(stdout);
    }

    // "Same as source": the source read by ffmpeg, then 5 watermarks burnt with the options it
    // gives, against a plain transcode with those same options. Goal: 1.03 at most.
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(ffmpegProgram(), probeArguments(clip));
    probe.waitForFinished(60000);
    const VideoFacts facts = parseVideoFacts(probe.readAll());
    for (const QString &output :
         {home.path() + QStringLiteral("/same.avi"), home.path() + QStringLiteral("/same.mp4")}) {
        std::vector<RunTime> plain;
        std::vector<RunTime> burnt;
        for (int round = 0; round < rounds; ++round) {
            plain.push_back(timedRun(
                ffmpegProgram(), burnArguments(clip, QString(), output, ExportQuality::SameAsSource, facts),
                overlayFolder));
            burnt.push_back(timedRun(ffmpegProgram(), probeArguments(clip), overlayFolder, true) +
                            timedRun(ffmpegProgram(),
                                     burnArguments(clip, croppedFilterGraph(overlays), output,
                                                   ExportQuality::SameAsSource, facts),
                                     overlayFolder));
        }
        const RunTime base = medianTime(plain);
        const RunTime same = medianTime(burnt);
        std::printf(
            "\nSame as source into %s (%s)\n", qPrintable(QFileInfo(output).suffix()),
            qPrintable(
                outputOptions(ExportQuality::SameAsSource, facts, clip, output).join(QLatin1Char(' '))));
        std::printf("plain transcode:   %6.2f s              %6.2f s\n", base.wall, base.cpu);
        std::printf(
            "5 watermarks:      %6.2f s  ratio %.3f  %6.2f s  ratio %.3f   (goal 1.03, probe included)\n",
            same.wall, same.wall / base.wall, same.cpu, same.cpu / base.cpu);
        std::fflush(stdout);
    }
    return 0;
}
