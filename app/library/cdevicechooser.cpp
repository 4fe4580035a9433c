#include "cdevicechooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDeviceChooser::CDeviceChooser(const QList<MediaDevice> &devices, QWidget *parent)
    : QDialog(parent)
    , devices(devices)
{
    setObjectName(QStringLiteral("deviceChooser"));
    setWindowTitle(QStringLiteral("Import from Device"));

    auto *question = new QLabel(QStringLiteral("More than one camera, phone or memory card is connected. "
                                               "Which one do you want to import from?"),
                                this);
    question->setWordWrap(true);

    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("deviceList"));
    for (const MediaDevice &device : devices) {
        auto *row = new QListWidgetItem(device.name, list);
        row->setToolTip(QDir::toNativeSeparators(device.path));
    }
    list->setCurrentRow(0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Open"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QListWidget::itemActivated, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(420, 300);
}

MediaDevice CDeviceChooser::chosenDevice() const
{
    return devices.value(qMax(0, list->currentRow()));
}
