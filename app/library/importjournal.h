#pragma once

#include "xmlparser.h"

#include "core/outcome.h"

#include <QList>
#include <QString>

// An import writes the library document once, when its run ends. Until then every video it
// has registered is noted here, each note on the disk before the next video is copied, so
// that a run cut short (a crash, a power cut, the studio killed) loses none of them: the next
// start puts them into the library.
namespace ImportJournal {

// The file of notes, beside the library document.
QString path();

// Notes the entry `item` for the library list.
Outcome note(const MediaItem &item);

// The entries noted, in order; a note cut off by the interruption is left out.
QList<MediaItem> read();

// Forgets every note; called once the library document holds them.
void clear();

// At start: adds to the library list the noted entries it does not hold yet whose video is
// still there, then forgets the notes. On failure the notes are kept for the next start and
// the outcome says what was not added.
Outcome recover();

} // namespace ImportJournal
