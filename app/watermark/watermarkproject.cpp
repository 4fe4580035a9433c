#include "watermarkproject.h"

#include "core/durablefile.h"
#include "core/videolimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString formatName = QStringLiteral("Orvantis watermark project");

// Far above any real design with a few pictures; reading more would only fill the memory.
constexpr qint64 largestProject = qint64(256) * 1024 * 1024;
constexpr int largestOffset = 100000;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

Outcome notProject(const QString &path)
{
    return Outcome::failure(
        QStringLiteral("\"%1\" is not a watermark project file, so nothing was loaded.").arg(shown(path)));
}

QJsonObject pointObject(const QPoint &point)
{
    return {{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}};
}

QJsonObject timingObject(const WatermarkTiming &timing)
{
    QJsonArray places;
    for (const int place : timing.movePlaces)
        places.append(place);
    return {
        {QStringLiteral("fromMs"), timing.fromMs},           {QStringLiteral("toMs"), timing.toMs},
        {QStringLiteral("fadeInMs"), timing.fadeInMs},       {QStringLiteral("fadeOutMs"), timing.fadeOutMs},
        {QStringLiteral("showMs"), timing.showMs},           {QStringLiteral("everyMs"), timing.everyMs},
        {QStringLiteral("moveEveryMs"), timing.moveEveryMs}, {QStringLiteral("movePlaces"), places},
        {QStringLiteral("randomOrder"), timing.randomOrder}, {QStringLiteral("seed"), qint64(timing.seed)},
    };
}

QJsonObject watermarkObject(const WatermarkDesign &design)
{
    QJsonObject object{
        {QStringLiteral("kind"), design.isText ? QStringLiteral("text") : QStringLiteral("image")},
        {QStringLiteral("placement"), design.placement},
        {QStringLiteral("recordedPlacement"), design.recordedPlacement},
        {QStringLiteral("xOffset"), design.xOffset},
        {QStringLiteral("yOffset"), design.yOffset},
        {QStringLiteral("rotation"), design.rotation},
        {QStringLiteral("opacity"), design.opacity},
        {QStringLiteral("visible"), design.visible},
        {QStringLiteral("position"), pointObject(design.position)},
    };
    if (!design.timing.isPlain())
        object.insert(QStringLiteral("timing"), timingObject(design.timing));
    if (design.isText) {
        object.insert(QStringLiteral("text"), design.text);
        object.insert(QStringLiteral("font"), design.style.fontFamily);
        object.insert(QStringLiteral("size"), design.style.pointSize);
        object.insert(QStringLiteral("color"), design.style.color.name(QColor::HexArgb));
        object.insert(QStringLiteral("bold"), design.style.bold);
        object.insert(QStringLiteral("italic"), design.style.italic);
        object.insert(QStringLiteral("underline"), design.style.underline);
        object.insert(QStringLiteral("alignment"), design.alignmentIndex);
        if (design.style.hasOutline())
            object.insert(
                QStringLiteral("outline"),
                QJsonObject{{QStringLiteral("width"), design.style.outlineWidth},
                            {QStringLiteral("color"), design.style.outlineColor.name(QColor::HexArgb)}});
        if (design.style.hasShadow())
            object.insert(
                QStringLiteral("shadow"),
                QJsonObject{{QStringLiteral("x"), design.style.shadowX},
                            {QStringLiteral("y"), design.style.shadowY},
                            {QStringLiteral("blur"), design.style.shadowBlur},
                            {QStringLiteral("color"), design.style.shadowColor.name(QColor::HexArgb)}});
    } else {
        object.insert(QStringLiteral("pictureName"), design.pictureName);
        object.insert(QStringLiteral("picture"), QString::fromLatin1(design.pictureData.toBase64()));
        if (design.sizePercent > 0)
            object.insert(QStringLiteral("sizePercent"), design.sizePercent);
    }
    return object;
}

// Reads the fields of one JSON object, remembering the first that is missing or wrong.
class FieldReader
{
public:
    FieldReader(const QJsonObject &object, const QString &where)
        : object(object)
        , where(where)
    {
    }

    qint64 number(const char *key, qint64 lowest, qint64 highest)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || number != std::floor(number) || number < lowest || number > highest) {
            fail(QStringLiteral("\"%1\" is missing or not a whole number from %2 to %3")
                     .arg(QLatin1String(key))
                     .arg(lowest)
                     .arg(highest));
            return lowest;
        }
        return qint64(number);
    }
    int number(const char *key, int lowest, int highest)
    {
        return int(number(key, qint64(lowest), qint64(highest)));
    }
    bool flag(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isBool())
            fail(QStringLiteral("\"%1\" is missing or not true or false").arg(QLatin1String(key)));
        return value.toBool();
    }
    QString text(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            fail(QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1String(key)));
        return value.toString();
    }
    QJsonArray list(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isArray())
            fail(QStringLiteral("\"%1\" is missing or not a list").arg(QLatin1String(key)));
        return value.toArray();
    }
    QJsonObject child(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isObject())
            fail(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        return value.toObject();
    }
    void fail(const QString &problem)
    {
        if (!firstProblem)
            firstProblem = where + problem;
    }
    std::optional<QString> problem() const { return firstProblem; }

