// mplayer's identify output as the library's probe and the player's size probe read it: the
// lines cut anywhere between reads, the values by position, and the sides and length made of
// them.

#include "fuzzsupport.h"

#include "core/videolimits.h"
#include "library/videoprobe.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    const int chunk = 1 + bytes.byte() % 48;
    const QByteArray output = bytes.rest();

    IdentifyParser whole;
    whole.feed(output);
    IdentifyParser pieces;
    for (qsizetype at = 0; at < output.size(); at += chunk)
        pieces.feed(output.mid(at, chunk));
    const QStringList before{whole.width(), whole.height(), whole.length()};
    fuzz::require(before == QStringList{pieces.width(), pieces.height(), pieces.length()},
                  "values read in pieces are the values read whole");
    whole.finish();

    // What the probes make of the values: sides a video can have, or none; a length as a time.
    for (const QString &value : {whole.width(), whole.height()}) {
        const int side = identifySide(value);
        fuzz::require(side == 0 || isVideoSide(side), "a side is one a video can have, or not known");
    }
    static const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    fuzz::require(clock.match(lengthText(whole.length().toDouble())).hasMatch(), "a length reads hh:mm:ss");

    // The size probe reads each line for its own keys.
    LineBuffer lines;
    QList<QByteArray> all = lines.feed(output);
    all << lines.takeRest();
    for (const QByteArray &line : std::as_const(all)) {
        for (const char *key : {"ID_VIDEO_WIDTH", "ID_VIDEO_HEIGHT", "ID_LENGTH"}) {
            const QString value = identifyValue(line, key);
            fuzz::require(value.isNull() || line.contains(key), "a value comes from its own key's line");
            identifySide(value);
        }
    }
    return 0;
}
