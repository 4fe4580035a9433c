/*
 * Tests importing videos from a connected device. Each test points ORVANTIS_DEVICE_ROOTS at a
 * fresh temporary media folder and XDG_RUNTIME_DIR at a temporary run folder holding gvfs, so only
 * the folders and mounts a test makes there can be found. A test builds a MainWindow, presses the
 * device button or the File menu action, and then checks one of three things: the single message
 * box a ModalWatcher saw, the import dialog's open tree folder and video tiles, or the chooser
 * rows recorded by ChooserAnswer. init rebuilds the home, the data folders and the fake roots
 * before every test, and cleanup tears them down again.
 */
#include "core/appfolders.h"
#include "core/clinklable.h"
#include "library/cdevicechooser.h"
#include "library/cimportwidget.h"
#include "library/clibrarylabel.h"
#include "library/videoloader.h"
#include "library/xmlparser.h"
#include "libraryfixture.h"
#include "mountfixture.h"
#include "shell/mainwindow.h"
#include "testutils.h"

#include <QAction>
#include <QFileSystemModel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Answers the device chooser when it opens: notes its rows, then picks `row`, or cancels
// when `row` is -1.
class ChooserAnswer : public QObject
{
public:
    // Polls every 20 ms instead of answering directly, because the chooser runs modally inside the
    // test's press call and the test only regains control once it closes. The lambda therefore
    // runs from within that dialog's own event loop.
    explicit ChooserAnswer(int row)
    {
        connect(&timer, &QTimer::timeout, this, [this, row] {
            auto *chooser = qobject_cast<CDeviceChooser *>(QApplication::activeModalWidget());
            // Ticks that come before the chooser is shown, or while some other modal widget is
            // active, do nothing and wait for the next tick.
            if (!chooser || !chooser->isVisible())
                return;
            auto *list = chooser->findChild<QListWidget *>(QStringLiteral("deviceList"));
            // Each row is stored as "text|tooltip", for example "Nikon DSC Z50|" followed by the
            // native path, which is the form severalDevicesAskWhich compares.
            for (int i = 0; i < list->count(); ++i)
                rows << list->item(i)->text() + QLatin1Char('|') + list->item(i)->toolTip();
            if (row < 0) {
                chooser->reject();
            } else {
                // The row is made current before accept, so the chooser reports that device as
                // chosen.
                list->setCurrentRow(row);
                chooser->accept();
            }
        });
        timer.start(20);
    }
    QStringList rows;

private:
    QTimer timer;
};

} // namespace

class TestDeviceImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingConnected_data();
    void nothingConnected();
    void mountedCardOpensTheImport();
    void severalDevicesAskWhich_data();
    void severalDevicesAskWhich();

private:
    // Tries a push button of that object name first and falls back to an action, so one data
    // column can drive both the toolbar button and the menu entry.
    void press(MainWindow &window, const QString &control)
    {
        if (auto *button = window.findChild<QPushButton *>(control))
            button->click();
        else
            window.findChild<QAction *>(control)->trigger();
    }
    // The folder the import dialog's tree has open, and the videos it shows.
    QString openFolder(CImportWidget *dialog)
    {
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        // Assumes the tree's model is a QFileSystemModel; the path of the current index is the
        // folder the dialog has opened.
        return qobject_cast<QFileSystemModel *>(tree->model())->filePath(tree->currentIndex());
    }
    QStringList shownVideos(CImportWidget *dialog)
    {
        QStringList names;
        for (videoLoader *tile : dialog->findChildren<videoLoader *>())
            names << tile->videoPath();
        // Sorted so the comparison does not depend on the order in which the tiles were created.
        names.sort();
        return names;
    }

    // Holds the one test clip for the whole run; the per-test state below lives in unique_ptrs so
    // that cleanup can destroy it at a chosen point.
    QTemporaryDir clips;
    QString clip;
    std::unique_ptr<TestHome> home;
    std::unique_ptr<QTemporaryDir> place;
    QString media;
    // The virtual-file-system folder under the fake runtime folder; phones and cameras are made
    // here without any mount.
    QString gvfs;
};

void TestDeviceImport::initTestCase()
{
    clip = clips.path() + QStringLiteral("/clip.avi");
    // The clip is made once and copied onto the fake devices by the tests that need a video.
    QVERIFY(makeTestClip(clip, 2));
}

void TestDeviceImport::init()
{
    home = std::make_unique<TestHome>();
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    switchOffGettingStartedGuide();
    // A fake /media and runtime folder: the machine's own devices never show.
    place = std::make_unique<QTemporaryDir>();
    media = place->filePath(QStringLiteral("media"));
    // gvfs is run/gvfs, so the XDG_RUNTIME_DIR set below is its parent, and the device roots get
    // only the media folder.
    gvfs = place->filePath(QStringLiteral("run/gvfs"));
    QVERIFY(QDir().mkpath(media) && QDir().mkpath(gvfs));
    qputenv("ORVANTIS_DEVICE_ROOTS", QFile::encodeName(media));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(place->filePath(QStringLiteral("run"))));
}

void TestDeviceImport::cleanup()
{
    // XDG_RUNTIME_DIR stays set, but the next init points it at its own fresh folder. Resetting
    // place deletes the fake media and runtime folders.
    qunsetenv("ORVANTIS_DEVICE_ROOTS");
    place.reset();
    home.reset();
}

