#pragma once

class QObject;
class QProcess;

// Makes the tool that `process` starts end together with the studio, however the studio ends
// (a crash or a kill included): the system kills the tool the moment the thread that started
// it is gone. Call it before start(), and start tools from the GUI thread, which lasts as long
// as the studio. Every tool the studio waits on or reads from is started this way.
void endWithStudio(QProcess &process);

// Ends the tool of `process` at once: `listener` hears nothing more from it, and the call
// returns once the tool is gone (or `limitMs` has passed), so nothing it writes outlives
// what owns it.
void stopTool(QProcess &process, const QObject *listener, int limitMs);
