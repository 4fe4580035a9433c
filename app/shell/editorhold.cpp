#include "editorhold.h"

#include <QAction>
#include <QEvent>
#include <QWidget>

EditorHold::EditorHold(const QList<QWidget *> &heldParts, const QList<QAction *> &actions, QObject *parent)
    : QObject(parent)
{
    for (QWidget *part : heldParts)
        parts << part;
    // The actions keep their own enabled states (the window changes them meanwhile); only
    // their shortcuts are swallowed while held.
    for (QAction *action : actions)
        action->installEventFilter(this);
}

void EditorHold::setHeld(bool on)
{
    held = on;
    for (QWidget *part : std::as_const(parts)) {
        if (part)
            part->setEnabled(!on);
    }
}

bool EditorHold::eventFilter(QObject *watched, QEvent *event)
{
    if (held && event->type() == QEvent::Shortcut)
        return true;
    return QObject::eventFilter(watched, event);
}
