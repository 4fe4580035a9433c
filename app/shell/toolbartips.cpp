#include "toolbartips.h"

#include <QEvent>
#include <QPushButton>

ToolbarTips::ToolbarTips(Reason reason, QObject *parent)
    : QObject(parent)
    , reason(std::move(reason))
{
}

void ToolbarTips::watch(QPushButton *button)
{
    ownTips.insert(button, button->toolTip());
    button->installEventFilter(this);
}

QString ToolbarTips::tipFor(const QPushButton *button) const
{
    const QString own = ownTips.value(button);
    if (button->isEnabled())
        return own;
    const QString needed = reason ? reason(button) : QString();
    return needed.isEmpty() ? own : needed;
}

bool ToolbarTips::eventFilter(QObject *watched, QEvent *event)
{
    // Tips show for disabled buttons too; the button's own handling then shows this text.
    if (event->type() == QEvent::ToolTip) {
        if (auto *button = qobject_cast<QPushButton *>(watched); button && ownTips.contains(button))
            button->setToolTip(tipFor(button));
    }
    return QObject::eventFilter(watched, event);
}
