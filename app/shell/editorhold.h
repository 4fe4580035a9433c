#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

// While a watermark editor is open the main window waits for it, as it would behind a modal
// dialog, except the preview, where the watermark is dragged and nudged: the window's other
// parts are disabled and its shortcuts do nothing.
class EditorHold : public QObject
{
    Q_OBJECT

public:
    EditorHold(const QList<QWidget *> &parts, const QList<QAction *> &actions, QObject *parent = nullptr);

    void setHeld(bool on);
    bool isHeld() const { return held; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QWidget>> parts;
    bool held = false;
};
