#pragma once

#include "core/outcome.h"
#include "watermarkdesign.h"

#include <QByteArray>
#include <QString>

// Watermark project files (.wlt): the applied watermarks, in order, as a JSON document with
// a format name and version, pictures embedded, so a design made once can go onto other
// videos, on this computer or another. No widgets: the command-line tool reads them too.

// The newest format version this build reads and writes. A project that uses nothing newer than
// version 1 knew (no timing) is still written as version 1, so older studios keep reading it.
constexpr int watermarkProjectVersion = 2;

// The version `project` is written as: the oldest that holds all it uses.
int projectVersionFor(const WatermarkProject &project);

// The JSON document of `project`.
QByteArray projectDocument(const WatermarkProject &project);

// Reads the project document of the file `fileName` (named in the messages). Refuses, with the
// reason, anything that is not a project, is damaged, or comes from a newer version; `project`
// is then left as it was.
Outcome readProjectDocument(const QByteArray &document, const QString &fileName, WatermarkProject &project);

// Writes `project` to `path` whole or not at all (an older file there stays as it was).
Outcome saveProject(const QString &path, const WatermarkProject &project);

// Reads the project file at `path`; the message names the file when it is refused.
Outcome loadProject(const QString &path, WatermarkProject &project);
