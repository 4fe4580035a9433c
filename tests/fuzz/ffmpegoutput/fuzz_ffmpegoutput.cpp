// ffmpeg's console output as the burn-in reads it: the facts of a video (its frame size, turn
// and length) and the progress lines, whole or cut anywhere between two reads.

#include "fuzzsupport.h"

#include "core/videolimits.h"
#include "media/burncommand.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    const int chunk = 1 + bytes.byte() % 48;
    const QByteArray output = bytes.rest();

    const VideoFacts facts = parseVideoFacts(output);
    fuzz::require(facts.frame.isEmpty() || isVideoFrame(facts.frame), "the frame is one a video can have");
    fuzz::require(facts.seconds == -1 || (std::isfinite(facts.seconds) && facts.seconds >= 0),
                  "the length is unknown or a time");

    // However ffmpeg's output is cut between reads, the same lines and time come out.
    BurnProgressParser whole;
    whole.feed(output);
    whole.feed("\n");
    BurnProgressParser pieces;
    for (qsizetype at = 0; at < output.size(); at += chunk)
        pieces.feed(output.mid(at, chunk));
    pieces.feed("\n");
    fuzz::require(whole.lastLines() == pieces.lastLines(), "lines read in pieces are the lines read whole");
    fuzz::require(whole.writtenSeconds() == pieces.writtenSeconds(), "the time read in pieces is the same");
    fuzz::require(whole.writtenSeconds() == -1 || std::isfinite(whole.writtenSeconds()),
                  "the time is a number");
    for (const QString &line : whole.lastLines())
        BurnProgressParser::sizeOf(line);
    return 0;
}
