#include "library/devicefinder.h"
#include "mountfixture.h"
#include "testutils.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<MediaDevice>)

namespace {

// Sets an environment variable for as long as it lives.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : name(name)
        , old(qgetenv(name))
        , wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (wasSet)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    const char *name;
    QByteArray old;
    bool wasSet;
};

// "path|label" rows as volumes, "name|path" rows as devices.
QList<MountedVolume> volumesOf(const QStringList &rows)
{
    QList<MountedVolume> volumes;
    for (const QString &row : rows)
        volumes.append({row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1)});
    return volumes;
}

QStringList rowsOf(const QList<MediaDevice> &devices)
{
    QStringList rows;
    for (const MediaDevice &device : devices)
        rows << device.name + QLatin1Char('|') + device.path;
    return rows;
}

} // namespace

class TestDeviceFinder : public QObject
{
    Q_OBJECT

private slots:
    void mountsBelowTheRoots_data();
    void mountsBelowTheRoots();
    void gvfsNames_data();
    void gvfsNames();
    void gvfsFolderEntries();
    void rootsFromTheEnvironment();
    void realMounts_data();
    void realMounts();
};

void TestDeviceFinder::mountsBelowTheRoots_data()
{
    QTest::addColumn<QStringList>("volumes");
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QStringList>("found");

    const QStringList standard{"/media", "/run/media"};
    QTest::newRow("card on a Debian desktop")
        << QStringList{"/|", "/home|", "/boot/efi|", "/media/anna/CANON_DC|CANON_DC"} << standard
        << QStringList{"CANON_DC|/media/anna/CANON_DC"};
    QTest::newRow("no label: the folder's name") << QStringList{"/run/media/anna/3AB1-22F0|"} << standard
                                                 << QStringList{"3AB1-22F0|/run/media/anna/3AB1-22F0"};
    QTest::newRow("spaces in the name") << QStringList{"/media/anna/My Card|My Card"} << standard
                                        << QStringList{"My Card|/media/anna/My Card"};
    QTest::newRow("the root itself is no device")
        << QStringList{"/media|", "/run/media|"} << standard << QStringList{};
    QTest::newRow("look-alike folders")
        << QStringList{"/media2/stick|", "/run/mediaX/y|", "/mediastick|"} << standard << QStringList{};
    QTest::newRow("a mount inside a device counts once")
        << QStringList{"/media/a/CARD/inner|INNER", "/media/a/CARD|CARD"} << standard
        << QStringList{"CARD|/media/a/CARD"};
    QTest::newRow("mounted twice") << QStringList{"/media/a/CARD|", "/media/a/CARD/|"} << standard
                                   << QStringList{"CARD|/media/a/CARD"};
    QTest::newRow("several, by path") << QStringList{"/run/media/b/Z|", "/media/a/Y|"} << standard
                                      << QStringList{"Y|/media/a/Y", "Z|/run/media/b/Z"};
    QTest::newRow("root written with a slash")
        << QStringList{"/media/a/CARD|"} << QStringList{"/media/"} << QStringList{"CARD|/media/a/CARD"};
    QTest::newRow("no roots") << QStringList{"/media/a/CARD|"} << QStringList{} << QStringList{};
    // Labels are the device's own words: nothing in them may break or turn the line.
    QTest::newRow("control characters in a label")
        << QStringList{QStringLiteral("/media/a/CARD|Holiday\n\x1b[31mCard\t2")} << standard
        << QStringList{"Holiday [31mCard 2|/media/a/CARD"};
    QTest::newRow("direction override in a label")
        << QStringList{QStringLiteral("/media/a/CARD|photos\u202Egpj.exe")} << standard
        << QStringList{"photos gpj.exe|/media/a/CARD"};
    QTest::newRow("a label of nothing but control characters: the folder's name")
        << QStringList{QStringLiteral("/media/a/CARD|\r\n")} << standard << QStringList{"CARD|/media/a/CARD"};
}

void TestDeviceFinder::mountsBelowTheRoots()
{
    QFETCH(QStringList, volumes);
    QFETCH(QStringList, roots);
    QFETCH(QStringList, found);
    const DeviceFinder finder(roots, QString(), [&] { return volumesOf(volumes); });
    QCOMPARE(rowsOf(finder.devices()), found);
}

