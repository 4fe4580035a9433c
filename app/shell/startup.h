#pragma once

#include "core/commandline.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

class QWidget;

// Where the start-up windows appear on a desktop of the given geometry.

// The splash window: centred on the desktop.
QPoint splashPosition(const QRect &desktop, const QSize &splash);

// The main window: a fifth of the way to the desktop's centre point.
QPoint mainWindowPosition(const QRect &desktop);

// What `Orvantis --help` says.
ProgramUsage studioUsage();

// The files named on the studio's command line (paths, or file: URLs as a file manager may
// hand them over), as absolute paths against `workingFolder`. A file: URL of another host is
// left out: only files on this computer are imported.
QStringList commandLineFiles(const QStringList &operands, const QString &workingFolder);