private:
    QJsonObject object;
    QString where;
    std::optional<QString> firstProblem;
};

QPoint readPoint(FieldReader &fields, const char *key)
{
    FieldReader point(fields.child(key), QString());
    const int x = point.number("x", -largestOffset, largestOffset);
    const int y = point.number("y", -largestOffset, largestOffset);
    if (point.problem())
        fields.fail(QStringLiteral("\"%1\" has no whole x and y").arg(QLatin1String(key)));
    return {x, y};
}

// A picture file's name as it may be written into a folder of the studio: no folders in it.
QString plainFileName(const QString &name)
{
    QString plain = QFileInfo(name).fileName();
    plain.remove(QChar(u'\0'));
    return plain.isEmpty() || plain == QLatin1String(".") || plain == QLatin1String("..")
               ? QStringLiteral("picture.png")
               : plain;
}

WatermarkTiming readTiming(FieldReader &fields)
{
    FieldReader read(fields.child("timing"), QString());
    WatermarkTiming timing;
    timing.fromMs = read.number("fromMs", 0, longestTimingMs);
    timing.toMs = read.number("toMs", -1, longestTimingMs);
    timing.fadeInMs = read.number("fadeInMs", 0, longestTimingMs);
    timing.fadeOutMs = read.number("fadeOutMs", 0, longestTimingMs);
    timing.showMs = read.number("showMs", 0, longestTimingMs);
    timing.everyMs = read.number("everyMs", 0, longestTimingMs);
    timing.moveEveryMs = read.number("moveEveryMs", 0, longestTimingMs);
    for (const QJsonValue place : read.list("movePlaces")) {
        const double value = place.toDouble(0);
        if (!place.isDouble() || value != std::floor(value) || value < 1 || value > 9)
            read.fail(QStringLiteral("\"movePlaces\" holds a place off the 3 x 3 grid"));
        timing.movePlaces << int(value);
    }
    timing.randomOrder = read.flag("randomOrder");
    timing.seed = quint32(read.number("seed", qint64(0), qint64(std::numeric_limits<quint32>::max())));
    if (!read.problem())
        if (const std::optional<QString> problem = timingProblem(timing))
            read.fail(QStringLiteral("\"timing\" is not sound: ") + *problem);
    if (read.problem())
        fields.fail(QStringLiteral("its timing: ") + *read.problem());
    return timing;
}

WatermarkDesign readWatermark(const QJsonObject &object, int number, int version,
                              std::optional<QString> &problem)
{
    FieldReader fields(object, QStringLiteral("watermark %1: ").arg(number));
    WatermarkDesign design;
    const QString kind = fields.text("kind");
    if (kind != QLatin1String("text") && kind != QLatin1String("image"))
        fields.fail(QStringLiteral("its kind is neither text nor image"));
    design.isText = kind == QLatin1String("text");
    design.placement = fields.number("placement", 1, 9);
    design.recordedPlacement = fields.number("recordedPlacement", 0, 9);
    design.xOffset = fields.number("xOffset", -largestOffset, largestOffset);
    design.yOffset = fields.number("yOffset", -largestOffset, largestOffset);
    design.rotation = fields.number("rotation", 0, 359);
    design.opacity = fields.number("opacity", 0, 10);
    design.visible = fields.flag("visible");
    design.position = readPoint(fields, "position");
    // Version 1 knew no timing: whatever such a file holds under that name is not ours.
    if (version >= 2 && object.contains(QStringLiteral("timing")))
        design.timing = readTiming(fields);

    if (design.isText) {
        design.text = fields.text("text");
        design.style.fontFamily = fields.text("font");
        design.style.pointSize = fields.number("size", 1, 999);
        design.style.color = QColor(fields.text("color"));
        if (!design.style.color.isValid())
            fields.fail(QStringLiteral("\"color\" is not a colour"));
        design.style.bold = fields.flag("bold");
        design.style.italic = fields.flag("italic");
        design.style.underline = fields.flag("underline");
        design.alignmentIndex = fields.number("alignment", 0, 3);
        // The flags follow from the index, as the editor sets them.
        const int flags[] = {design.style.alignmentFlags, Qt::AlignLeft, Qt::AlignHCenter | Qt::AlignVCenter,
                             Qt::AlignRight};
        design.style.alignmentFlags = flags[design.alignmentIndex];
        design.style.opacity = design.opacity;
        if (version >= 2 && object.contains(QStringLiteral("outline"))) {
            FieldReader outline(fields.child("outline"), QStringLiteral("its outline: "));
            design.style.outlineWidth = outline.number("width", 1, largestOutline);
            design.style.outlineColor = QColor(outline.text("color"));
            if (!design.style.outlineColor.isValid())
                outline.fail(QStringLiteral("\"color\" is not a colour"));
            if (outline.problem())
                fields.fail(*outline.problem());
        }
        if (version >= 2 && object.contains(QStringLiteral("shadow"))) {
            FieldReader shadow(fields.child("shadow"), QStringLiteral("its shadow: "));
            design.style.shadowX = shadow.number("x", -largestShadowOffset, largestShadowOffset);
            design.style.shadowY = shadow.number("y", -largestShadowOffset, largestShadowOffset);
            design.style.shadowBlur = shadow.number("blur", 0, largestShadowBlur);
            design.style.shadowColor = QColor(shadow.text("color"));
            if (!design.style.shadowColor.isValid())
                shadow.fail(QStringLiteral("\"color\" is not a colour"));
            if (shadow.problem())
                fields.fail(*shadow.problem());
        }
    } else if (!fields.problem()) {
        design.pictureName = plainFileName(fields.text("pictureName"));
        const auto decoded = QByteArray::fromBase64Encoding(fields.text("picture").toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        design.pictureData = decoded.decoded;
        if (!decoded || !design.picture.loadFromData(design.pictureData))
            fields.fail(QStringLiteral("its picture cannot be read"));
        if (version >= 2 && object.contains(QStringLiteral("sizePercent")))
            design.sizePercent = fields.number("sizePercent", 1, 100);
    }
    problem = fields.problem();
    return design;
}

} // namespace

