#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A camera, phone or memory card the system has mounted: a name to show and the folder that
// holds its files.
struct MediaDevice
{
    QString name;
    QString path;

    bool operator==(const MediaDevice &other) const { return name == other.name && path == other.path; }
};

// A file system mounted now: where, and its label ("" when it has none).
struct MountedVolume
{
    QString rootPath;
    QString label;
};

// Finds the cameras, phones and memory cards mounted now. Two places hold them:
// - the media roots, below which the desktop mounts memory cards, USB sticks and cameras that
//   show up as drives (/media/<user>/<label> on Debian, /run/media/<user>/<label> elsewhere);
//   every file system mounted below one is a device;
// - the desktop's virtual file system folder ($XDG_RUNTIME_DIR/gvfs), where phones and cameras
//   that talk MTP, PTP or Apple's protocol appear as one folder each ("mtp:host=...").
// ORVANTIS_DEVICE_ROOTS, folders separated by ":", replaces the media roots (tests use a fake
// /media). Nothing here touches a device beyond listing the folder of the virtual file system.
class DeviceFinder
{
public:
    using VolumeSource = std::function<QList<MountedVolume>()>;

    // The system's media roots, virtual file system folder and mounts.
    DeviceFinder();
    DeviceFinder(const QStringList &mediaRoots, const QString &gvfsFolder, VolumeSource volumes);

    // Mounted devices first, then those of the virtual file system, each group by path.
    QList<MediaDevice> devices() const;

    // ORVANTIS_DEVICE_ROOTS, or /media and /run/media.
    static QStringList defaultMediaRoots();
    // $XDG_RUNTIME_DIR/gvfs; "" when there is no runtime folder.
    static QString defaultGvfsFolder();
    // What the system has mounted now.
    static QList<MountedVolume> systemVolumes();

    // The name to show for the entry `entry` of the virtual file system folder
    // ("mtp:host=Google_Pixel_7_2828" gives "Google Pixel 7 2828"); "" for an entry that is
    // no phone or camera (a network share, say).
    static QString gvfsDeviceName(const QString &entry);
    // `text` fit to be shown on one line: control and direction-changing characters, which a
    // label or a device's own name may carry, become spaces.
    static QString shownName(const QString &text);

private:
    QStringList mediaRoots;
    QString gvfsFolder;
    VolumeSource volumes;
};
