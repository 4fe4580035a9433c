#pragma once

#include "devicefinder.h"

#include <QDialog>
#include <QList>

class QListWidget;

// Asks which of several connected devices to import from: one row per device, its name, with
// the folder as the row's tip. A double click chooses as OK does.
class CDeviceChooser : public QDialog
{
    Q_OBJECT

public:
    explicit CDeviceChooser(const QList<MediaDevice> &devices, QWidget *parent = nullptr);

    // The device chosen; the first while none is.
    MediaDevice chosenDevice() const;

private:
    QList<MediaDevice> devices;
    QListWidget *list = nullptr;
};
