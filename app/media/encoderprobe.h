#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// How a burn-in encodes its video: in software, or on a graphics card through VA-API
// (Intel and AMD under Linux), NVENC (NVIDIA) or Quick Sync (Intel).
enum class EncoderMethod { Software, Vaapi, Nvenc, Qsv };

// "software", "vaapi", "nvenc", "qsv".
QString encoderMethodName(EncoderMethod method);
// The method named `name`; false for a name that is none of the four.
bool encoderMethodFromName(const QString &name, EncoderMethod &method);

// A hardware encoder that can be tried or has worked: its method and, for VA-API, the render
// device it runs on.
struct HardwareEncoder
{
    EncoderMethod method = EncoderMethod::Software;
    QString device;

    bool operator==(const HardwareEncoder &other) const
    {
        return method == other.method && device == other.device;
    }
};

// Every method and device worth a test encode on this computer: VA-API once per render node
// among `renderNodes` (/dev/dri/renderD128 ...), NVENC and Quick Sync once each.
QList<HardwareEncoder> encoderCandidates(const QStringList &renderNodes);

// The render nodes of this computer, in order.
QStringList renderNodes();

// ffmpeg's arguments for encoding one black frame with `encoder` and throwing it away: the
// cheapest proof that the card, its driver and ffmpeg's build work together (ffmpeg lists
// every hardware encoder whether or not one can open).
QStringList encoderTestArguments(const HardwareEncoder &encoder);

// The arguments that make a burn-in encode with `encoder`: those before the input (the
// device), the filter graph ending in an upload to the card where the encoder needs one,
// and the encoder with its options. The watermarks are laid over in software before the
// upload. `graph` may be empty.
struct EncoderArguments
{
    QStringList beforeInput;
    QString graph;
    QStringList encoder;
};
EncoderArguments hardwareEncoderArguments(const HardwareEncoder &encoder, const QString &graph);

// Finds which hardware encoders work by a test encode of each candidate, one after another
// in the background; a test that runs longer than the time allowed counts as failed. What
// it finds is kept for each ffmpeg program, so a program is probed once per run of the
// studio or the tool.
class EncoderProbe : public QObject
{
    Q_OBJECT

public:
    explicit EncoderProbe(QObject *parent = nullptr);
    ~EncoderProbe() override;

    void setCandidates(const QList<HardwareEncoder> &list) { candidates = list; }
    void setTimeLimit(int milliseconds) { limit = milliseconds; }
    // Starts probing with `program`, or reports at once what is known of it.
    void start(const QString &program);
    bool isRunning() const { return running; }

    // What was found for `program`, if it was probed; empty otherwise.
    static QList<HardwareEncoder> known(const QString &program, bool *probed = nullptr);
    static void forget();

signals:
    // The encoders whose test passed, in the order tried.
    void finished(const QList<HardwareEncoder> &working);

private:
    void tryNext();
    void tried(bool passed);

    QList<HardwareEncoder> candidates;
    QList<HardwareEncoder> working;
    QString program;
    int next = 0;
    int limit = 10000;
    bool running = false;
    QProcess *process = nullptr;
};

// The encoder an export uses for the choice `wanted` ("auto", "software", "vaapi", "nvenc",
// "qsv") among those that passed: "auto" takes the first that passed, or software; a method
// that did not pass gives software. `said` tells why when the choice could not be had.
HardwareEncoder chooseEncoder(const QString &wanted, const QList<HardwareEncoder> &working,
                              QString *said = nullptr);
