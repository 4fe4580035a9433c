/*
 * Builds the Timing group's controls and turns what they hold into a WatermarkTiming. Every line
 * edit, spin box, place action and the check box is connected to readControls. readControls reads
 * all of them into a fresh timing and checks it, then updates which controls are enabled and the
 * problem label. It emits timingChanged only for a sound timing that differs from the one held.
 * setTiming fills the controls with the loading flag raised, so their change signals are dropped,
 * and reads them once at the end.
 */
#include "ctiminggroup.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QToolButton>

#include <cmath>

namespace {

// At 0 the box shows `off` instead of a number, so zero reads as the feature turned off; values
// move in half-second steps with one decimal.
QDoubleSpinBox *secondsBox(double highest, const QString &off)
{
    auto *box = new QDoubleSpinBox;
    box->setRange(0, highest);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" s"));
    box->setSpecialValueText(off);
    box->setAccelerated(true);
    return box;
}

int msOf(const QDoubleSpinBox *box)
{
    // Converts seconds to milliseconds, rounded to the nearest value rather than cut off: 2.5 s
    // gives 2500 and 0.1 s gives 100.
    return int(std::lround(box->value() * 1000));
}

} // namespace

// The default seed source is the global random generator; setSeedSource replaces it.
CTimingGroup::CTimingGroup(QWidget *parent)
    : QGroupBox(QStringLiteral("Timing"), parent)
    , newSeed([] { return QRandomGenerator::global()->generate(); })
{
    setObjectName(QStringLiteral("timingGroup"));
    from = new QLineEdit;
    from->setObjectName(QStringLiteral("timingFromEdit"));
    from->setPlaceholderText(QStringLiteral("start"));
    from->setToolTip(QStringLiteral("Show from this time (1:05 or 65); empty for the start of the video"));
    to = new QLineEdit;
    to->setObjectName(QStringLiteral("timingToEdit"));
    to->setPlaceholderText(QStringLiteral("end"));
    to->setToolTip(QStringLiteral("Show until this time; empty for the end of the video"));
    fadeIn = secondsBox(600, QStringLiteral("none"));
    fadeIn->setToolTip(QStringLiteral("Fade in over this many seconds"));
    fadeOut = secondsBox(600, QStringLiteral("none"));
    fadeOut->setToolTip(QStringLiteral("Fade out over this many seconds"));
    show = secondsBox(3600, QStringLiteral("always"));
    show->setToolTip(QStringLiteral("Repeat: show for this many seconds..."));
    every = secondsBox(3600, QStringLiteral("-"));
    every->setToolTip(QStringLiteral("...every this many seconds"));
    move = secondsBox(3600, QStringLiteral("never"));
    move->setToolTip(QStringLiteral("Change place every this many seconds"));
    random = new QCheckBox(QStringLiteral("Random order"));
    random->setToolTip(QStringLiteral("Visit the places in a shuffled order, the same one every export"));

    placesButton = new QToolButton;
    placesButton->setText(QStringLiteral("Places"));
    placesButton->setToolTip(
        QStringLiteral("The places the moving mark visits (none ticked: the four corners)"));
    placesButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(placesButton);
    const QStringList names{
        QStringLiteral("Top left"),    QStringLiteral("Top centre"),    QStringLiteral("Top right"),
        QStringLiteral("Centre left"), QStringLiteral("Centre"),        QStringLiteral("Centre right"),
        QStringLiteral("Bottom left"), QStringLiteral("Bottom centre"), QStringLiteral("Bottom right")};
    // The nine actions are stored in the grid's order, so action i stands for place i + 1.
    for (const QString &name : names) {
        QAction *action = menu->addAction(name);
        action->setCheckable(true);
        places << action;
        connect(action, &QAction::toggled, this, &CTimingGroup::readControls);
    }
    placesButton->setMenu(menu);

    problemLabel = new QLabel;
    problemLabel->setObjectName(QStringLiteral("timingProblem"));
    problemLabel->setWordWrap(true);
    problemLabel->setStyleSheet(QStringLiteral("color: #ff8a80;"));
    // Stays hidden until readControls finds a problem.
    problemLabel->hide();

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("Show from")));
    range->addWidget(from);
    range->addWidget(new QLabel(QStringLiteral("to")));
    range->addWidget(to);
    grid->addLayout(range, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Fade in")), 1, 0);
    grid->addWidget(fadeIn, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("out")), 1, 2);
    grid->addWidget(fadeOut, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Repeat: show")), 2, 0);
    grid->addWidget(show, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("every")), 2, 2);
    grid->addWidget(every, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("Change place every")), 3, 0);
    grid->addWidget(move, 3, 1);
    auto *moving = new QHBoxLayout;
    moving->addWidget(placesButton);
    moving->addWidget(random);
    grid->addLayout(moving, 3, 2, 1, 2);
    grid->addWidget(problemLabel, 4, 0, 1, 4);

    // readControls does not run here, so the held timing stays default-constructed until setTiming
    // or a first edit.
    for (QLineEdit *edit : {from, to})
        connect(edit, &QLineEdit::textChanged, this, &CTimingGroup::readControls);
    for (QDoubleSpinBox *box : {fadeIn, fadeOut, show, every, move})
        connect(box, &QDoubleSpinBox::valueChanged, this, &CTimingGroup::readControls);
    connect(random, &QCheckBox::toggled, this, &CTimingGroup::readControls);
}

