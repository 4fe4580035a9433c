#pragma once

#include <QString>
#include <QStringList>

// The user guide the studio shows under Help: the sections of its README meant for users,
// compiled into the program. In the README they stand between the lines "<!-- help:begin -->"
// and "<!-- help:end -->"; building and developing stay out.

// The guide's part of `readme`: what lies between the markers, or the whole text when a marker
// is missing, so that a README edited carelessly still gives a guide.
QString userGuideOf(const QString &readme);

// The guide compiled into the program.
QString userGuide();

// The titles of the second-level sections ("## ...") of `markdown`, in order; lines inside
// code blocks are not titles.
QStringList guideSectionTitles(const QString &markdown);
