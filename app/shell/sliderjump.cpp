#include "sliderjump.h"

#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

int sliderValueAt(int minimum, int maximum, int position, int grooveStart, int grooveLength, int handleLength,
                  bool upsideDown)
{
    const int span = qMax(1, grooveLength - handleLength);
    const int along = qBound(0, position - grooveStart - handleLength / 2, span);
    return QStyle::sliderValueFromPosition(minimum, maximum, along, span, upsideDown);
}

SliderJump::SliderJump(QSlider *slider)
    : QObject(slider)
    , slider(slider)
{
    slider->installEventFilter(this);
}

bool SliderJump::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != slider || event->type() != QEvent::MouseButtonPress || !slider->isEnabled())
        return QObject::eventFilter(watched, event);
    auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);

    // The geometry the slider itself is drawn with, as QSlider builds it.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.maximum = slider->maximum();
    option.minimum = slider->minimum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->orientation() == Qt::Horizontal
                            ? slider->invertedAppearance() != (option.direction == Qt::RightToLeft)
                            : !slider->invertedAppearance();
    option.direction = Qt::LeftToRight;
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    if (slider->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;

    QStyle *style = slider->style();
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    if (handle.contains(press->position().toPoint()))
        return QObject::eventFilter(watched, event);
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const bool horizontal = slider->orientation() == Qt::Horizontal;
    const QPoint at = press->position().toPoint();
    const int value = horizontal ? sliderValueAt(option.minimum, option.maximum, at.x(), groove.x(), groove.width(),
                                                 handle.width(), option.upsideDown)
                                 : sliderValueAt(option.minimum, option.maximum, at.y(), groove.y(), groove.height(),
                                                 handle.height(), option.upsideDown);
    slider->setValue(value);
    emit jumped(value);
    return true;
}
