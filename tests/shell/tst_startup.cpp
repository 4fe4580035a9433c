/*
 * Tests program startup in two ways: by building MainWindow inside the test process, and by
 * launching the built program as a child process whose HOME is the test's home and whose platform
 * is offscreen. Every test function, and every data row, gets a TestHome of its own from init and
 * loses it in cleanup. The in-process tests check the folders and library file a first window lays
 * out, that a damaged library is left byte for byte and reported, that leftovers of cut-short runs
 * are removed, and how long the window waits on the splash. commandLineFiles is tested as a plain
 * function against a fixed working folder, and the last test scans the built binaries for product
 * names that must not appear.
 */
#include "core/appfolders.h"
#include "library/xmlparser.h"
#include "libraryfixture.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "testutils.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // init and cleanup run around every test function and every data row, so no file written by
    // one test reaches the next through the home.
    void init() { home = std::make_unique<TestHome>(); }
    void cleanup() { home.reset(); }

    void constructionLaysOutTheDataFolder();
    void damagedLibraryIsKeptAndReported();
    void windowWaitsOnlyForWhatIsLeftOfTheSplash_data();
    void windowWaitsOnlyForWhatIsLeftOfTheSplash();
    void leftoversOfDeadRunsGo();
    void programStartsWithNewHome();
    void commandLineFiles_data();
    void commandLineFiles();
    void videosOnTheCommandLineAreImported();
    void onlyOneProductName();

private:
    std::unique_ptr<TestHome> home;
};

// Builds a window twice on one home: the first must write exactly the fresh document text and
// create the overlay and picture folders, the second must leave the existing library file
// unchanged.
void TestStartup::constructionLaysOutTheDataFolder()
{
    // Declared outside the block so the bytes outlive the first window, whose destructor runs at
    // the closing brace before the second window is built.
    QByteArray first;
    {
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Orvantis"));
        QCOMPARE(window.size(), QSize(1023, 678));
        QVERIFY(window.startupProblems().isEmpty());
        first = readAll(libraryFilePath());
        QCOMPARE(first, XMLParser::freshDocumentText().toUtf8());
        QVERIFY(QFileInfo(overlayFolderPath()).isDir());
        QVERIFY(QFileInfo(ownImagesFolderPath() + QStringLiteral("/My Pictures")).isDir());
    }
    MainWindow again;
    // Byte-for-byte equality means the second start neither rewrote nor reformatted a library that
    // already existed.
    QCOMPARE(readAll(libraryFilePath()), first);
}

void TestStartup::windowWaitsOnlyForWhatIsLeftOfTheSplash_data()
{
    QTest::addColumn<int>("splashLeftMs");
    // Loading the library took longer than the splash stands: the window comes at once, not
    // a whole splash time later.
    QTest::newRow("loading outlasted the splash") << 0;
    // The deadline is still 1500 ms away when the window is built, so the window must hold back
    // until it passes.
    QTest::newRow("splash still standing") << 1500;
}

void TestStartup::windowWaitsOnlyForWhatIsLeftOfTheSplash()
{
    QFETCH(int, splashLeftMs);
    // With 0 ms the deadline has already expired when it is made; with 1500 ms it expires well
    // inside the 2400 ms wait below.
    const QDeadlineTimer shownBy(splashLeftMs);
    MainWindow window(shownBy);
    // The window's stopProcess signal is taken as the moment it has come up.
    QSignalSpy shown(&window, &MainWindow::stopProcess);
    // Well short of the full 3 s the splash stands from a start, but not before its time.
    QVERIFY(shown.wait(2400));
    // This catches the 1500 ms row showing too early; the 0 ms row is held instead by the 2400 ms
    // bound, which is shorter than the full splash time.
    QVERIFY(shownBy.hasExpired());
    QVERIFY(window.isVisible());
}

void TestStartup::damagedLibraryIsKeptAndReported()
{
    // A library cut off in the middle of an attribute, so it cannot be parsed.
    const QByteArray damaged("<!DOCTYPE OrvantisXML>\n<orvantis_root>\n <left_widget_list>\n  <root name=\"Lib");
    QVERIFY(writeFile(libraryFilePath(), damaged));

    MainWindow window;
    // Starting must neither rewrite nor replace the damaged file, and must give exactly one
    // problem whose text names the file's path.
    QCOMPARE(readAll(libraryFilePath()), damaged);
    QCOMPARE(window.startupProblems().size(), 1);
    QVERIFY2(window.startupProblems().first().contains(libraryFilePath()), qPrintable(window.startupProblems().first()));
}

