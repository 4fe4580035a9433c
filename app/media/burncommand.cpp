#include "burncommand.h"

#include "watermark/overlayfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

constexpr int keptLines = 12;

// How often a fading overlay's picture is handed on: fine enough steps for a fade, few enough
// that fading the small box costs next to nothing.
constexpr int fadeFrameRate = 50;

// One overlay's movie source (its file, perhaps with a crop, perhaps faded) and where it is
// laid; the options after the place switch it on and off or move it.
struct Layer
{
    QString movie;
    QPoint at;
    QString xExpression{}; // empty: at.x()
    QString yExpression{};
    QString options{}; // ":shortest=1:enable='...'"
};

// Milliseconds as seconds for an ffmpeg expression: digits and a point, nothing else.
QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

// The value of `values` picked by the number the expression `index` gives (0 to n - 1).
QString pick(const QString &index, const QList<int> &values)
{
    QString expression = QString::number(values.last());
    for (qsizetype i = values.size() - 2; i >= 0; --i)
        expression =
            QStringLiteral("if(eq(%1,%2),%3,%4)").arg(index).arg(i).arg(values.at(i)).arg(expression);
    return expression;
}

void addTiming(Layer &layer, const BurnOverlay &overlay, double videoSeconds)
{
    const WatermarkTiming &timing = overlay.timing;
    if (timing.isPlain() || timingProblem(timing))
        return;
    QStringList enable;
    if (timing.fromMs > 0)
        enable << QStringLiteral("gte(t,%1)").arg(seconds(timing.fromMs));
    if (timing.toMs >= 0)
        enable << QStringLiteral("lt(t,%1)").arg(seconds(timing.toMs));
    if (timing.repeats())
        enable << QStringLiteral("lt(mod(t-%1,%2),%3)")
                      .arg(seconds(timing.fromMs), seconds(timing.everyMs), seconds(timing.showMs));

    QStringList fades;
    if (timing.fadeInMs > 0)
        fades << QStringLiteral("fade=t=in:st=%1:d=%2:alpha=1")
                     .arg(seconds(timing.fromMs), seconds(timing.fadeInMs));
    const qint64 endMs = timing.toMs >= 0 ? timing.toMs
                         : videoSeconds > 0 && videoSeconds * 1000 <= longestTimingMs
                             ? qint64(videoSeconds * 1000)
                             : -1;
    if (timing.fadeOutMs > 0 && endMs > timing.fromMs)
        fades << QStringLiteral("fade=t=out:st=%1:d=%2:alpha=1")
                     .arg(seconds(qMax<qint64>(timing.fromMs, endMs - timing.fadeOutMs)),
                          seconds(timing.fadeOutMs));
    if (!fades.isEmpty()) {
        // A fade needs the picture as a stream of frames in time: decoded and converted once,
        // then repeated without end; the overlay ends with the video.
        layer.movie +=
            QStringLiteral(",format=yuva420p,loop=loop=-1:size=1,setpts=N/(%1*TB),").arg(fadeFrameRate) +
            fades.join(QLatin1Char(','));
        layer.options += QStringLiteral(":shortest=1");
    }
    if (!enable.isEmpty())
        layer.options += QStringLiteral(":enable='%1'").arg(enable.join(QLatin1Char('*')));

    const QList<int> order = movingOrder(timing);
    if (timing.moves() && overlay.moveShifts.size() == order.size()) {
        const QString index = QStringLiteral("mod(floor(max(t-%1,0)/%2),%3)")
                                  .arg(seconds(timing.fromMs), seconds(timing.moveEveryMs))
                                  .arg(order.size());
        QList<int> xs;
        QList<int> ys;
        for (const QPoint &shift : overlay.moveShifts) {
            xs << layer.at.x() + shift.x();
            ys << layer.at.y() + shift.y();
        }
        layer.xExpression = QStringLiteral("'%1'").arg(pick(index, xs));
        layer.yExpression = QStringLiteral("'%1'").arg(pick(index, ys));
    }
}

QString stackedGraph(const QList<Layer> &layers)
{
    const qsizetype n = layers.size();
    if (n == 0)
        return {};
    const auto place = [](const Layer &layer) {
        if (layer.xExpression.isEmpty() && layer.options.isEmpty())
            return QStringLiteral("overlay=%1:%2").arg(layer.at.x()).arg(layer.at.y());
        return QStringLiteral("overlay=x=%1:y=%2%3")
            .arg(layer.xExpression.isEmpty() ? QString::number(layer.at.x()) : layer.xExpression,
                 layer.yExpression.isEmpty() ? QString::number(layer.at.y()) : layer.yExpression,
                 layer.options);
    };
    if (n == 1)
        return QStringLiteral("movie=%1 [watermark];[in] [watermark] %2[out]")
            .arg(layers.first().movie, place(layers.first()));

    QString movies;
    QString overlays;
    for (qsizetype i = 0; i < n; ++i) {
        const QString label = QStringLiteral("watermark") + QString::number(i);
        movies += (i == 0 ? QString() : QStringLiteral(" ")) + QStringLiteral("movie=") + layers.at(i).movie +
                  QStringLiteral(" [") + label + QStringLiteral("];");
        const QString overlay = place(layers.at(i));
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
    return match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 +
           match.captured(3).toDouble();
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

BurnOverlay timedOverlay(BurnOverlay overlay, const WatermarkDesign &design, const QSize &frame)
{
    overlay.timing = design.timing;
    overlay.moveShifts = design.timing.moves() ? moveShifts(design, frame) : QList<QPoint>();
    return overlay;
}

QString croppedFilterGraph(const QList<BurnOverlay> &overlays, double videoSeconds)
{
    QList<Layer> layers;
    for (const BurnOverlay &overlay : overlays) {
        if (overlay.extent.drawsNothing())
            continue;
        Layer layer;
        if (!overlay.extent.isKnown()) {
            layer = Layer{overlay.fileName, QPoint(0, 0), {}, {}, {}};
        } else {
            const QRect box = burnCropBox(overlay.extent);
            if (box.isEmpty())
                continue;
            layer.at = box.topLeft();
            layer.movie = overlay.cropped ? overlay.fileName
                                          : QStringLiteral("%1,crop=%2:%3:%4:%5")
                                                .arg(overlay.fileName)
                                                .arg(box.width())
                                                .arg(box.height())
                                                .arg(box.x())
                                                .arg(box.y());
        }
        addTiming(layer, overlay, videoSeconds);
        layers << layer;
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
            if (match.hasMatch())
                facts.frame = QSize(match.captured(1).toInt(), match.captured(2).toInt());
        }
        // A video meant to be shown turned a quarter reaches the filters turned.
        if (const QRegularExpressionMatch match = rotation.match(line);
            match.hasMatch() && !facts.frame.isEmpty()) {
            const int degrees = qAbs(qRound(match.captured(1).toDouble())) % 180;
            turned = degrees == 90;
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
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    const QStringList pieces = QString::fromLocal8Bit(partial).split(lineEnd);
    partial = pieces.last().toLocal8Bit();

    int latest = -1;
    for (int i = 0; i < pieces.size() - 1; ++i) {
        const QString line = pieces.at(i).trimmed();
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
    return latest;
}
