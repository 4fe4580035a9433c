// The main window's Help › Online Tutorials: the user guide that ships with the studio, in a
// window of its own that works without a network.

#include "mainwindow.h"

#include "chelpwindow.h"
#include "userguide.h"

void MainWindow::on_actionONline_Tutorials_triggered()
{
    // One guide window, brought back to the front when it is open already.
    auto *help = findChild<CHelpWindow *>();
    if (!help)
        help = new CHelpWindow(userGuide(), this);
    help->show();
    help->raise();
    help->activateWindow();
}
