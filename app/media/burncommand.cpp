#include "burncommand.h"

#include "core/videolimits.h"
#include "watermark/overlayfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

constexpr int keptLines = 12;

// One overlay's movie source (its file, perhaps with a crop) and where it is laid.
struct Layer
{
    QString movie;
    QPoint at;
};

QString stackedGraph(const QList<Layer> &layers)
{
    const qsizetype n = layers.size();
    if (n == 0)
        return {};
    const auto place = [](const QPoint &at) {
        return QStringLiteral("overlay=%1:%2").arg(at.x()).arg(at.y());
    };
    if (n == 1)
        return QStringLiteral("movie=%1 [watermark];[in] [watermark] %2[out]")
            .arg(layers.first().movie, place(layers.first().at));

    QString movies;
    QString overlays;
    for (qsizetype i = 0; i < n; ++i) {
        const QString label = QStringLiteral("watermark") + QString::number(i);
        movies += (i == 0 ? QString() : QStringLiteral(" ")) + QStringLiteral("movie=") + layers.at(i).movie +
                  QStringLiteral(" [") + label + QStringLiteral("];");
        const QString overlay = place(layers.at(i).at);
        if (i == 0)
            overlays += QStringLiteral("[in] [%1] %2 [in+%1]; [in+%1]").arg(label, overlay);
        else if (i < n - 1)
            overlays += QStringLiteral("[%1] %2 [in+%1]; [in+%1]").arg(label, overlay);
        else
            overlays += QStringLiteral("[%1] %2 ").arg(label, overlay);
    }
    return movies + overlays + QStringLiteral("[out]");
}

QString timeText(const QString &line, const QString &label)
{
    const qsizetype at = line.indexOf(label);
    return at < 0
               ? QString()
               : line.mid(at + label.size()).section(QLatin1Char(' '), 0, 0).section(QLatin1Char(','), 0, 0);
}

// "hh:mm:ss.ff" in seconds, or -1.
double secondsOf(const QString &text)
{
    static const QRegularExpression clock(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d(?:\\.\\d+)?)$"));
    const QRegularExpressionMatch match = clock.match(text);
    if (!match.hasMatch())
        return -1;
    const double seconds = match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 +
                           match.captured(3).toDouble();
    // Hours of hundreds of digits are no time: callers turn times into whole percentages.
    return std::isfinite(seconds) ? seconds : -1;
}

} // namespace

QString overlayFilterGraph(const QStringList &overlayFileNames)
{
    QList<Layer> layers;
    for (const QString &name : overlayFileNames)
        layers << Layer{name, QPoint(0, 0)};
    return stackedGraph(layers);
}

BurnOverlay appliedOverlay(const QString &overlayFileName, const OverlayExtent &extent)
{
    if (!extent.isKnown() || extent.drawsNothing())
        return {overlayFileName, extent};
    return {overlayBoxName(overlayFileName), extent, true};
}

QString croppedFilterGraph(const QList<BurnOverlay> &overlays)
{
    QList<Layer> layers;
    for (const BurnOverlay &overlay : overlays) {
        if (overlay.extent.drawsNothing())
            continue;
        if (!overlay.extent.isKnown()) {
            layers << Layer{overlay.fileName, QPoint(0, 0)};
            continue;
        }
        const QRect box = burnCropBox(overlay.extent);
        if (box.isEmpty())
            continue;
        if (overlay.cropped) {
            layers << Layer{overlay.fileName, box.topLeft()};
            continue;
        }
        layers << Layer{QStringLiteral("%1,crop=%2:%3:%4:%5")
                            .arg(overlay.fileName)
                            .arg(box.width())
                            .arg(box.height())
                            .arg(box.x())
                            .arg(box.y()),
                        box.topLeft()};
    }
    return stackedGraph(layers);
}

QStringList plannedOutputs(const QStringList &sources, const QString &folder, const QString &extension)
{
    QStringList outputs;
    QSet<QString> taken;
    for (const QString &source : sources) {
        const QFileInfo file(source);
        const QString suffix = extension.isEmpty() ? file.suffix() : extension;
        const QString ending = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
        QString output = folder + QStringLiteral("/") + file.completeBaseName() + ending;
        for (int n = 2; taken.contains(output); ++n)
            output = folder + QStringLiteral("/") + file.completeBaseName() + QStringLiteral(" (%1)").arg(n) +
                     ending;
        taken.insert(output);
        outputs << output;
    }
    return outputs;
}

QStringList probeArguments(const QString &video)
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), video};
}

