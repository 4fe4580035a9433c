// Times an Apply of a two-line text watermark for a 3840 x 2160 video as the window feels it:
// the time the GUI thread spends in it (fitting the point size, drawing the full-frame
// overlay, handing its PNG to a worker). Beside it, in the same run, the time until that PNG
// is on the disk, and the old way, drawing and writing the PNG on the GUI thread.
// Usage: bench_apply [rounds]
#include "benchsupport.h"
#include "core/appfolders.h"
#include "watermark/ctextwatermark.h"
#include "watermark/overlayfiles.h"
#include "watermark/overlayrender.h"
#include "watermark/watermarklabel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    const BenchHome home;
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    setUpDataFolders();

    watermarkLabel preview;
    preview.setVideoSize(3840, 2160);
    preview.setImageMode(false);

    std::vector<double> guiThread, onDisk, inline_;
    for (int round = 0; round < rounds; ++round) {
        QDir(overlayFolderPath()).removeRecursively();
        QDir().mkpath(overlayFolderPath());

        preview.createTextWatermark();
        preview.setText(QStringLiteral("#C 2026 Orvantis Studio\nAll rights reserved"));
        preview.setTextSize(24);
        preview.setPlacement(9);
        QElapsedTimer timer;
        timer.start();
        if (!preview.commitCurrent()) {
            std::fprintf(stderr, "overlay not written\n");
            return 1;
        }
        guiThread.push_back(timer.nsecsElapsed() / 1e6);
        if (!preview.waitForOverlayWrites()) {
            std::fprintf(stderr, "overlay not written\n");
            return 1;
        }
        onDisk.push_back(timer.nsecsElapsed() / 1e6);

        // The same watermark drawn and written without a worker.
        timer.restart();
        const RenderedOverlay overlay = renderOverlay(designOf(preview.newText()), QSize(3840, 2160));
        writeOverlayImage(overlay.image, overlayFolderPath() + QStringLiteral("/inline.png"));
        inline_.push_back(timer.nsecsElapsed() / 1e6);
    }

    const double gui = median(guiThread), disk = median(onDisk), old = median(inline_);
    std::printf("apply of a two-line text, 3840x2160, medians of %d\n", rounds);
    std::printf("GUI thread per Apply:                 %6.1f ms  (goal at most 50 ms)\n", gui);
    std::printf("until the PNG is on the disk:         %6.1f ms\n", disk);
    std::printf("drawn and written on the GUI thread:  %6.1f ms  (ratio GUI thread / that: %.2f)\n", old,
                gui / old);
    return 0;
}
