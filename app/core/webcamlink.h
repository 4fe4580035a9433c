#pragma once

#include <QtGlobal>

// The local link between the studio and the webcam recorder. Each message travels on a
// connection of its own: the recorder connects, sends one bare ASCII word (no terminator),
// reads one reply and closes.
namespace WebcamLink {

constexpr quint16 defaultPort = 9991;

// Recorder to studio.
constexpr char doneMessage[] = "done";
constexpr char statusMessage[] = "status";
// Studio to recorder.
constexpr char thanksReply[] = "Thanks";
constexpr char okReply[] = "ok";
constexpr char waitReply[] = "wait";

// Either end reads at most this many bytes of one message; no message of the link, even
// with stray bytes around it, is longer.
constexpr int maxMessageBytes = 31;

// The port both ends use: 9991, or the value of ORVANTIS_WEBCAM_PORT when that is a port
// number (tests give every run its own, 0 letting the system choose).
quint16 port();

} // namespace WebcamLink
