#include "devicefinder.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>

#include <algorithm>

namespace {

const char *const rootsVariable = "ORVANTIS_DEVICE_ROOTS";

// A root as mount points are written: no trailing "/", links resolved (mounts are listed by
// their real path).
QString rootForm(const QString &root)
{
    const QString canonical = QFileInfo(root).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? root : canonical);
}

bool isBelow(const QString &path, const QString &folder)
{
    return folder == QLatin1String("/") ? path.size() > 1 && path.startsWith(folder)
                                        : path.startsWith(folder + QLatin1Char('/'));
}

// The value of `key` in the comma-separated "key=value" list after the scheme of a
// virtual file system entry.
QString gvfsValue(const QString &entry, const QString &key)
{
    const QStringList pairs = entry.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
    for (const QString &pair : pairs) {
        if (pair.section(QLatin1Char('='), 0, 0) == key)
            return QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toUtf8());
    }
    return {};
}

} // namespace

DeviceFinder::DeviceFinder()
    : DeviceFinder(defaultMediaRoots(), defaultGvfsFolder(), &DeviceFinder::systemVolumes)
{
}

DeviceFinder::DeviceFinder(const QStringList &mediaRoots, const QString &gvfsFolder, VolumeSource volumes)
    : mediaRoots(mediaRoots)
    , gvfsFolder(gvfsFolder)
    , volumes(std::move(volumes))
{
}

QStringList DeviceFinder::defaultMediaRoots()
{
    if (qEnvironmentVariableIsSet(rootsVariable))
        return qEnvironmentVariable(rootsVariable).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return {QStringLiteral("/media"), QStringLiteral("/run/media")};
}

QString DeviceFinder::defaultGvfsFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/gvfs");
}

QList<MountedVolume> DeviceFinder::systemVolumes()
{
    QList<MountedVolume> found;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            found.append({volume.rootPath(), volume.name()});
    }
    return found;
}

QList<MediaDevice> DeviceFinder::devices() const
{
    QStringList roots;
    for (const QString &root : mediaRoots)
        roots << rootForm(root);

    QList<MountedVolume> mounted;
    for (const MountedVolume &volume : volumes()) {
        const QString path = QDir::cleanPath(volume.rootPath);
        const bool underRoot = std::any_of(roots.cbegin(), roots.cend(),
                                           [&](const QString &root) { return isBelow(path, root); });
        if (underRoot)
            mounted.append({path, volume.label});
    }
    std::sort(mounted.begin(), mounted.end(),
              [](const MountedVolume &a, const MountedVolume &b) { return a.rootPath < b.rootPath; });

    QList<MediaDevice> found;
    for (const MountedVolume &volume : std::as_const(mounted)) {
        // A file system mounted inside a device (or the same place twice) is part of it.
        const bool inside = std::any_of(found.cbegin(), found.cend(), [&](const MediaDevice &device) {
            return volume.rootPath == device.path || isBelow(volume.rootPath, device.path);
        });
        if (inside)
            continue;
        const QString label = shownName(volume.label);
        found.append(
            {label.isEmpty() ? shownName(QFileInfo(volume.rootPath).fileName()) : label, volume.rootPath});
    }

    if (!gvfsFolder.isEmpty()) {
        const QFileInfoList entries =
            QDir(gvfsFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString name = gvfsDeviceName(entry.fileName());
            if (!name.isEmpty())
                found.append({name, entry.absoluteFilePath()});
        }
    }
    return found;
}

QString DeviceFinder::gvfsDeviceName(const QString &entry)
{
    const QString scheme = entry.section(QLatin1Char(':'), 0, 0);
    QString kind;
    if (scheme == QLatin1String("mtp"))
        kind = QStringLiteral("Phone or camera");
    else if (scheme == QLatin1String("gphoto2"))
        kind = QStringLiteral("Camera");
    else if (scheme == QLatin1String("afc"))
        kind = QStringLiteral("iPhone or iPad");
    else
        return {};

    const QString host =
        shownName(gvfsValue(entry, QStringLiteral("host")).replace(QLatin1Char('_'), QLatin1Char(' ')));
    // A model name says it all; a bus address ("[usb:001,007]") or Apple's device number
    // says little without the kind.
    if (host.isEmpty())
        return kind;
    if (scheme == QLatin1String("afc") || host.startsWith(QLatin1Char('[')))
        return kind + QStringLiteral(" ") + host;
    return host;
}

QString DeviceFinder::shownName(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return shown.simplified();
}
