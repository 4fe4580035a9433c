#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

// The embedded player's dealings with mplayer in slave mode, and its clock and time labels.
// No widgets and no processes: the main window runs what these build.

// mplayer's arguments for playing `video` without end into the native X11 window `windowId`.
// The first video output that works is taken (Xvfb has no Xv adaptor, so x11 is the fallback)
// and -zoom lets x11 scale the picture to the window; -fs keeps its proportions there, with
// black bars beside a picture taller than the window (a turned video) or above a wider one
// (an expand filter for the same purpose was ignored by x11 inside an embedding window).
// The screenshot filter makes the "screenshot" command work and saves the bare frame. The
// video comes after "--", so a name starting with "-" is never read as an option.
QStringList playerArguments(const QString &video, quint64 windowId);

// The commands written to the slave's standard input.
QByteArray screenshotCommand();
// The same while paused: the frame that shows next (after a seek) is the one saved.
QByteArray pausedScreenshotCommand();
QByteArray pauseCommand();
// Seeks to the absolute second `seconds`; a paused video stays paused (on the new frame).
QByteArray seekCommand(int seconds, bool paused = false);
// Asks where the video is, without leaving a pause; the answer is a line positionAnswer reads.
QByteArray positionQuery();
// The seconds of mplayer's answer to positionQuery in `line` ("ANS_TIME_POSITION=12.3", which
// may follow a status line ended by a carriage return); negative when the line holds none.
double positionAnswer(const QByteArray &line);
QByteArray quitCommand();

// The elapsed label for `seconds`: "hh:mm:ss" with the hours always 0, so that it wraps to
// 00:00:00 after 00:59:59 while the slider keeps counting seconds.
QString elapsedText(int seconds);

// The total seconds of a tile's duration text ("Duration: hh:mm:ss", or just "hh:mm:ss");
// 0 when it does not read as a time.
int durationSeconds(const QString &durationText);

// One tick of the player's own one-second clock. Returns the second to show and advances
// `elapsedSeconds`; a count that has passed `totalSeconds` starts again at 0, as the slave
// loops the video.
int clockTick(int &elapsedSeconds, int totalSeconds);
