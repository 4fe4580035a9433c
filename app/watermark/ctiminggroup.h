#pragma once

#include "watermarktiming.h"

#include <QGroupBox>

#include <functional>

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The editors' compact "Timing" group: show from / to, fades, repeat and the moving mark.
// It holds the timing being edited and says when a sound one changes; while what is typed is
// not a timing it says why under the controls and keeps the last sound one.
class CTimingGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit CTimingGroup(QWidget *parent = nullptr);

    // Shows `timing` in the controls (without announcing it).
    void setTiming(const WatermarkTiming &timing);
    WatermarkTiming timing() const { return current; }
    // Why what the controls hold is not a timing; empty while it is one.
    QString problem() const;

    // Where a new seed for a random order comes from (tests give their own).
    void setSeedSource(std::function<quint32()> source) { newSeed = std::move(source); }

    QLineEdit *fromEdit() const { return from; }
    QLineEdit *toEdit() const { return to; }
    QDoubleSpinBox *fadeInBox() const { return fadeIn; }
    QDoubleSpinBox *fadeOutBox() const { return fadeOut; }
    QDoubleSpinBox *showBox() const { return show; }
    QDoubleSpinBox *everyBox() const { return every; }
    QDoubleSpinBox *moveBox() const { return move; }
    QCheckBox *randomBox() const { return random; }
    // The places of the moving mark, 1 to 9 in the grid's order.
    QAction *placeAction(int place) const { return places.value(place - 1); }

signals:
    void timingChanged(const WatermarkTiming &timing);

private:
    void readControls();

    QLineEdit *from = nullptr;
    QLineEdit *to = nullptr;
    QDoubleSpinBox *fadeIn = nullptr;
    QDoubleSpinBox *fadeOut = nullptr;
    QDoubleSpinBox *show = nullptr;
    QDoubleSpinBox *every = nullptr;
    QDoubleSpinBox *move = nullptr;
    QToolButton *placesButton = nullptr;
    QList<QAction *> places;
    QCheckBox *random = nullptr;
    QLabel *problemLabel = nullptr;
    WatermarkTiming current;
    QString currentProblem;
    bool loading = false;
    std::function<quint32()> newSeed;
};
