#include "sharewidget.h"

CShareWidget::CShareWidget(QWidget *parent)
    : QWidget(parent)
{
}

void CShareWidget::applyDarkStyle()
{
    setObjectName(QStringLiteral("this"));
    setStyleSheet(shareDialogStyle(QStringLiteral("QWidget")));
}

void CShareWidget::dispose()
{
    if (!isWaiting()) {
        delete this;
        return;
    }
    disposing = true;
    hide();
}

CShareWidget::BusyScope::BusyScope(CShareWidget *widget)
    : widget(widget)
{
    ++widget->busy;
}

CShareWidget::BusyScope::~BusyScope()
{
    // The outermost wait has ended: a dialog that was let go may go now, once the event
    // loop of its caller has the control again.
    if (--widget->busy == 0 && widget->disposing)
        widget->deleteLater();
}

QString shareDialogStyle(const QString &className)
{
    return QStringLiteral("%1#this { background-color: rgb(76, 76, 76); }\n"
                          "QLabel, QCheckBox, QGroupBox { color: rgb(200, 200, 200); }")
        .arg(className);
}
