// The main window's Device button (and File > Import from Device): importing from a camera,
// phone or memory card the system has mounted.

#include "mainwindow.h"

#include "core/messageboxes.h"
#include "library/cdevicechooser.h"
#include "library/cimportwidget.h"
#include "library/devicefinder.h"

namespace {

const QString noDeviceText =
    QStringLiteral("No camera, phone or memory card is connected.\n\n"
                   "To import from one:\n"
                   "- a camera or phone: connect it with its USB cable and switch it on; unlock a phone and "
                   "choose \"File transfer\" when it asks what the USB connection is for;\n"
                   "- a memory card: insert it into the card reader.\n\n"
                   "Once the computer has opened it, it appears under /media or in the file manager. "
                   "Then press Device again.");

} // namespace

void MainWindow::on_kestrelviewBtn_clicked()
{
    const QList<MediaDevice> devices = DeviceFinder().devices();
    if (devices.isEmpty()) {
        showNotice(noDeviceText);
        return;
    }
    MediaDevice device = devices.first();
    if (devices.size() > 1) {
        CDeviceChooser chooser(devices, this);
        if (chooser.exec() != QDialog::Accepted)
            return;
        device = chooser.chosenDevice();
    }
    // As Import does, only opened on the device's folder.
    on_stopBtn_clicked();
    createImportDialog();
    importDialog->openFolder(device.path);
    importDialog->show();
}
