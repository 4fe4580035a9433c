#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QPushButton;

// The tool tips of icon buttons: what a button does while it can be used, and what the user
// has to do first while it cannot. The reason is asked for when the tip is about to show, so
// it fits the moment even when the button's state came about long before.
class ToolbarTips : public QObject
{
    Q_OBJECT

public:
    // What `button` needs first; empty when there is nothing to tell.
    using Reason = std::function<QString(const QPushButton *button)>;

    explicit ToolbarTips(Reason reason, QObject *parent = nullptr);

    // Takes over the tips of `button`; its own tip is what it says while it is enabled.
    void watch(QPushButton *button);
    // The tip `button` shows now.
    QString tipFor(const QPushButton *button) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Reason reason;
    QHash<const QPushButton *, QString> ownTips;
};
