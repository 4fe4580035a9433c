#pragma once

#include <QApplication>

// The recorder program: starts the capture platform, runs the window until it closes.
class CWebCamApp : public QApplication
{
public:
    CWebCamApp(int &argc, char **argv);

    // Shows "Failed to start application" and returns non-zero when the capture platform
    // cannot start; otherwise runs the window and returns 0 once it has closed.
    int run();
};
