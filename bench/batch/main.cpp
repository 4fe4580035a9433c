// Times orvantis-burn over ten 720p clips of 10 s against ten plain ffmpeg transcodes of the
// same clips with the same quality option, one after another, measured in this run. The
// project holds three watermarks designed on a 1080p frame, so each clip's overlays are
// drawn anew for its size. Times on the clock and on the processors. Usage: bench_batch [rounds]
#include "benchsupport.h"
#include "core/appfolders.h"
#include "core/platform.h"
#include "media/burncommand.h"
#include "watermark/watermarkproject.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

WatermarkProject design()
{
    WatermarkProject project{QSize(1920, 1080), {}};
    for (int placement : {9, 1}) {
        WatermarkDesign text;
        text.text = QStringLiteral("\u00A9 Orvantis batch %1").arg(placement);
        text.style.fontFamily = QStringLiteral("Liberation Sans");
        text.style.pointSize = 18;
        text.style.bold = true;
        text.style.color = Qt::white;
        text.placement = placement;
        text.xOffset = 20;
        text.yOffset = 20;
        project.watermarks << text;
    }
    WatermarkDesign logo;
    logo.isText = false;
    logo.picture = QImage(160, 90, QImage::Format_ARGB32);
    logo.picture.fill(QColor(230, 40, 40, 180));
    QBuffer png(&logo.pictureData);
    png.open(QIODevice::WriteOnly);
    logo.picture.save(&png, "PNG");
    logo.pictureName = QStringLiteral("logo.png");
    logo.placement = 3;
    logo.rotation = 20;
    logo.opacity = 8;
    project.watermarks << logo;
    return project;
}

} // namespace

int main(int argc, char *argv[])
{
    const BenchHome home;
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2;

    QStringList clips;
    std::printf("making ten 1280x720 clips of 10 s...\n");
    std::fflush(stdout);
    for (int i = 0; i < 10; ++i) {
        clips << home.path() + QStringLiteral("/clips/clip%1.avi").arg(i);
        QDir().mkpath(home.path() + QStringLiteral("/clips"));
        timedRun(ffmpegProgram(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc2=size=1280x720:rate=25"), QStringLiteral("-f"),
                                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=%1").arg(300 + 50 * i),
                                   QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("-c:v"),
                                   QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2"),
                                   QStringLiteral("-c:a"), QStringLiteral("mp2"), clips.last()});
    }
    const QString project = home.path() + QStringLiteral("/design.wlt");
    if (!saveProject(project, design())) {
        std::fprintf(stderr, "project not written\n");
        return 1;
    }

    std::vector<RunTime> plain, tool;
    const QString plainFolder = home.path() + QStringLiteral("/plain");
    const QString toolFolder = home.path() + QStringLiteral("/tool");
    for (int round = 0; round < rounds; ++round) {
        QDir(plainFolder).removeRecursively();
        QDir(toolFolder).removeRecursively();
        QDir().mkpath(plainFolder);
        RunTime seconds;
        for (const QString &clip : std::as_const(clips))
            seconds = seconds + timedRun(ffmpegProgram(), burnArguments(clip, QString(),
                                                                        plainFolder + QStringLiteral("/") +
                                                                            QFileInfo(clip).fileName()));
        plain.push_back(seconds);
        tool.push_back(timedRun(QStringLiteral(ORVANTIS_BURN),
                                // The same settings as the plain transcodes: the fixed quality, in software.
                                QStringList{QStringLiteral("--project"), project, QStringLiteral("--out"),
                                            toolFolder, QStringLiteral("--quality"), QStringLiteral("fixed"),
                                            QStringLiteral("--encoder"), QStringLiteral("software")} +
                                    clips));
    }

    const RunTime p = medianTime(plain), t = medianTime(tool);
    std::printf("medians of %d rounds, ten 720p clips of 10 s, %s   clock          processors\n", rounds,
                qPrintable(qualityOptions(QStringLiteral("x.avi")).join(QLatin1Char(' '))));
    std::printf("ten plain transcodes:          %6.2f s              %6.2f s\n", p.wall, p.cpu);
    std::printf(
        "orvantis-burn, 3 watermarks:   %6.2f s  ratio %.3f  %6.2f s  ratio %.3f  (goal at most 1.05)\n",
        t.wall, t.wall / p.wall, t.cpu, t.cpu / p.cpu);
    return 0;
}
