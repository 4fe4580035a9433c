#include "cwebcamapp.h"

#include "capture/gstcaptureplatform.h"
#include "cwebcamdlg.h"

#include <QMessageBox>

#include <cstdio>

CWebCamApp::CWebCamApp(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Orvantis"));
    setApplicationName(QStringLiteral("WebCam"));
}

int CWebCamApp::run()
{
    QString why;
    const HRESULT hr = GstCapturePlatform::startup(&why);
    if (FAILED(hr)) {
        const QString text =
            QStringLiteral("%1 (hr = 0x%2)").arg(QStringLiteral("Failed to start application"), hexCode(hr));
        // Also for whoever started the recorder from a terminal.
        std::fprintf(stderr, "WebCam: %s: %s\n", qPrintable(text), qPrintable(why));
        QMessageBox box(QMessageBox::Critical, applicationName(), text + QStringLiteral("\n\n") + why,
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    GstCapturePlatform platform;
    CWebCamDlg dialog(platform);
    dialog.exec();
    return 0;
}
