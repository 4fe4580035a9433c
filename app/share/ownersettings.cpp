#include "ownersettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

void prepareOwnerOnly(const QSettings &settings)
{
    const QString path = settings.fileName();
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Should this fail, the write makes the file and syncOwnerOnly restricts it.
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
}

void syncOwnerOnly(QSettings &settings)
{
    settings.sync();
    if (QFileInfo::exists(settings.fileName()))
        QFile::setPermissions(settings.fileName(), ownerOnly);
}
