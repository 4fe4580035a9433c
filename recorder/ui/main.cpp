#include "cwebcamapp.h"

int main(int argc, char *argv[])
{
    // The preview is drawn by an X11 video sink; on a Wayland desktop the recorder runs
    // through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    CWebCamApp app(argc, argv);
    return app.run();
}
