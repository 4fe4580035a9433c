#pragma once

class QProcess;

// Makes the tool that `process` starts end together with the studio, however the studio ends
// (a crash or a kill included): the system kills the tool the moment the thread that started
// it is gone. Call it before start(), and start tools from the GUI thread, which lasts as long
// as the studio. Every tool the studio waits on or reads from is started this way.
void endWithStudio(QProcess &process);
