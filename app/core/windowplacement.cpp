#include "windowplacement.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

qint64 coveredArea(const QRect &frame, const QRect &keep)
{
    const QRect both = frame.intersected(keep);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

} // namespace

QRect keptInside(const QRect &frame, const QRect &screen)
{
    QRect moved = frame;
    if (moved.right() > screen.right())
        moved.moveRight(screen.right());
    if (moved.bottom() > screen.bottom())
        moved.moveBottom(screen.bottom());
    if (moved.left() < screen.left())
        moved.moveLeft(screen.left());
    if (moved.top() < screen.top())
        moved.moveTop(screen.top());
    return moved;
}

QRect clearPlace(const QSize &size, const QList<QPoint> &corners, const QRect &keep, const QRect &screen)
{
    QRect best;
    qint64 bestCovered = -1;
    for (const QPoint &corner : corners) {
        const QRect frame(corner, size);
        if (screen.contains(frame) && !frame.intersects(keep))
            return frame;
        const QRect inside = keptInside(frame, screen);
        const qint64 covered = coveredArea(inside, keep);
        if (bestCovered < 0 || covered < bestCovered) {
            best = inside;
            bestCovered = covered;
        }
    }
    return best;
}

QRect centredOver(const QSize &size, const QRect &owner, const QRect &screen)
{
    const QPoint corner(owner.left() + (owner.width() - size.width()) / 2,
                        owner.top() + (owner.height() - size.height()) / 2);
    return keptInside(QRect(corner, size), screen);
}

QRect editorPlace(const QSize &size, const QRect &preview, const QRect &window, const QRect &screen)
{
    // Level with the preview, moved up only as far as the screen's bottom edge asks.
    const int top = keptInside(QRect(QPoint(screen.left(), preview.top()), size), screen).top();
    return clearPlace(size,
                      {QPoint(preview.left() - size.width(), top), QPoint(window.right() + 1, top),
                       QPoint(preview.right() + 1, top)},
                      preview, screen);
}

QRect questionPlace(const QSize &size, const QRect &owner, int keepHeight, const QRect &screen)
{
    const int left = owner.left() + (owner.width() - size.width()) / 2;
    const QRect keep(owner.topLeft(), QSize(owner.width(), qBound(0, keepHeight, owner.height())));
    return clearPlace(size,
                      {QPoint(left, owner.bottom() + 1), QPoint(left, owner.top() - size.height()),
                       QPoint(left, owner.bottom() + 1 - size.height())},
                      keep, screen);
}

QMargins decorationOf(const QWidget *window, const QWidget *shownWindow)
{
    const auto margins = [](const QWidget *w) {
        const QRect frame = w->frameGeometry();
        const QRect inner = w->geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    };
    // A window keeps what it learnt of its frame when it is hidden again.
    if (window && !margins(window).isNull())
        return margins(window);
    return shownWindow ? margins(shownWindow) : QMargins();
}

QSize frameSizeOf(const QWidget *window, const QMargins &decoration)
{
    const QSize inner = window->size().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
    return inner.grownBy(decoration);
}

void placeWindow(QWidget *window, const QRect &frame, const QMargins &decoration)
{
    // The inner geometry, not move(): before a window was first mapped Qt cannot know its frame,
    // and would take the frame's corner for the inner one.
    window->setGeometry(QRect(frame.topLeft() + QPoint(decoration.left(), decoration.top()), window->size()));
}

QRect availableScreenOf(const QWidget *widget)
{
    QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void showCentredOver(QWidget *window, const QWidget *owner)
{
    // Its size as it will show: style sheets applied and the layout settled.
    window->ensurePolished();
    if (QLayout *layout = window->layout())
        layout->activate();
    window->adjustSize();
    const QMargins decoration = decorationOf(window, owner);
    placeWindow(
        window,
        centredOver(frameSizeOf(window, decoration), owner->frameGeometry(), availableScreenOf(owner)),
        decoration);
    window->show();
}

void waitUntilOnScreen(QWidget *widget, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    QCoreApplication::processEvents();
    while (widget->isVisible() && !(widget->windowHandle() && widget->windowHandle()->isExposed()) &&
           !deadline.hasExpired()) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    // The expose just seen is answered with a paint, which goes out with these events.
    QCoreApplication::processEvents();
}
