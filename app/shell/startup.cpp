#include "startup.h"

#include "core/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

QPoint splashPosition(const QRect &desktop, const QSize &splash)
{
    return {(desktop.width() - splash.width()) / 2, (desktop.height() - splash.height()) / 2};
}

QPoint mainWindowPosition(const QRect &desktop)
{
    // QRect's right() and bottom() are width - 1 and height - 1, as the placement rule expects.
    const int cx = (desktop.left() + desktop.right()) / 2;
    const int cy = (desktop.top() + desktop.bottom()) / 2;
    return {cx / 5, cy / 5};
}

ProgramUsage studioUsage()
{
    return {QStringLiteral("Orvantis"), applicationVersion(),
            QStringLiteral("Orvantis, a studio that burns text and picture watermarks into videos.\n"
                           "Each VIDEO is imported into the library once the window is up, as if\n"
                           "it were dropped on the window."),
            QStringLiteral("VIDEO"), QStringLiteral("A video file, or a folder of videos, to import.")};
}

QStringList commandLineFiles(const QStringList &operands, const QString &workingFolder)
{
    QStringList files;
    const QDir base(workingFolder);
    for (const QString &operand : operands) {
        if (operand.isEmpty())
            continue;
        if (operand.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(operand);
            const bool here = url.host().isEmpty() ||
                              url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
            if (url.isValid() && url.isLocalFile() && here)
                files << QDir::cleanPath(base.absoluteFilePath(url.path(QUrl::FullyDecoded)));
            continue;
        }
        files << QDir::cleanPath(base.absoluteFilePath(operand));
    }
    return files;
}
