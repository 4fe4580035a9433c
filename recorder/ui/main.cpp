#include "core/commandline.h"
#include "core/platform.h"
#include "cwebcamapp.h"

namespace {

ProgramUsage recorderUsage()
{
    return {QStringLiteral("WebCam"), applicationVersion(),
            QStringLiteral("The Orvantis webcam recorder: records a clip from the camera and hands it\n"
                           "to the running studio, which adds it to its library. The studio starts\n"
                           "it from its Camera button."),
            QString(), QString()};
}

} // namespace

int main(int argc, char *argv[])
{
    // --help and --version answer before a display is opened.
    const CommandLineRequest early = readCommandLine(recorderUsage(), argumentList(argc, argv));
    if (early.kind == CommandLineRequest::ShowHelp || early.kind == CommandLineRequest::ShowVersion)
        return *answerCommandLine(early);

    // The preview is drawn by an X11 video sink; on a Wayland desktop the recorder runs
    // through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    CWebCamApp app(argc, argv);
    if (const std::optional<int> status =
            answerCommandLine(readCommandLine(recorderUsage(), QCoreApplication::arguments())))
        return *status;
    QGuiApplication::setDesktopFileName(applicationId() + QStringLiteral(".WebCam"));
    return app.run();
}
