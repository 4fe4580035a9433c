/*
 * Builds the ffmpeg and job-array command lines that burn watermark overlays into videos, and
 * reads ffmpeg's console output back. Overlays become Layers, each a movie source, a place and
 * switch or move options. stackedGraph chains the Layers into one -vf graph where each overlay's
 * output feeds the next, and addTiming adds enable, fade and moving-position expressions to them.
 * parseVideoFacts reads a probe's output into VideoFacts, which outputOptions turns into codec,
 * rate, colour and stream-mapping options. burnArguments joins those options with the graph and
 * any hardware encoder's arguments, and BurnProgressParser collects ffmpeg's output chunk by chunk
 * while the burn runs.
 */
#include "burncommand.h"

#include "core/videolimits.h"
#include "watermark/overlayfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// How many of ffmpeg's last non-empty lines BurnProgressParser::feed keeps in its tail; each line
// past this drops the oldest.
constexpr int keptLines = 12;

// How often a fading overlay's picture is handed on: fine enough steps for a fade, few enough
// that fading the small box costs next to nothing.
constexpr int fadeFrameRate = 50;

// One overlay's movie source (its file, perhaps with a crop, perhaps faded) and where it is
// laid; the options after the place switch it on and off or move it.
struct Layer
{
    // The text that follows "movie=" in the graph: the file name, then any filters chained on with
    // commas (crop, format, loop, fade).
    QString movie;
    // Top-left corner of the overlay in the frame. It is used as a number unless an expression
    // replaces it, and it is the base the move shifts are added to.
    QPoint at;
    QString xExpression{}; // empty: at.x()
    // addTiming sets this together with xExpression, so place() checks only xExpression to choose
    // the short form.
    QString yExpression{};
    QString options{}; // ":shortest=1:enable='...'"
};