VideoFacts parseVideoFacts(const QByteArray &output)
{
    VideoFacts facts;
    bool turned = false;
    // "  Stream #0:0: Video: mpeg4 (Simple Profile) (XVID / 0x44495658), yuv420p, 320x240 [SAR 1:1 DAR 4:3],
    // ..."
    static const QRegularExpression size(QStringLiteral("[ ,]([1-9]\\d*)x([1-9]\\d*)(?=[ ,\\[]|$)"));
    static const QRegularExpression rotation(QStringLiteral("rotation of (-?\\d+(?:\\.\\d+)?) degrees"));
    for (const QByteArray &raw : output.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (facts.seconds < 0 && line.startsWith(QLatin1String("Duration:")))
            facts.seconds = secondsOf(timeText(line, QStringLiteral("Duration: ")));
        if (facts.frame.isEmpty() && line.startsWith(QLatin1String("Stream #")) &&
            line.contains(QLatin1String(": Video: "))) {
            const QRegularExpressionMatch match =
                size.match(line.mid(line.indexOf(QLatin1String(": Video: "))));
            // A size no video can have is taken for none: overlays are drawn for it.
            if (const QSize frame(match.captured(1).toInt(), match.captured(2).toInt());
                match.hasMatch() && isVideoFrame(frame))
                facts.frame = frame;
        }
        // A video meant to be shown turned a quarter reaches the filters turned. Whole turns
        // go before the rounding: a rotation of 3e10 degrees fits no integer.
        if (const QRegularExpressionMatch match = rotation.match(line);
            match.hasMatch() && !facts.frame.isEmpty()) {
            const double degrees = std::fmod(std::abs(match.captured(1).toDouble()), 180.0);
            turned = std::isfinite(degrees) && qRound(degrees) == 90;
        }
    }
    if (turned)
        facts.frame.transpose();
    return facts;
}

QStringList qualityOptions(const QString &outputPath)
{
    const QString suffix = QFileInfo(outputPath).suffix().toLower();
    static const QStringList h264{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                  QStringLiteral("mkv")};
    if (h264.contains(suffix))
        return {QStringLiteral("-crf"), QStringLiteral("18")};
    if (suffix == QLatin1String("webm"))
        return {QStringLiteral("-crf"), QStringLiteral("31"), QStringLiteral("-b:v"), QStringLiteral("0")};
    return {QStringLiteral("-q:v"), QStringLiteral("2")};
}

QStringList burnArguments(const QString &source, const QString &filterGraph, const QString &output)
{
    QStringList arguments{QStringLiteral("-i"), source};
    arguments << qualityOptions(output);
    // The filters run on one thread: handing a cropped watermark's few rows to several
    // threads every frame costs more than blending them.
    if (!filterGraph.isEmpty())
        arguments << QStringLiteral("-filter_threads") << QStringLiteral("1") << QStringLiteral("-vf") << filterGraph;
    arguments << QStringLiteral("-y") << output;
    return arguments;
}

int BurnProgressParser::sizeOf(const QString &line)
{
    if (!line.contains(QLatin1String("size=")))
        return -1;
    for (const QString &part : line.split(QLatin1Char(' '))) {
        if (!part.contains(QLatin1String("kB")))
            continue;
        bool ok = false;
        const int size = QString(part).remove(QStringLiteral("kB")).trimmed().toInt(&ok);
        return ok && size > 0 ? size : -1;
    }
    return -1;
}

double BurnProgressParser::timeOf(const QString &line)
{
    return line.contains(QLatin1String("size=")) ? secondsOf(timeText(line, QStringLiteral("time="))) : -1;
}

int BurnProgressParser::feed(const QByteArray &chunk)
{
    partial += chunk;
    // ffmpeg ends its progress lines with a carriage return and the rest with a line feed.
    // Lines are cut from the bytes and only whole ones decoded: a character cut between two
    // reads stays in the partial line as it came.
    int latest = -1;
    qsizetype start = 0;
    for (qsizetype end = 0; end < partial.size(); ++end) {
        if (partial.at(end) != '\r' && partial.at(end) != '\n')
            continue;
        const QString line = QString::fromLocal8Bit(partial.constData() + start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty())
            continue;
        tail.append(line);
        if (tail.size() > keptLines)
            tail.removeFirst();
        if (const int size = sizeOf(line); size > 0)
            latest = size;
        if (const double time = timeOf(line); time >= 0)
            seconds = time;
        else if (input < 0 && line.startsWith(QLatin1String("Duration:")))
            input = secondsOf(timeText(line, QStringLiteral("Duration: ")));
    }
    partial.remove(0, start);
    return latest;
}