void TestDeviceImport::nothingConnected_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("Device button") << "kestrelviewBtn";
    QTest::newRow("File > Import from Device") << "actionImport_from_Device";
}

void TestDeviceImport::nothingConnected()
{
    QFETCH(QString, control);
    // A folder below the root with nothing mounted on it is no device, nor is a network share.
    QVERIFY(QDir().mkpath(media + QStringLiteral("/anna/CARD")));
    // The gvfs entry has the form of a network share, which must not count as a device.
    QVERIFY(QDir().mkpath(gvfs + QStringLiteral("/smb-share:server=nas,share=videos")));
    MainWindow window;
    ModalWatcher watcher;
    press(window, control);

    // Exactly one modal message, and no import dialog, is the whole answer when nothing is
    // connected.
    QCOMPARE(watcher.texts.size(), 1);
    const QString told = watcher.texts.first();
    QVERIFY2(told.startsWith(QStringLiteral("No camera, phone or memory card is connected")),
             qPrintable(told));
    // How to connect one.
    for (const char *step : {"USB cable", "unlock a phone", "\"File transfer\"", "memory card", "/media"})
        QVERIFY2(told.contains(QLatin1String(step)), step);
    QVERIFY(!window.importDialogWidget()->isVisible());
}

void TestDeviceImport::mountedCardOpensTheImport()
{
    const QString card = media + QStringLiteral("/anna/EOS_DIGITAL");
    TestMounts mounts;
    // An empty result means the tmpfs is mounted on the card folder; any other text is the reason
    // for refusal and becomes the skip message.
    const QString refused = mounts.mountTmpfs(card);
    if (!refused.isEmpty())
        QSKIP(qPrintable(QStringLiteral("Mounting is not allowed here: ") + refused));
    QVERIFY(QFile::copy(clip, card + QStringLiteral("/MVI_0001.AVI")));
    // The empty DCIM/100CANON folder must not pull the dialog away from the card's root, where the
    // only video is.
    QVERIFY(QDir().mkpath(card + QStringLiteral("/DCIM/100CANON")));

    MainWindow window;
    ModalWatcher watcher;
    press(window, QStringLiteral("kestrelviewBtn"));
    CImportWidget *dialog = window.importDialogWidget();
    QVERIFY(dialog->isVisible());
    QCOMPARE(openFolder(dialog), card);
    QCOMPARE(shownVideos(dialog), QStringList{card + QStringLiteral("/MVI_0001.AVI")});
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    // The current folder is expanded in the tree as well as selected.
    QVERIFY(tree->isExpanded(tree->currentIndex()));

    // And the import goes on as from any folder; the card keeps its video.
    dialog->findChild<QPushButton *>(QStringLiteral("selectAllButton"))->click();
    dialog->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
    // The import may take up to 20 s before the single tile appears.
    QTRY_COMPARE_WITH_TIMEOUT(window.libraryTileList().size(), 1, 20000);
    QCOMPARE(window.libraryTileList().first()->nameLine()->text(), QStringLiteral("MVI_0001.AVI"));
    QVERIFY(QFileInfo::exists(card + QStringLiteral("/MVI_0001.AVI")));
    // No message box appeared during the whole import.
    QCOMPARE(watcher.texts, QStringList());
}

void TestDeviceImport::severalDevicesAskWhich_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("the second") << 1;
    QTest::newRow("cancelled") << -1;
}

void TestDeviceImport::severalDevicesAskWhich()
{
    QFETCH(int, row);
    // Phones and cameras of the desktop's virtual file system need no mount.
    const QString camera = gvfs + QStringLiteral("/gphoto2:host=Nikon_DSC_Z50");
    const QString phone = gvfs + QStringLiteral("/mtp:host=Google_Pixel_7");
    QVERIFY(QDir().mkpath(camera + QStringLiteral("/DCIM")));
    QVERIFY(QDir().mkpath(phone + QStringLiteral("/Internal shared storage/DCIM/Camera")));
    QVERIFY(QFile::copy(clip, phone + QStringLiteral("/clip.mp4")));

    MainWindow window;
    // Created before the press so that its timer is already running when the chooser's modal loop
    // starts.
    ChooserAnswer answer(row);
    press(window, QStringLiteral("actionImport_from_Device"));
    // Underscores in the gvfs host names come out as spaces ("Nikon_DSC_Z50" becomes "Nikon DSC
    // Z50"), and the tooltip is the native path; the camera is listed first.
    QCOMPARE(answer.rows, (QStringList{QStringLiteral("Nikon DSC Z50|") + QDir::toNativeSeparators(camera),
                                       QStringLiteral("Google Pixel 7|") + QDir::toNativeSeparators(phone)}));
    CImportWidget *dialog = window.importDialogWidget();
    if (row < 0) {
        // Cancelling the chooser leaves the import dialog closed.
        QVERIFY(!dialog->isVisible());
        return;
    }
    QVERIFY(dialog->isVisible());
    // Row 1 picks the phone, so the dialog opens at its root and lists the copied clip.mp4.
    QCOMPARE(openFolder(dialog), phone);
    QCOMPARE(shownVideos(dialog), QStringList{phone + QStringLiteral("/clip.mp4")});
}

QTEST_MAIN(TestDeviceImport)
#include "tst_deviceimport.moc"