void CTimingGroup::setTiming(const WatermarkTiming &timing)
{
    // Each setter below fires a change signal. Without the flag, readControls would read
    // half-filled controls and could emit a timing that mixes old and new values.
    loading = true;
    // A start of 0 and a negative end show as empty fields, which readControls reads back as 0 and
    // -1.
    from->setText(timing.fromMs > 0 ? clockText(timing.fromMs) : QString());
    to->setText(timing.toMs >= 0 ? clockText(timing.toMs) : QString());
    fadeIn->setValue(timing.fadeInMs / 1000.0);
    fadeOut->setValue(timing.fadeOutMs / 1000.0);
    show->setValue(timing.showMs / 1000.0);
    every->setValue(timing.everyMs / 1000.0);
    move->setValue(timing.moveEveryMs / 1000.0);
    for (int i = 0; i < places.size(); ++i)
        places.at(i)->setChecked(timing.movePlaces.contains(i + 1));
    random->setChecked(timing.randomOrder);
    // The timing is held before the reading, so readControls keeps a random order's seed and emits
    // nothing when the controls read back this same timing.
    current = timing;
    loading = false;
    readControls();
}

QString CTimingGroup::problem() const
{
    return currentProblem;
}

void CTimingGroup::readControls()
{
    if (loading)
        return;
    WatermarkTiming timing;
    QString problem;
    // An empty field gives the default. Unreadable text gives the default plus a message, and when
    // both fields are unreadable the end's message is the one kept.
    const auto readTime = [&problem](const QLineEdit *edit, int empty, const QString &what) {
        if (edit->text().trimmed().isEmpty())
            return empty;
        const std::optional<int> ms = parseClock(edit->text());
        if (!ms) {
            problem = QStringLiteral("The %1 is not a time: write it as 1:05, 1:05.5 or 65.").arg(what);
            return empty;
        }
        return *ms;
    };
    timing.fromMs = readTime(from, 0, QStringLiteral("start"));
    timing.toMs = readTime(to, -1, QStringLiteral("end"));
    timing.fadeInMs = msOf(fadeIn);
    timing.fadeOutMs = msOf(fadeOut);
    timing.showMs = msOf(show);
    timing.everyMs = msOf(every);
    timing.moveEveryMs = msOf(move);
    for (int i = 0; i < places.size(); ++i)
        if (places.at(i)->isChecked())
            timing.movePlaces << i + 1;
    // Seed example: ticking Random order when it was off draws a new seed, editing anything else
    // while it stays ticked keeps the old seed, and unticking sets 0.
    timing.randomOrder = random->isChecked();
    // A seed is kept while the order stays random, so the marks go where they went before.
    timing.seed = timing.randomOrder ? (current.randomOrder ? current.seed : newSeed()) : 0;
    // timingProblem is consulted only when both times parsed, so a parse message always wins.
    if (problem.isEmpty())
        if (const std::optional<QString> unsound = timingProblem(timing))
            problem = QStringLiteral("This timing cannot be used: %1.").arg(*unsound);

    // Disabled controls are still read above, so their values stay in the timing.
    every->setEnabled(timing.showMs > 0);
    placesButton->setEnabled(timing.moveEveryMs > 0);
    random->setEnabled(timing.moveEveryMs > 0);
    currentProblem = problem;
    problemLabel->setText(problem);
    problemLabel->setVisible(!problem.isEmpty());
    // An unsound timing leaves the last sound one held and unannounced.
    if (!problem.isEmpty() || timing == current)
        return;
    current = timing;
    emit timingChanged(current);
}