// Milliseconds as seconds for an ffmpeg expression: digits and a point, nothing else.
QString seconds(qint64 ms)
{
    // For example, 1234 ms gives "1.234". The fixed 'f' format never switches to exponent
    // notation, so large times stay plain digits.
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

// The value of `values` picked by the number the expression `index` gives (0 to n - 1).
QString pick(const QString &index, const QList<int> &values)
{
    // Built from the last value backwards, so values [10, 20, 30] with index k give
    // "if(eq(k,0),10,if(eq(k,1),20,30))". Any index other than 0 to n - 2 falls through to the
    // last value. The list must not be empty.
    QString expression = QString::number(values.last());
    for (qsizetype i = values.size() - 2; i >= 0; --i)
        expression =
            QStringLiteral("if(eq(%1,%2),%3,%4)").arg(index).arg(i).arg(values.at(i)).arg(expression);
    return expression;
}

// Adds an overlay's timing to its layer in three parts: time conditions in the options, fades
// chained onto the movie, and x/y expressions for a moving mark. A plain or unsound timing returns
// before anything is touched.
void addTiming(Layer &layer, const BurnOverlay &overlay, double videoSeconds)
{
    const WatermarkTiming &timing = overlay.timing;
    if (timing.isPlain() || timingProblem(timing))
        return;
    QStringList enable;
    // A start of 0 needs no lower bound, because t begins at 0.
    if (timing.fromMs > 0)
        enable << QStringLiteral("gte(t,%1)").arg(seconds(timing.fromMs));
    // A negative end means the mark stays on until the video ends.
    if (timing.toMs >= 0)
        enable << QStringLiteral("lt(t,%1)").arg(seconds(timing.toMs));
    // Shows the mark for showMs out of every everyMs, counted from fromMs. With from 2000, every
    // 10000 and show 3000, t = 13.5 gives mod(11.5, 10) = 1.5 < 3, so it is shown; t = 16 gives 4,
    // so it is hidden.
    if (timing.repeats())
        enable << QStringLiteral("lt(mod(t-%1,%2),%3)")
                      .arg(seconds(timing.fromMs), seconds(timing.everyMs), seconds(timing.showMs));

    QStringList fades;
    if (timing.fadeInMs > 0)
        fades << QStringLiteral("fade=t=in:st=%1:d=%2:alpha=1")
                     .arg(seconds(timing.fromMs), seconds(timing.fadeInMs));
    // The fade-out needs a known end. That end is toMs when set; otherwise it is the video's
    // length, if known and no longer than longestTimingMs. With neither, -1 suppresses the
    // fade-out. Example: toMs -1 and a 12.5 s video give 12500.
    const qint64 endMs = timing.toMs >= 0 ? timing.toMs
                         : videoSeconds > 0 && videoSeconds * 1000 <= longestTimingMs
                             ? qint64(videoSeconds * 1000)
                             : -1;
    // The fade-out starts fadeOutMs before the end, but never before fromMs. With from 1000, end
    // 3000 and fadeOut 5000, it starts at 1.000 and still lasts 5.000.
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
    // A mark whose shift list does not match movingOrder's length stays at its fixed place.
    if (timing.moves() && overlay.moveShifts.size() == order.size()) {
        // The number of whole moveEveryMs periods since fromMs, wrapped over the places. With from
        // 0, every 5000 and 3 places: t = 12 gives 2 (the third place) and t = 16 gives 0.
        // max(...,0) holds index 0 before the start.
        const QString index = QStringLiteral("mod(floor(max(t-%1,0)/%2),%3)")
                                  .arg(seconds(timing.fromMs), seconds(timing.moveEveryMs))
                                  .arg(order.size());
        QList<int> xs;
        QList<int> ys;
        // Absolute positions in moveShifts order, so index i picks the i-th shift added to the
        // drawn corner.
        for (const QPoint &shift : overlay.moveShifts) {
            xs << layer.at.x() + shift.x();
            ys << layer.at.y() + shift.y();
        }
        // Quoted so the commas of the nested if() stay inside the x option.
        layer.xExpression = QStringLiteral("'%1'").arg(pick(index, xs));
        layer.yExpression = QStringLiteral("'%1'").arg(pick(index, ys));
    }
}

// Chains the layers into one graph from [in] to [out], each overlay blended onto the result of the
// one before, so later layers draw on top. It returns empty for no layers, and the caller then
// passes no -vf.
QString stackedGraph(const QList<Layer> &layers)
{
    const qsizetype n = layers.size();
    if (n == 0)
        return {};
    const auto place = [](const Layer &layer) {
        // A static layer gets the short positional form "overlay=x:y".
        if (layer.xExpression.isEmpty() && layer.options.isEmpty())
            return QStringLiteral("overlay=%1:%2").arg(layer.at.x()).arg(layer.at.y());
        return QStringLiteral("overlay=x=%1:y=%2%3")
            .arg(layer.xExpression.isEmpty() ? QString::number(layer.at.x()) : layer.xExpression,
                 layer.yExpression.isEmpty() ? QString::number(layer.at.y()) : layer.yExpression,
                 layer.options);
    };
    // One layer needs no intermediate labels.
    if (n == 1)
        return QStringLiteral("movie=%1 [watermark];[in] [watermark] %2[out]")
            .arg(layers.first().movie, place(layers.first()));

    QString movies;
    QString overlays;
    // For three layers this yields "movie=a [watermark0]; movie=b [watermark1]; movie=c
    // [watermark2];[in] [watermark0] O0 [in+watermark0]; [in+watermark0][watermark1] O1
    // [in+watermark1]; [in+watermark1][watermark2] O2 [out]". Each middle step ends by naming its
    // output as the next step's input.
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

// The text after `label` up to the first space or comma. "Duration: 00:01:02.50, start: 0.000000"
// with label "Duration: " gives "00:01:02.50". It is empty when the label is absent, which
// secondsOf turns into -1.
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
    // Any number of hour digits, two-digit minutes and seconds, and an optional fraction.
    // "01:02:03.5" gives 3600 + 120 + 3.5 = 3723.5. Text such as "N/A" does not match and gives
    // -1.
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

// Every file becomes a full-frame layer at 0,0 with no crop and no timing.
QString overlayFilterGraph(const QStringList &overlayFileNames)
{
    QList<Layer> layers;
    for (const QString &name : overlayFileNames)
        layers << Layer{name, QPoint(0, 0)};
    return stackedGraph(layers);
}

// While the extent is unknown, or nothing is drawn, the full-frame picture is kept uncropped.
// Otherwise the box file is used, marked cropped so croppedFilterGraph does not crop it a second
// time.
BurnOverlay appliedOverlay(const QString &overlayFileName, const OverlayExtent &extent)
{
    if (!extent.isKnown() || extent.drawsNothing())
        return {overlayFileName, extent};
    return {overlayBoxName(overlayFileName), extent, true};
}

// Works on its own copy. Only a moving timing gets shifts; every other timing leaves moveShifts
// empty.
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
        // An overlay that draws nothing adds no movie or blend at all.
        if (overlay.extent.drawsNothing())
            continue;
        Layer layer;
        // An unknown extent is blended as the whole frame at 0,0.
        if (!overlay.extent.isKnown()) {
            layer = Layer{overlay.fileName, QPoint(0, 0), {}, {}, {}};
        } else {
            const QRect box = burnCropBox(overlay.extent);
            // An empty crop box would give ffmpeg a zero-sized crop, so that overlay is dropped.
            if (box.isEmpty())
                continue;
            layer.at = box.topLeft();
            // The box is cut out of the full-frame picture and laid back at the same corner. A
            // 200x50 box at (40,300) gives "file,crop=200:50:40:300" placed at 40,300.
            layer.movie = overlay.cropped ? overlay.fileName
                                          : QStringLiteral("%1,crop=%2:%3:%4:%5")
                                                .arg(overlay.fileName)
                                                .arg(box.width())
                                                .arg(box.height())
                                                .arg(box.x())
                                                .arg(box.y());
        }
        // This runs after movie and at are set, because it appends fades to the movie and adds
        // move shifts to the corner.
        addTiming(layer, overlay, videoSeconds);
        layers << layer;
    }
    return stackedGraph(layers);
}