void TestStartup::leftoversOfDeadRunsGo()
{
    // An export and a rewrite of the library, both cut short by a studio that died.
    QVERIFY(setUpDataFolders().ok);
    // A half-written export on the Desktop, with the hidden prefix and random suffix of an
    // unfinished export.
    const QString partial = home->path() + QStringLiteral("/Desktop/.orvantis-part-0a1b2c3d4e5f.mp4");
    QVERIFY(writeFile(partial, "half a video"));
    // The run record in the unfinished folder holds the export's path in file-system encoding; it
    // is the only link from the record to the partial file.
    QVERIFY(writeFile(unfinishedFolderPath() + QStringLiteral("/run-0a1b2c3d4e5f"), QFile::encodeName(partial)));
    // A leftover temporary copy beside the library; nothing in the unfinished folder names it, yet
    // it must be gone after startup.
    const QString copy = home->data() + QStringLiteral("/.Orvantis.xml.orvantis-Ab12Cd");
    QVERIFY(writeFile(copy, "<!DOCTYPE Orv"));

    MainWindow window;
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(copy));
    // The run record itself is removed too, and this clearing up counts as no startup problem.
    QVERIFY(QDir(unfinishedFolderPath()).isEmpty());
    QVERIFY(window.startupProblems().isEmpty());
}

void TestStartup::programStartsWithNewHome()
{
    QProcess studio;
    // XDG_DATA_HOME is removed so the child falls back to the data folder under HOME, which
    // home->data() is expected to name; offscreen lets it run without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home->path());
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    studio.setProcessEnvironment(environment);
    studio.start(QStringLiteral(ORVANTIS_PROGRAM), {});
    QVERIFY2(studio.waitForStarted(), qPrintable(studio.errorString()));

    // Polls for up to 20 s, because the child writes the library on its own schedule after it has
    // started.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home->data() + QStringLiteral("/Orvantis.xml")).size() > 0, 20000);
    QVERIFY(QFileInfo(home->data() + QStringLiteral("/OrvantisImage/Symbols")).isDir());
    QVERIFY(QFileInfo(home->data() + QStringLiteral("/shadowimage")).isDir());
    // Still running: the studio waits for its user, it does not fall over after start.
    QVERIFY(!studio.waitForFinished(500));
    QCOMPARE(readAll(home->data() + QStringLiteral("/Orvantis.xml")), XMLParser::freshDocumentText().toUtf8());

    // The 10 s wait keeps a child that will not stop from outliving the test.
    studio.terminate();
    QVERIFY(studio.waitForFinished(10000));
}

void TestStartup::commandLineFiles_data()
{
    // Each row maps operands to the absolute paths expected against the working folder passed in
    // commandLineFiles below.
    QTest::addColumn<QStringList>("operands");
    QTest::addColumn<QStringList>("files");

    // Relative names resolve against the working folder, ".." climbs out of it, and a trailing
    // slash is dropped from a folder.
    QTest::newRow("relative and absolute")
        << QStringList{"clip.avi", "../up/b c.mp4", "/srv/videos/"}
        << QStringList{"/home/ann/work/clip.avi", "/home/ann/up/b c.mp4", "/srv/videos"};
    // As a file manager hands a file over, with its spaces and other bytes escaped.
    QTest::newRow("file URL") << QStringList{"file:///home/ann/My%20Videos/%C3%A9t%C3%A9.mkv"}
                              << QStringList{QString::fromUtf8("/home/ann/My Videos/\u00e9t\u00e9.mkv")};
    // localhost counts as this computer, so its path is kept as a local file.
    QTest::newRow("file URL of this computer")
        << QStringList{"file://localhost/tmp/a.avi"} << QStringList{"/tmp/a.avi"};
    // A URL naming another host yields no file at all rather than a local path.
    QTest::newRow("file URL of another computer")
        << QStringList{"file://server/share/a.avi"} << QStringList{};
    // The name starts with "file" but has no scheme separator, so it is resolved as a relative
    // path.
    QTest::newRow("a name that only starts like a URL")
        << QStringList{"files/a.avi"} << QStringList{"/home/ann/work/files/a.avi"};
    // "./a/../b.avi" collapses to b.avi directly inside the working folder.
    QTest::newRow("dots stay inside the name")
        << QStringList{"./a/../b.avi"} << QStringList{"/home/ann/work/b.avi"};
    // An empty operand adds nothing to the list.
    QTest::newRow("empty") << QStringList{""} << QStringList{};
}

