#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the studio's own windows open, so that what the user is working on stays in sight.
// Rectangles are window frames (decorations included) in screen coordinates; the arithmetic
// needs no widgets; the functions from decorationOf on apply it to real windows.

// `frame` moved as little as possible to lie inside `screen`. A frame larger than the screen
// keeps its top or left edge on it, so its title bar can still be reached.
QRect keptInside(const QRect &frame, const QRect &screen);

// The first of `corners` (top-left corners of a frame of `size`) at which the frame lies inside
// `screen` and leaves `keep` uncovered. When none does: the corner whose frame, kept inside the
// screen, covers the least of `keep` (the earlier one on a tie).
QRect clearPlace(const QSize &size, const QList<QPoint> &corners, const QRect &keep, const QRect &screen);

// A watermark editor of `size` beside the preview, its top level with the preview's: over the
// panel left of the preview, else beside the main window `window` on its right, else right of
// the preview over the list of applied watermarks; always inside `screen`. (Left of the main
// window is never clear when left of the preview is not.)
QRect editorPlace(const QSize &size, const QRect &preview, const QRect &window, const QRect &screen);

// A question of `size` that belongs to the window framed by `owner` and must leave the top
// `keepHeight` pixels of it (the fields it asks about) in sight: below the owner, else above
// it, else over its lower part.
QRect questionPlace(const QSize &size, const QRect &owner, int keepHeight, const QRect &screen);

// A window of `size` over the middle of the window framed by `owner`, inside `screen`.
QRect centredOver(const QSize &size, const QRect &owner, const QRect &screen);

// The decoration the window manager puts around the top-level `window`; until `window` has
// been on screen once, that of `shownWindow`, which the same window manager decorated.
QMargins decorationOf(const QWidget *window, const QWidget *shownWindow);

// The frame the top-level `window` would have at its current size with `decoration`.
QSize frameSizeOf(const QWidget *window, const QMargins &decoration);

// Puts the top-level `window` so that, decorated with `decoration`, its frame is `frame`.
void placeWindow(QWidget *window, const QRect &frame, const QMargins &decoration);

// The space of the screen `widget` is on that windows may use.
QRect availableScreenOf(const QWidget *widget);

// Shows the top-level `window` over the middle of `owner` (a window that is on screen).
void showCentredOver(QWidget *window, const QWidget *owner);

// Lets the window system put the shown `widget` on screen and have it painted, for at most
// `limitMs`: work that blocks the event loop afterwards no longer keeps it from appearing.
void waitUntilOnScreen(QWidget *widget, int limitMs = 250);
