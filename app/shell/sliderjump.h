#pragma once

#include <QObject>

class QSlider;

// Makes a click on a slider's groove move the handle straight to the clicked place (instead
// of a page step towards it) and say so, so that a time slider seeks where the user points.
// A press on the handle itself still drags it as usual.
class SliderJump : public QObject
{
    Q_OBJECT

public:
    explicit SliderJump(QSlider *slider);

signals:
    // The handle was put at `value` by a click on the groove.
    void jumped(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSlider *slider;
};

// The value a click at `position` (along the slider, in its pixels) stands for, on a groove
// starting at `grooveStart` and `grooveLength` long whose handle is `handleLength` long: the
// value that puts the handle's middle under the click.
int sliderValueAt(int minimum, int maximum, int position, int grooveStart, int grooveLength, int handleLength,
                  bool upsideDown = false);