// Sources "a/clip.mov" and "b/clip.mov" with folder "out" and extension "mp4" give "out/clip.mp4"
// and "out/clip (2).mp4". Only names planned in this call count as taken; files already in the
// folder are not checked.
QStringList plannedOutputs(const QStringList &sources, const QString &folder, const QString &extension)
{
    QStringList outputs;
    QSet<QString> taken;
    for (const QString &source : sources) {
        const QFileInfo file(source);
        const QString suffix = extension.isEmpty() ? file.suffix() : extension;
        // A source with no suffix and no extension gets no trailing dot.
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

QStringList slurmArrayArguments(int count, int atOnce, const QString &script,
                                const QStringList &scriptArguments)
{
    // After %1 is replaced, the second arg fills the "%2" left behind the literal '%'. So count 10
    // and atOnce 4 give "--array=1-10%4", and atOnce 0 is clamped up to 1.
    return QStringList{QStringLiteral("--wait"),
                       QStringLiteral("--array=1-%1%%2").arg(count).arg(qBound(1, atOnce, count)),
                       QStringLiteral("--job-name=orvantis-burn"), script} +
           scriptArguments;
}

QStringList probeArguments(const QString &video)
{
    // Giving ffmpeg an input and no output makes it print the input's description, which
    // parseVideoFacts reads. -nostdin keeps it from reading the terminal.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), video};
}

// The pointer points into `streams` and stays valid only while this VideoFacts is alive and its
// list unchanged. Cover pictures are skipped because readStream renames them "attachment".
const StreamFacts *VideoFacts::video() const
{
    for (const StreamFacts &stream : streams)
        if (stream.kind == QLatin1String("video"))
            return &stream;
    return nullptr;
}

// Counts streams whose kind matches exactly, lowercase as readStream writes it.
qsizetype VideoFacts::count(const QString &kind) const
{
    return std::count_if(streams.cbegin(), streams.cend(),
                         [&kind](const StreamFacts &stream) { return stream.kind == kind; });
}

namespace {

// "  Stream #0:1[0x2](eng): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)"
bool readStream(const QString &line, StreamFacts &stream, PictureFacts &picture)
{
    // Lines arrive trimmed, so "Stream" is at the start. Any other line returns false and adds no
    // stream.
    static const QRegularExpression head(
        QStringLiteral("^Stream #\\d+:\\d+\\S*: (Video|Audio|Subtitle|Data|Attachment): ([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch match = head.match(line);
    if (!match.hasMatch())
        return false;
    stream.kind = match.captured(1).toLower();
    stream.codec = match.captured(2);
    static const QRegularExpression rate(QStringLiteral("[ ,](\\d+) kb/s"));
    // The first "N kb/s" on the line is taken. A stream that reports none keeps 0.
    if (const QRegularExpressionMatch kbps = rate.match(line); kbps.hasMatch())
        stream.kbps = kbps.captured(1).toInt();
    // A cover picture is a video stream ffmpeg marks "(attached pic)"; it is no picture to burn.
    if (stream.kind == QLatin1String("video") && line.contains(QLatin1String("(attached pic)")))
        stream.kind = QStringLiteral("attachment");
    // Picture facts come only from the first video stream whose pixel format was read; later video
    // streams and all other kinds add nothing to them.
    if (stream.kind != QLatin1String("video") || !picture.pixelFormat.isEmpty())
        return true;
    // "..., yuv420p(tv, bt709, progressive), 320x240" or "yuv420p(tv, bt470bg/bt709/smpte170m)".
    static const QRegularExpression format(
        QStringLiteral(", ([a-z][a-z0-9_]*)(?:\\(([^)]*)\\))?, [1-9]\\d*x[1-9]\\d*"));
    const QRegularExpressionMatch pixels = format.match(line);
    if (!pixels.hasMatch())
        return true;
    picture.pixelFormat = pixels.captured(1);
    // "yuv420p(tv, bt709, progressive)" sets range "tv", space, primaries and transfer all to
    // "bt709", and skips the field order. "bt470bg/bt709/smpte170m" sets space, primaries and
    // transfer in that order.
    for (const QString &part : pixels.captured(2).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("tv") || part == QLatin1String("pc")) {
            picture.range = part;
        } else if (part.contains(QLatin1Char('/'))) {
            const QStringList three = part.split(QLatin1Char('/'));
            if (three.size() == 3) {
                picture.space = three.at(0);
                picture.primaries = three.at(1);
                picture.transfer = three.at(2);
            }
        } else if (part != QLatin1String("progressive") && part != QLatin1String("top first") &&
                   part != QLatin1String("bottom first") &&
                   part != QLatin1String("top coded first (swapped)") &&
                   part != QLatin1String("bottom coded first (swapped)") &&
                   !part.startsWith(QLatin1String("left")) && part != QLatin1String("center") &&
                   part != QLatin1String("topleft") && part != QLatin1String("top") &&
                   part != QLatin1String("bottomleft") && part != QLatin1String("bottom")) {
            // One name for all three.
            picture.space = picture.primaries = picture.transfer = part;
        }
    }
    // ffmpeg's "unknown" and "reserved" are cleared, so outputOptions passes no colour option for
    // them.
    const auto known = [](QString &value) {
        if (value == QLatin1String("unknown") || value == QLatin1String("reserved"))
            value.clear();
    };
    known(picture.space);
    known(picture.primaries);
    known(picture.transfer);
    return true;
}

} // namespace

// Reads the probe output line by line. The first Duration line gives the length and the file's
// rate, each stream line adds a StreamFacts, the first video line gives the frame size, and the
// last rotation found decides whether that size is transposed.
VideoFacts parseVideoFacts(const QByteArray &output)
{
    VideoFacts facts;
    bool turned = false;
    // "  Stream #0:0: Video: mpeg4 (Simple Profile) (XVID / 0x44495658), yuv420p, 320x240 [SAR 1:1 DAR 4:3],
    // ..."
    static const QRegularExpression size(QStringLiteral("[ ,]([1-9]\\d*)x([1-9]\\d*)(?=[ ,\\[]|$)"));
    static const QRegularExpression rotation(QStringLiteral("rotation of (-?\\d+(?:\\.\\d+)?) degrees"));
    for (const QByteArray &raw : output.split('\n')) {
        // Trimmed, so the indented lines ffmpeg prints can be matched with startsWith.
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (facts.seconds < 0 && line.startsWith(QLatin1String("Duration:"))) {
            facts.seconds = secondsOf(timeText(line, QStringLiteral("Duration: ")));
            static const QRegularExpression bitrate(QStringLiteral("bitrate: (\\d+) kb/s"));
            if (const QRegularExpressionMatch match = bitrate.match(line); match.hasMatch())
                facts.kbps = match.captured(1).toInt();
        }
        // Only the first input's streams: an output's would follow "Output #0".
        if (line.startsWith(QLatin1String("Output #")) || line.startsWith(QLatin1String("Stream mapping:")))
            break;
        if (StreamFacts stream; readStream(line, stream, facts.picture))
            facts.streams << stream;
        // The size is searched only after ": Video: ", so the stream number and id before it
        // cannot be read as a size.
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
            // The sign and whole half-turns are dropped first: -90 and 270 both give 90 and turn
            // the frame, while 180 gives 0 and does not.
            const double degrees = std::fmod(std::abs(match.captured(1).toDouble()), 180.0);
            turned = std::isfinite(degrees) && qRound(degrees) == 90;
        }
    }
    // The transpose waits until after the loop, so a later rotation line can still change the
    // decision.
    if (turned)
        facts.frame.transpose();
    return facts;
}

QStringList qualityOptions(const QString &outputPath)
{
    // The extension decides the encoder ffmpeg picks. Matching is case-insensitive, and an unknown
    // extension falls to the -q:v quantiser.
    const QString suffix = QFileInfo(outputPath).suffix().toLower();
    static const QStringList h264{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                  QStringLiteral("mkv")};
    if (h264.contains(suffix))
        return {QStringLiteral("-crf"), QStringLiteral("18")};
    if (suffix == QLatin1String("webm"))
        return {QStringLiteral("-crf"), QStringLiteral("31"), QStringLiteral("-b:v"), QStringLiteral("0")};
    return {QStringLiteral("-q:v"), QStringLiteral("2")};
}

namespace {

// The encoder that writes each codec family we keep, by ffmpeg's name of the codec.
QString encoderFor(const QString &codec)
{
    static const QHash<QString, QString> encoders{
        {QStringLiteral("h264"), QStringLiteral("libx264")},
        {QStringLiteral("hevc"), QStringLiteral("libx265")},
        {QStringLiteral("mpeg4"), QStringLiteral("mpeg4")},
        {QStringLiteral("mpeg2video"), QStringLiteral("mpeg2video")},
        {QStringLiteral("mpeg1video"), QStringLiteral("mpeg1video")},
        {QStringLiteral("msmpeg4v3"), QStringLiteral("msmpeg4")},
        {QStringLiteral("msmpeg4v2"), QStringLiteral("msmpeg4v2")},
        {QStringLiteral("wmv1"), QStringLiteral("wmv1")},
        {QStringLiteral("wmv2"), QStringLiteral("wmv2")},
        {QStringLiteral("flv1"), QStringLiteral("flv")},
        {QStringLiteral("mjpeg"), QStringLiteral("mjpeg")},
        {QStringLiteral("vp8"), QStringLiteral("libvpx")},
        {QStringLiteral("vp9"), QStringLiteral("libvpx-vp9")},
        {QStringLiteral("theora"), QStringLiteral("libtheora")},
    };
    // An unlisted codec gives an empty name, which outputOptions reads as "the source's family
    // cannot be kept".
    return encoders.value(codec);
}

// The video and sound codecs a format (by its extension) takes as they are; empty for a
// format not known here.
struct FormatCodecs
{
    QStringList video;
    QStringList audio;
    // How text subtitles go in: copied ("copy"), converted to this codec, or not at all (empty).
    QString textSubtitles;
    // Set only for mkv, whose lists stay empty because it takes any codec.
    bool anyCodec = false;
};

FormatCodecs codecsOf(const QString &suffix)
{
    const QStringList mpegFamily{QStringLiteral("mpeg1video"), QStringLiteral("mpeg2video")};
    if (suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v") || suffix == QLatin1String("mov"))
        return {{QStringLiteral("h264"), QStringLiteral("hevc"), QStringLiteral("mpeg4"),
                 QStringLiteral("mpeg2video"), QStringLiteral("mpeg1video"), QStringLiteral("mjpeg")},
                {QStringLiteral("aac"), QStringLiteral("mp3"), QStringLiteral("mp2"), QStringLiteral("ac3"),
                 QStringLiteral("eac3"), QStringLiteral("alac")},
                QStringLiteral("mov_text")};
    if (suffix == QLatin1String("mkv"))
        return {{}, {}, QStringLiteral("srt"), true};
    if (suffix == QLatin1String("avi"))
        return {{QStringLiteral("mpeg4"), QStringLiteral("h264"), QStringLiteral("msmpeg4v3"),
                 QStringLiteral("msmpeg4v2"), QStringLiteral("mjpeg"), QStringLiteral("mpeg1video"),
                 QStringLiteral("mpeg2video"), QStringLiteral("wmv1"), QStringLiteral("wmv2")},
                {QStringLiteral("mp3"), QStringLiteral("mp2"), QStringLiteral("ac3"), QStringLiteral("aac"),
                 QStringLiteral("pcm_s16le"), QStringLiteral("pcm_u8")},
                {}};
    if (suffix == QLatin1String("mpg") || suffix == QLatin1String("mpeg") || suffix == QLatin1String("vob"))
        return {mpegFamily, {QStringLiteral("mp2"), QStringLiteral("mp3"), QStringLiteral("ac3")}, {}};
    if (suffix == QLatin1String("wmv") || suffix == QLatin1String("asf"))
        return {{QStringLiteral("wmv1"), QStringLiteral("wmv2"), QStringLiteral("msmpeg4v3"),
                 QStringLiteral("msmpeg4v2")},
                {QStringLiteral("wmav1"), QStringLiteral("wmav2"), QStringLiteral("mp3")},
                {}};
    if (suffix == QLatin1String("flv"))
        return {{QStringLiteral("flv1"), QStringLiteral("h264")},
                {QStringLiteral("mp3"), QStringLiteral("aac")},
                {}};
    if (suffix == QLatin1String("webm"))
        return {{QStringLiteral("vp8"), QStringLiteral("vp9")},
                {QStringLiteral("vorbis"), QStringLiteral("opus")},
                QStringLiteral("webvtt")};
    // An unknown extension takes nothing as it is: no codec is kept, no track is copied, and
    // subtitles are dropped unless the formats match.
    return {};
}

bool isTextSubtitle(const QString &codec)
{
    static const QStringList text{QStringLiteral("mov_text"), QStringLiteral("subrip"),
                                  QStringLiteral("ass"),      QStringLiteral("ssa"),
                                  QStringLiteral("webvtt"),   QStringLiteral("text")};
    return text.contains(codec);
}

} // namespace

// Builds the options in a fixed order: the video and audio maps, the video codec and rate, the
// colours, the audio copies, then the subtitle maps and chapters. The audio and subtitle numbers
// count the source's streams in order.
QStringList outputOptions(ExportQuality quality, const VideoFacts &source, const QString &sourcePath,
                          const QString &outputPath)
{
    const StreamFacts *video = source.video();
    // Without a video stream there is nothing to match, so no streams are mapped here either.
    if (quality == ExportQuality::Fixed || !video)
        return qualityOptions(outputPath);
    const QString suffix = QFileInfo(outputPath).suffix().toLower();
    // Formats are compared by lowercase extension only; "MP4" and "mp4" count as the same format.
    const bool sameFormat = suffix == QFileInfo(sourcePath).suffix().toLower();
    const FormatCodecs takes = codecsOf(suffix);

    QStringList options;
    // The picture of the first video stream; every sound track; subtitles where the format
    // holds them; the chapters.
    options << QStringLiteral("-map") << QStringLiteral("0:V:0") << QStringLiteral("-map")
            << QStringLiteral("0:a?");

    const QString encoder = encoderFor(video->codec);
    // The family is kept only when this program knows its encoder and the output's format takes
    // the source's codec.
    const bool keepsFamily = !encoder.isEmpty() && (takes.anyCodec || takes.video.contains(video->codec));
    // A video stream's own rate, else what the file holds beyond its sound.
    int kbps = video->kbps;
    // When the stream gave no rate, the rate of every non-video stream is taken from the file's.
    // For a 1200 kb/s file with one 128 kb/s audio track, the video gets 1072. A result of zero or
    // less falls back to the quality options.
    if (kbps <= 0 && source.kbps > 0) {
        int sound = 0;
        for (const StreamFacts &stream : source.streams)
            if (stream.kind != QLatin1String("video"))
                sound += stream.kbps;
        kbps = source.kbps - sound;
    }
    if (keepsFamily) {
        options << QStringLiteral("-c:v") << encoder;
        if (!source.picture.pixelFormat.isEmpty())
            options << QStringLiteral("-pix_fmt") << source.picture.pixelFormat;
    }
    // With a known rate the target is 1072k, for example, and -bt becomes 268k; qMax keeps it at
    // least 1k for tiny rates. The "lib" prefix separates the external library encoders from the
    // ones built into ffmpeg.
    if (keepsFamily && kbps > 0) {
        options << QStringLiteral("-b:v") << QStringLiteral("%1k").arg(kbps);
        // The MPEG-family encoders allow 4 Mbit/s off the target by default, which at a small
        // video's rate means a fifth or more; a quarter of the target keeps them within a few percent.
        if (!encoder.startsWith(QLatin1String("lib")))
            options << QStringLiteral("-bt") << QStringLiteral("%1k").arg(qMax(1, kbps / 4));
        // A nearly still source needs few bits, but the watermarks laid over it need more, and
        // these encoders would rather blur them than go over: the rate gives way before the
        // picture gets coarse. (x264 and its kin spend bits where the picture changes by themselves.)
        if (!encoder.startsWith(QLatin1String("lib")))
            options << QStringLiteral("-qmax") << QStringLiteral("6");
    } else
        options << qualityOptions(outputPath);
    // Colour options are written whenever they are known, whether or not the family is kept.
    const PictureFacts &picture = source.picture;
    if (!picture.range.isEmpty())
        options << QStringLiteral("-color_range") << picture.range;
    if (!picture.space.isEmpty())
        options << QStringLiteral("-colorspace") << picture.space;
    if (!picture.primaries.isEmpty())
        options << QStringLiteral("-color_primaries") << picture.primaries;
    if (!picture.transfer.isEmpty())
        options << QStringLiteral("-color_trc") << picture.transfer;

    // Sound: each track as it is where the format takes its codec, else in the format's own.
    int audio = 0;
    int subtitle = 0;
    int keptSubtitles = 0;
    QStringList subtitles;
    // Every sound track keeps its own output index, because "0:a?" maps all of them in order. A
    // track whose codec the format does not take gets the format's default encoder.
    for (const StreamFacts &stream : source.streams) {
        if (stream.kind == QLatin1String("audio")) {
            if (sameFormat || takes.anyCodec || takes.audio.contains(stream.codec))
                options << QStringLiteral("-c:a:%1").arg(audio) << QStringLiteral("copy");
            ++audio;
        } else if (stream.kind == QLatin1String("subtitle")) {
            // index counts input subtitles, and keptSubtitles counts only the mapped ones, so the
            // output's -c:s numbers stay consecutive when some are dropped.
            const int index = subtitle++;
            QString codec;
            if (sameFormat)
                codec = QStringLiteral("copy");
            else if (isTextSubtitle(stream.codec) && !takes.textSubtitles.isEmpty())
                codec = takes.anyCodec && stream.codec != QLatin1String("mov_text") ? QStringLiteral("copy")
                                                                                    : takes.textSubtitles;
            else if (takes.anyCodec)
                codec = QStringLiteral("copy");
            if (codec.isEmpty())
                continue;
            const QString written = QStringLiteral("-c:s:%1").arg(keptSubtitles++);
            subtitles << QStringLiteral("-map") << QStringLiteral("0:s:%1").arg(index) << written << codec;
        }
    }
    // Subtitle maps follow the video and audio maps, so the output streams keep that order.
    options << subtitles << QStringLiteral("-map_chapters") << QStringLiteral("0");
    return options;
}

QStringList burnArguments(const QString &source, const QString &filterGraph, const QString &output,
                          ExportQuality quality, const VideoFacts &facts, const HardwareEncoder &encoder)
{
    QStringList options = outputOptions(quality, facts, source, output);
    static const QStringList takesH264{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                       QStringLiteral("mkv"), QStringLiteral("flv")};
    // Hardware encoding is used only for these extensions and only when a non-software method was
    // given; otherwise a default HardwareEncoder yields the plain software arguments.
    const bool hardware =
        encoder.method != EncoderMethod::Software && takesH264.contains(QFileInfo(output).suffix().toLower());
    EncoderArguments use = hardwareEncoderArguments(hardware ? encoder : HardwareEncoder(), filterGraph);
    if (hardware) {
        // The software encoder's own options mean nothing to the card's.
        static const QStringList softwareOnly{QStringLiteral("-c:v"), QStringLiteral("-pix_fmt"),
                                              QStringLiteral("-crf"), QStringLiteral("-q:v"),
                                              QStringLiteral("-bt"),  QStringLiteral("-qmax")};
        // The options come as option and value pairs, so a match removes both and i stays put;
        // "-c:a:0" and other stream options are not in the list and survive.
        for (qsizetype i = 0; i + 1 < options.size();) {
            if (softwareOnly.contains(options.at(i)))
                options.remove(i, 2);
            else
                ++i;
        }
        options << use.encoder;
        // With no target rate kept, the method's own constant-quality option is set to 20.
        if (!options.contains(QStringLiteral("-b:v"))) {
            // A fine constant quality, as -crf 18 is for the software encoder.
            const QString option = encoder.method == EncoderMethod::Vaapi ? QStringLiteral("-qp")
                                   : encoder.method == EncoderMethod::Nvenc
                                       ? QStringLiteral("-cq")
                                       : QStringLiteral("-global_quality");
            options << option << QStringLiteral("20");
        }
    }
    // The encoder's device options must come before -i to apply to the input.
    QStringList arguments = use.beforeInput + QStringList{QStringLiteral("-i"), source};
    arguments << options;
    // The graph comes from the encoder's arguments, because hardware encoding may add an upload
    // step at the graph's end.
    if (!use.graph.isEmpty())
        arguments << QStringLiteral("-filter_threads") << QStringLiteral("1") << QStringLiteral("-vf")
                  << use.graph;
    arguments << QStringLiteral("-y") << output;
    return arguments;
}

QStringList burnArguments(const QString &source, const QString &filterGraph, const QString &output)
{
    // The simple form: a fixed quality per format and no stream mapping, so ffmpeg picks streams
    // by its defaults.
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
    // The first space-separated part containing "kB" decides the result. "size=    1024kB" gives
    // 1024, while "size=123456kB" leaves "size=123456", which fails toInt and gives -1. A size of
    // 0 also gives -1.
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
    // "time=00:01:02.50" gives 62.5. Only progress lines that also carry "size=" are read, and
    // "time=N/A" gives -1.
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
    // A chunk "size=  10kB time=00:00:01.00\rDur" yields one line, and "Dur" waits in `partial`
    // for the next chunk.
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
        // If several progress lines arrive in one chunk, the last size wins. A chunk with none
        // returns -1.
        if (const int size = sizeOf(line); size > 0)
            latest = size;
        // A progress time always replaces the last one. Only the first Duration line sets the
        // input's length, since later ones belong to other inputs.
        if (const double time = timeOf(line); time >= 0)
            seconds = time;
        else if (input < 0 && line.startsWith(QLatin1String("Duration:")))
            input = secondsOf(timeText(line, QStringLiteral("Duration: ")));
    }
    // Only the bytes of whole lines are removed; an unfinished line stays for the next feed.
    partial.remove(0, start);
    return latest;
}
