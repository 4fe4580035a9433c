#include "encoderprobe.h"

#include <QDir>
#include <QProcess>
#include <QTimer>

namespace {

QHash<QString, QList<HardwareEncoder>> &probed()
{
    static QHash<QString, QList<HardwareEncoder>> results;
    return results;
}

} // namespace

QString encoderMethodName(EncoderMethod method)
{
    switch (method) {
    case EncoderMethod::Vaapi:
        return QStringLiteral("vaapi");
    case EncoderMethod::Nvenc:
        return QStringLiteral("nvenc");
    case EncoderMethod::Qsv:
        return QStringLiteral("qsv");
    case EncoderMethod::Software:
        break;
    }
    return QStringLiteral("software");
}

bool encoderMethodFromName(const QString &name, EncoderMethod &method)
{
    for (EncoderMethod each :
         {EncoderMethod::Software, EncoderMethod::Vaapi, EncoderMethod::Nvenc, EncoderMethod::Qsv})
        if (encoderMethodName(each) == name) {
            method = each;
            return true;
        }
    return false;
}

QStringList renderNodes()
{
    QStringList nodes;
    for (const QString &name :
         QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System, QDir::Name))
        nodes << QStringLiteral("/dev/dri/") + name;
    return nodes;
}

QList<HardwareEncoder> encoderCandidates(const QStringList &nodes)
{
    QList<HardwareEncoder> list;
    for (const QString &node : nodes)
        list << HardwareEncoder{EncoderMethod::Vaapi, node};
    list << HardwareEncoder{EncoderMethod::Nvenc, QString()}
         << HardwareEncoder{EncoderMethod::Qsv, QString()};
    return list;
}

EncoderArguments hardwareEncoderArguments(const HardwareEncoder &encoder, const QString &graph)
{
    // The filters run in system memory; the frames go to the card only at the end.
    const auto then = [&graph](const QString &more) {
        return graph.isEmpty() ? more : graph + QLatin1Char(',') + more;
    };
    switch (encoder.method) {
    case EncoderMethod::Vaapi:
        return {{QStringLiteral("-vaapi_device"), encoder.device},
                then(QStringLiteral("format=nv12,hwupload")),
                {QStringLiteral("-c:v"), QStringLiteral("h264_vaapi")}};
    case EncoderMethod::Nvenc:
        // NVENC takes frames from system memory itself.
        return {
            {}, then(QStringLiteral("format=nv12")), {QStringLiteral("-c:v"), QStringLiteral("h264_nvenc")}};
    case EncoderMethod::Qsv:
        return {{QStringLiteral("-init_hw_device"), QStringLiteral("qsv=hw"),
                 QStringLiteral("-filter_hw_device"), QStringLiteral("hw")},
                then(QStringLiteral("format=nv12,hwupload=extra_hw_frames=64")),
                {QStringLiteral("-c:v"), QStringLiteral("h264_qsv")}};
    case EncoderMethod::Software:
        break;
    }
    return {{}, graph, {}};
}

QStringList encoderTestArguments(const HardwareEncoder &encoder)
{
    const EncoderArguments use = hardwareEncoderArguments(encoder, QString());
    return QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin")} +
           use.beforeInput + QStringList{QStringLiteral("-f"),        QStringLiteral("lavfi"),
                                         QStringLiteral("-i"),        QStringLiteral("color=black:s=256x256"),
                                         QStringLiteral("-frames:v"), QStringLiteral("1"),
                                         QStringLiteral("-vf"),       use.graph} +
           use.encoder + QStringList{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
}

EncoderProbe::EncoderProbe(QObject *parent)
    : QObject(parent)
    , candidates(encoderCandidates(renderNodes()))
{
}

EncoderProbe::~EncoderProbe()
{
    if (process) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

QList<HardwareEncoder> EncoderProbe::known(const QString &program, bool *wasProbed)
{
    const auto found = probed().constFind(program);
    if (wasProbed)
        *wasProbed = found != probed().constEnd();
    return found == probed().constEnd() ? QList<HardwareEncoder>() : *found;
}

void EncoderProbe::forget()
{
    probed().clear();
}

void EncoderProbe::start(const QString &ffmpeg)
{
    if (running)
        return;
    program = ffmpeg;
    bool done = false;
    const QList<HardwareEncoder> found = known(program, &done);
    if (done) {
        // Later, so a caller connects first in either case.
        QTimer::singleShot(0, this, [this, found] { emit finished(found); });
        return;
    }
    running = true;
    working.clear();
    next = 0;
    tryNext();
}

void EncoderProbe::tryNext()
{
    if (next >= candidates.size()) {
        running = false;
        probed().insert(program, working);
        emit finished(working);
        return;
    }
    process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    // A driver that hangs in its set-up counts as not working.
    connect(timer, &QTimer::timeout, this, [this] {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
        tried(false);
    });
    connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        tried(status == QProcess::NormalExit && exitCode == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            tried(false);
    });
    timer->start(limit);
    process->start(program, encoderTestArguments(candidates.at(next)));
}

void EncoderProbe::tried(bool passed)
{
    if (passed)
        working << candidates.at(next);
    process->disconnect(this);
    process->deleteLater();
    process = nullptr;
    ++next;
    tryNext();
}

HardwareEncoder chooseEncoder(const QString &wanted, const QList<HardwareEncoder> &working, QString *said)
{
    if (wanted == QLatin1String("auto"))
        return working.isEmpty() ? HardwareEncoder() : working.first();
    EncoderMethod method = EncoderMethod::Software;
    if (!encoderMethodFromName(wanted, method) || method == EncoderMethod::Software)
        return {};
    for (const HardwareEncoder &encoder : working)
        if (encoder.method == method)
            return encoder;
    if (said)
        *said =
            QStringLiteral("the %1 encoder did not work on this computer; encoding in software").arg(wanted);
    return {};
}