void TestDeviceFinder::gvfsNames_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::newRow("phone") << "mtp:host=Google_Pixel_7_28281FDH2002ER"
                           << "Google Pixel 7 28281FDH2002ER";
    QTest::newRow("camera by model") << "gphoto2:host=Canon_Inc._Canon_Digital_Camera"
                                     << "Canon Inc. Canon Digital Camera";
    QTest::newRow("camera by bus address") << "gphoto2:host=%5Busb%3A001%2C007%5D"
                                           << "Camera [usb:001,007]";
    QTest::newRow("iPhone") << "afc:host=00008030-001A2D1E0E3A802E,port=3"
                            << "iPhone or iPad 00008030-001A2D1E0E3A802E";
    QTest::newRow("no host") << "mtp:"
                             << "Phone or camera";
    QTest::newRow("network share") << "smb-share:server=nas,share=videos"
                                   << "";
    QTest::newRow("remote folder") << "sftp:host=example.org,user=anna"
                                   << "";
    QTest::newRow("no scheme") << "Pixel"
                               << "";
    QTest::newRow("line break and escape in the name") << "mtp:host=Evil%0A%1B%5B2JName"
                                                       << "Evil [2JName";
    QTest::newRow("direction override in the name") << "mtp:host=%E2%80%AEgpj.exe"
                                                    << "gpj.exe";
}

void TestDeviceFinder::gvfsNames()
{
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QCOMPARE(DeviceFinder::gvfsDeviceName(entry), name);
}

void TestDeviceFinder::gvfsFolderEntries()
{
    QTemporaryDir place;
    const QString gvfs = place.filePath(QStringLiteral("run/gvfs"));
    for (const char *entry :
         {"mtp:host=Pixel_7", "smb-share:server=nas,share=videos", "gphoto2:host=Nikon_Z50"})
        QVERIFY(QDir().mkpath(gvfs + QLatin1Char('/') + QLatin1String(entry)));
    QVERIFY(writeFile(gvfs + QStringLiteral("/mtp:host=a_file"), "not a device"));
    QVERIFY(QDir().mkpath(place.filePath(QStringLiteral("media"))));
    const ScopedVariable roots("ORVANTIS_DEVICE_ROOTS",
                               QFile::encodeName(place.filePath(QStringLiteral("media"))));
    {
        const ScopedVariable runtime("XDG_RUNTIME_DIR",
                                     QFile::encodeName(place.filePath(QStringLiteral("run"))));
        QCOMPARE(rowsOf(DeviceFinder().devices()),
                 (QStringList{"Nikon Z50|" + gvfs + "/gphoto2:host=Nikon_Z50",
                              "Pixel 7|" + gvfs + "/mtp:host=Pixel_7"}));
    }
    // No runtime folder, no virtual file system.
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    QCOMPARE(DeviceFinder::defaultGvfsFolder(), QString());
    QCOMPARE(DeviceFinder().devices(), QList<MediaDevice>());
}

void TestDeviceFinder::rootsFromTheEnvironment()
{
    {
        const ScopedVariable roots("ORVANTIS_DEVICE_ROOTS", QByteArray());
        QCOMPARE(DeviceFinder::defaultMediaRoots(), (QStringList{"/media", "/run/media"}));
    }
    const ScopedVariable roots("ORVANTIS_DEVICE_ROOTS", "/tmp/a::/tmp/b:");
    QCOMPARE(DeviceFinder::defaultMediaRoots(), (QStringList{"/tmp/a", "/tmp/b"}));
}

void TestDeviceFinder::realMounts_data()
{
    QTest::addColumn<bool>("bind");
    QTest::newRow("memory card (tmpfs)") << false;
    QTest::newRow("folder bound in") << true;
}

void TestDeviceFinder::realMounts()
{
    QFETCH(bool, bind);
    QTemporaryDir place;
    const QString media = place.filePath(QStringLiteral("media"));
    const QString card = media + QStringLiteral("/anna/CARD");
    const QString source = place.filePath(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source));
    // An empty folder below the root is no device until something is mounted there.
    QVERIFY(QDir().mkpath(card));
    const ScopedVariable roots("ORVANTIS_DEVICE_ROOTS", QFile::encodeName(media));
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(place.filePath(QStringLiteral("run"))));
    QCOMPARE(DeviceFinder().devices(), QList<MediaDevice>());

    TestMounts mounts;
    const QString refused = bind ? mounts.bind(source, card) : mounts.mountTmpfs(card);
    if (!refused.isEmpty())
        QSKIP(qPrintable(QStringLiteral("Mounting is not allowed here: ") + refused));
    QCOMPARE(DeviceFinder().devices(),
             (QList<MediaDevice>{{QStringLiteral("CARD"), QFileInfo(card).canonicalFilePath()}}));

    QVERIFY(mounts.unmount(card));
    QCOMPARE(DeviceFinder().devices(), QList<MediaDevice>());
}

QTEST_GUILESS_MAIN(TestDeviceFinder)
#include "tst_devicefinder.moc"