void TestStartup::commandLineFiles()
{
    QFETCH(QStringList, operands);
    QFETCH(QStringList, files);
    // The leading :: reaches the free function, which the slot of the same name would otherwise
    // hide.
    QCOMPARE(::commandLineFiles(operands, QStringLiteral("/home/ann/work")), files);
}

void TestStartup::videosOnTheCommandLineAreImported()
{
    // A video named by a relative path, and a folder handed over as a file manager does.
    const QString work = home->path() + QStringLiteral("/work");
    // The clip is named with a space so the relative operand has to keep it whole.
    QVERIFY(makeTestClip(work + QStringLiteral("/first clip.avi"), 1));
    QVERIFY(makeTestClip(work + QStringLiteral("/more/second.avi"), 1));
    // A file that is not a video inside the folder; the count of two below shows it was left out.
    QVERIFY(writeFile(work + QStringLiteral("/more/notes.txt"), "not a video"));
    switchOffGettingStartedGuide();

    QProcess studio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home->path());
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    // XDG_CONFIG_HOME is removed as well, so the child's settings, not only its data, resolve
    // under the test home.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    studio.setProcessEnvironment(environment);
    // The relative operand "first clip.avi" resolves against this folder.
    studio.setWorkingDirectory(work);
    studio.start(
        QStringLiteral(ORVANTIS_PROGRAM),
        {QStringLiteral("first clip.avi"), QUrl::fromLocalFile(work + QStringLiteral("/more")).toString()});
    QVERIFY2(studio.waitForStarted(), qPrintable(studio.errorString()));
    // The guard ends the child on every way out of the test, including a failed check that returns
    // early.
    const auto stop = qScopeGuard([&] {
        studio.terminate();
        studio.waitForFinished(10000);
    });

    // Builds a new parser on each call, so each poll below reads the library as it is then.
    const auto library = [] {
        XMLParser parser;
        parser.readList(LibraryList);
        return parser.libraryItems;
    };
    // Waits up to 30 s for exactly two items: the named clip and the one video in the folder.
    QTRY_COMPARE_WITH_TIMEOUT(library().size(), 2, 30000);
    QStringList names;
    for (const MediaItem &item : library()) {
        const QString copy = item.value(QStringLiteral("filePath"));
        // Every item must point into the import folder, not at the file that was handed over.
        QVERIFY2(copy.startsWith(importFolderPath() + QStringLiteral("/")), qPrintable(copy));
        QVERIFY(QFileInfo(copy).isFile());
        names << QFileInfo(copy).fileName();
    }
    // Sorted so the comparison does not depend on the order in which the two were imported.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("first clip.avi"), QStringLiteral("second.avi")}));
    // Copied, never moved.
    QVERIFY(QFileInfo(work + QStringLiteral("/first clip.avi")).isFile());
    QVERIFY(QFileInfo(work + QStringLiteral("/more/second.avi")).isFile());
}

// Every text the programs can show is in them: none may carry the name of another product.
void TestStartup::onlyOneProductName()
{
    // The other two binaries are looked up in the folder that holds the main program.
    const QString folder = QFileInfo(QStringLiteral(ORVANTIS_PROGRAM)).absolutePath();
    for (const char *program : {"Orvantis", "WebCam", "orvantis-burn"}) {
        const QByteArray bytes = readAll(folder + QStringLiteral("/") + QLatin1String(program));
        // An empty read means a missing binary, which would otherwise pass the search below with
        // nothing to search.
        QVERIFY2(!bytes.isEmpty(), program);
        for (const char *old : {"Ferravel", "FERRAVEL", "Vizodiz"}) {
            // Texts are kept as UTF-8 (forms) or UTF-16 (string literals in the code).
            const QString name = QLatin1String(old);
            // The UTF-16 pattern is the QString's code units in host byte order, two bytes each,
            // since the names are plain Latin-1.
            const QByteArray utf16(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
            QVERIFY2(!bytes.contains(old) && !bytes.contains(utf16),
                     qPrintable(QStringLiteral("%1 holds \"%2\"").arg(QLatin1String(program), name)));
        }
    }
}

// QTEST_MAIN builds the application object and runs each private slot in turn; the moc include is
// needed because Q_OBJECT is declared in this source file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
