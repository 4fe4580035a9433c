#include "core/platform.h"
#include "core/windowplacement.h"
#include "library/cimportwidget.h"
#include "shell/csplashwidget.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QScreen>

int main(int argc, char *argv[])
{
    // --help and --version answer before a display is opened, so a terminal without one gets
    // them too; anything else waits until Qt has taken its own options.
    const CommandLineRequest early = readCommandLine(studioUsage(), argumentList(argc, argv));
    if (early.kind == CommandLineRequest::ShowHelp || early.kind == CommandLineRequest::ShowVersion)
        return *answerCommandLine(early);

    // The web engine of the Facebook login shares OpenGL contexts; it must be said before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The splash stands 3 s from here, while the window loads the library behind it.
    const QDeadlineTimer shownBy(3000);
    const CommandLineRequest request = readCommandLine(studioUsage(), QCoreApplication::arguments());
    if (const std::optional<int> status = answerCommandLine(request))
        return *status;
    const QStringList files = commandLineFiles(request.operands, QDir::currentPath());

    QApplication::setOrganizationName(QStringLiteral("Orvantis"));
    QApplication::setApplicationName(QStringLiteral("Orvantis"));
    QApplication::setApplicationVersion(applicationVersion());
    // Ties the windows to the desktop entry and its icon (the Wayland app id, the task bar).
    QGuiApplication::setDesktopFileName(applicationId());
    QApplication::setWindowIcon(
        QIcon(QStringLiteral(":/image/watermarkimages/ButtonIcons/appicon_lumivane_01_256x256.png")));

    const QRect desktop(QPoint(0, 0), QGuiApplication::primaryScreen()->size());
    CSplashWidget splash;
    splash.setAttribute(Qt::WA_TranslucentBackground);
    splash.move(splashPosition(desktop, splash.size()));

    // On screen before the library is read, so a large one never leaves the screen empty.
    splash.show();
    waitUntilOnScreen(&splash);
    // Building the window lays out the data folder and loads the library; it shows itself
    // when the splash's time is up, or at once if the loading took longer.
    MainWindow window(shownBy);
    QObject::connect(&window, &MainWindow::stopProcess, &splash, &QWidget::close);
    window.move(mainWindowPosition(desktop));

    // Files handed over by "Open with" or typed after the program's name are imported as
    // dropped files are, once the window is there to show how it goes.
    if (!files.isEmpty()) {
        QObject::connect(
            &window, &MainWindow::stopProcess, &window,
            [&window, files] { window.importDialogWidget()->importPaths(files); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }

    return app.exec();
}