int projectVersionFor(const WatermarkProject &project)
{
    for (const WatermarkDesign &design : project.watermarks)
        if (!design.timing.isPlain() || design.sizePercent > 0 ||
            (design.isText && (design.style.hasOutline() || design.style.hasShadow())))
            return 2;
    return 1;
}

QByteArray projectDocument(const WatermarkProject &project)
{
    QJsonArray watermarks;
    for (const WatermarkDesign &design : project.watermarks)
        watermarks.append(watermarkObject(design));
    const QJsonObject top{
        {QStringLiteral("format"), formatName},
        {QStringLiteral("version"), projectVersionFor(project)},
        {QStringLiteral("frame"), QJsonObject{{QStringLiteral("width"), project.frame.width()},
                                              {QStringLiteral("height"), project.frame.height()}}},
        {QStringLiteral("watermarks"), watermarks},
    };
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

Outcome readProjectDocument(const QByteArray &document, const QString &fileName, WatermarkProject &project)
{
    const auto damaged = [&fileName](const QString &why) {
        return Outcome::failure(
            QStringLiteral("The watermark project \"%1\" is damaged (%2), so nothing was loaded.")
                .arg(shown(fileName), why));
    };

    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (json.isNull()) {
        // Cut short or garbled: only what says it is a project counts as a damaged one.
        if (!document.trimmed().startsWith('{') || !document.contains(formatName.toUtf8()))
            return notProject(fileName);
        return damaged(QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset));
    }
    const QJsonObject top = json.object();
    if (!json.isObject() || top.value(QStringLiteral("format")).toString() != formatName)
        return notProject(fileName);

    FieldReader fields(top, QString());
    const int version = fields.number("version", 1, std::numeric_limits<int>::max());
    if (fields.problem())
        return damaged(*fields.problem());
    if (version > watermarkProjectVersion)
        return Outcome::failure(
            QStringLiteral("The watermark project \"%1\" was saved by a newer version of Orvantis "
                           "(project format %2; this one reads format %3 and older), so nothing "
                           "was loaded. Please update Orvantis to load it.")
                .arg(shown(fileName))
                .arg(version)
                .arg(watermarkProjectVersion));

    WatermarkProject read;
    FieldReader frame(fields.child("frame"), QStringLiteral("frame: "));
    read.frame =
        QSize(frame.number("width", 1, largestVideoSide), frame.number("height", 1, largestVideoSide));
    if (const QJsonValue list = top.value(QStringLiteral("watermarks")); !list.isArray())
        fields.fail(QStringLiteral("\"watermarks\" is missing"));
    if (fields.problem() || frame.problem())
        return damaged(fields.problem() ? *fields.problem() : *frame.problem());

    const QJsonArray watermarks = top.value(QStringLiteral("watermarks")).toArray();
    for (int i = 0; i < watermarks.size(); ++i) {
        if (!watermarks.at(i).isObject())
            return damaged(QStringLiteral("watermark %1 is not a watermark").arg(i + 1));
        std::optional<QString> problem;
        read.watermarks << readWatermark(watermarks.at(i).toObject(), i + 1, version, problem);
        if (problem)
            return damaged(*problem);
    }
    project = read;
    return Outcome::success();
}

Outcome saveProject(const QString &path, const WatermarkProject &project)
{
    return writeFileDurably(path, projectDocument(project), QStringLiteral("watermark project"));
}

Outcome loadProject(const QString &path, WatermarkProject &project)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("The watermark project \"%1\" could not be read: %2.")
                                    .arg(shown(path), file.errorString()));
    if (file.size() > largestProject)
        return notProject(path);
    const QByteArray document = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Outcome::failure(QStringLiteral("The watermark project \"%1\" could not be read: %2.")
                                    .arg(shown(path), file.errorString()));
    return readProjectDocument(document, path, project);
}
