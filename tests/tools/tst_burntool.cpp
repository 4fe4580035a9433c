// orvantis-burn as a user runs it: the real program, the real ffmpeg, small clips.

#include "core/appfolders.h"
#include "core/unfinishedfile.h"
#include "library/xmlparser.h"
#include "media/cexportimages.h"
#include "share/peertubesignin.h"
#include "share/publishaccount.h"
#include "share/publishstandin.h"
#include "testutils.h"
#include "watermark/watermarkproject.h"
#include "watermarkfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// A default Run, with exit code -1 and nothing said, is what burn returns when the tool did not
// end within its time or did not exit normally.
struct Run
{
    int exitCode = -1;
    QString said;
};

// The folder this process keeps its settings in: QSettings takes it from the first HOME it
// sees, so a tool started for a later test is pointed at it.
QString settingsFolder()
{
    // QSettings keeps this file at "<config>/orvantis/Services.conf". dir() gives
    // "<config>/orvantis" and dropping the last part leaves "<config>", e.g.
    // "/tmp/a/.config/orvantis/Services.conf" becomes "/tmp/a/.config".
    return QFileInfo(QSettings(QStringLiteral("orvantis"), QStringLiteral("Services")).fileName())
        .dir()
        .absolutePath()
        .section(QLatin1Char('/'), 0, -2);
}

// Runs the built tool in folder and returns its exit code and its standard error only.
// XDG_CONFIG_HOME points at this process's settings folder, so an account the studio stored in a
// test is the one the tool reads. PATH can be replaced to change which ffmpeg is found.
Run burn(const QStringList &arguments, const QString &folder, const QByteArray &path = qgetenv("PATH"))
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder());
    environment.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(path));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(ORVANTIS_BURN), arguments);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return {tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardError())};
}

// How far two frames are apart: the mean difference of their channels.
double meanDifference(const QImage &a, const QImage &b)
{
    // Frames of different sizes, or a null one, score 255, the largest mean difference a channel
    // can have.
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    // The sum is over three channels, so it is divided by 3 × pixels. A 320×240 pair whose red
    // channel alone differs by 30 everywhere scores 30 × 76800 / 230400 = 10.
    return double(sum) / (3.0 * a.width() * a.height());
}

} // namespace

class TestBurnTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameFramesAsTheStudio();
    void timedLikeTheStudio();
    void exitStatus_data();
    void exitStatus();
    void neverOverwritesUnasked();
    void sameAsSource_data();
    void sameAsSource();
    void oddNames_data();
    void oddNames();
    void interruptedLeavesNothing();
    void parallelRecipeOfTheReadme();
    void publishesWhatItBurns_data();
    void publishesWhatItBurns();
    void helpAndManualAgree();

private:
    QString path(const QString &name) const { return home->path() + QStringLiteral("/") + name; }

    // Lives for the whole test and holds the source clips, made once. home, preview and project
    // are made anew by init for each test function and dropped by cleanup.
    QTemporaryDir clips;
    QString clip;
    std::unique_ptr<TestHome> home;
    std::unique_ptr<watermarkLabel> preview;
    QString project;
};

// A 2 s clip shared by every test. The times checked below, 0.3 to 1.9 s, fall inside it.
void TestBurnTool::initTestCase()
{
    clip = clips.filePath(QStringLiteral("clip.avi"));
    QVERIFY(makeTestClip(clip, 2));
}

// Each test function gets a fresh HOME and the same design: a text watermark and a red picture,
// saved as design.wlt for the tool to read.
void TestBurnTool::init()
{
    home = std::make_unique<TestHome>();
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);

    // The studio's watermarks: a turned half-transparent text and a picture.
    preview = std::make_unique<watermarkLabel>();
    preview->setVideoSize(320, 240);
    QVERIFY(applyTextWatermark(*preview, QStringLiteral("#C Orvantis"), 9, 16, Qt::yellow, 15, 8));
    QImage badge(40, 30, QImage::Format_ARGB32);
    // Red at alpha 200. The frame checks below look for this red at pixel (10, 10).
    badge.fill(QColor(255, 0, 0, 200));
    QVERIFY(badge.save(path(QStringLiteral("badge.png"))));
    preview->setImageMode(true);
    preview->createImageWatermark();
    preview->setPendingImage(path(QStringLiteral("badge.png")));
    preview->setPlacement(1);
    QVERIFY(preview->commitCurrent().ok);

    // The project is built from the watermarks applied in the studio, so the studio's export and
    // the tool work from one design.
    WatermarkProject design{QSize(320, 240), {}};
    for (const CWatermark *watermark : preview->appliedWatermarks())
        design.watermarks << designOf(watermark);
    project = path(QStringLiteral("design.wlt"));
    QVERIFY(saveProject(project, design).ok);
}

void TestBurnTool::cleanup()
{
    // Reverse order of creation: the label goes while the test HOME still exists, and the
    // environment is restored last.
    preview.reset();
    home.reset();
}

// Exports the clip through the studio's dialog and burns it with the tool. The two must give
// near-identical frames at three times, and the tool's frames must differ from the source and show
// the badge's red.
void TestBurnTool::sameFramesAsTheStudio()
{
    // The studio's export of the clip.
    CExportImages dialog;
    dialog.setControlsEnabled(true);
    dialog.setSourceList({clip});
    dialog.setWatermarkList(preview->appliedWatermarks());
    dialog.findChild<QCheckBox *>(QStringLiteral("chkAlbum"))->setChecked(false);
    dialog.show();
    QSignalSpy exported(&dialog, &CExportImages::exportFinished);
    dialog.findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    // Waits up to 60 s for exportFinished; its first argument says whether the export succeeded.
    QVERIFY(exported.wait(60000));
    QVERIFY(exported.first().first().toBool());
    // With the album off, the studio writes the clip under the "Untitled" folder of its export
    // folder.
    const QString studio = exportFolderPath() + QStringLiteral("/Untitled/clip.avi");

    const Run run =
        burn({QStringLiteral("--project"), project, QStringLiteral("--out"), QStringLiteral("tool"), clip},
             home->path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.said.contains(QStringLiteral("1 of 1 videos done, 0 failed")), qPrintable(run.said));
    const QString tool = path(QStringLiteral("tool/clip.avi"));

    QVERIFY(QDir().mkpath(path(QStringLiteral("studio-frames"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("source-frames"))));
    // frameAt names its picture by the time alone (0.3 gives "frame-0_3.png"). Each of the three
    // videos therefore decodes into its own folder, or one picture would replace another.
    for (double at : {0.3, 1.1, 1.9}) {
        const QImage fromTool = frameAt(tool, at, home->path());
        const QImage fromStudio = frameAt(studio, at, path(QStringLiteral("studio-frames")));
        const QImage source = frameAt(clip, at, path(QStringLiteral("source-frames")));
        // A mean difference under 0.5 of 255 allows encoder noise but no watermark placed
        // differently.
        QVERIFY2(meanDifference(fromTool, fromStudio) < 0.5,
                 qPrintable(QString::number(meanDifference(fromTool, fromStudio))));
        // And the watermarks are there at all: the picture's corner is red.
        QVERIFY(meanDifference(fromTool, source) > 0.5);
        const QColor corner = fromTool.pixelColor(10, 10);
        QVERIFY2(corner.red() > 180 && corner.green() < 100, qPrintable(corner.name()));
    }
}

void TestBurnTool::timedLikeTheStudio()
{
    // Both watermarks shown only from 1 s on, fading out over the clip's last 0.8 s: the
    // studio's export and the tool, reading the project, leave the first second alone and burn
    // the rest the same. At fixed quality the studio needs no facts of the video but its length.
    WatermarkTiming late;
    // With the 2 s clip, the watermarks appear at 1.0 s and fade from 1.2 s to the end.
    late.fromMs = 1000;
    late.fadeOutMs = 800;
    WatermarkProject design{QSize(320, 240), {}};
    for (CWatermark *watermark : preview->appliedWatermarks()) {
        watermark->setTiming(late);
        design.watermarks << designOf(watermark);
    }
    QVERIFY(saveProject(project, design).ok);

    CExportImages dialog;
    dialog.setControlsEnabled(true);
    dialog.setSourceList({clip});
    dialog.setWatermarkList(preview->appliedWatermarks());
    dialog.findChild<QCheckBox *>(QStringLiteral("chkAlbum"))->setChecked(false);
    dialog.findChild<QComboBox *>(QStringLiteral("cmbQuality"))->setCurrentIndex(1);
    dialog.show();
    QSignalSpy exported(&dialog, &CExportImages::exportFinished);
    dialog.findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    QVERIFY(exported.wait(60000));
    QVERIFY(exported.first().first().toBool());
    const QString studio = exportFolderPath() + QStringLiteral("/Untitled/clip.avi");

    const Run run = burn({QStringLiteral("--project"), project, QStringLiteral("--quality"),
                          QStringLiteral("fixed"), QStringLiteral("--out"), QStringLiteral("tool"), clip},
                         home->path());
    QCOMPARE(run.exitCode, 0);
    const QString tool = path(QStringLiteral("tool/clip.avi"));

    QVERIFY(QDir().mkpath(path(QStringLiteral("studio-frames"))));
    for (double at : {0.3, 1.1, 1.9}) {
        const QImage fromTool = frameAt(tool, at, home->path());
        const QImage fromStudio = frameAt(studio, at, path(QStringLiteral("studio-frames")));
        QVERIFY2(meanDifference(fromTool, fromStudio) < 0.5,
                 qPrintable(QString::number(meanDifference(fromTool, fromStudio))));
        const QColor corner = fromTool.pixelColor(10, 10);
        const bool red = corner.red() > 180 && corner.green() < 100;
        // The corner is red only at 1.1 s. At 0.3 s nothing is shown yet; at 1.9 s the fade is 0.7
        // of 0.8 s gone, so the red no longer reaches the threshold.
        QVERIFY2(red == (at > 1.0 && at < 1.5),
                 qPrintable(QStringLiteral("%1 s: %2").arg(at).arg(corner.name())));
    }
}

// Status 2 is for mistakes caught before any video is tried, 1 for a run where a video failed, and
// 0 when all were done. said is a part of the standard error the run must contain.
void TestBurnTool::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    // $P is the project, $C the clip.
    QTest::newRow("no project") << QStringList{"$C"} << 2 << "no watermark project given (--project FILE)";
    QTest::newRow("no video") << QStringList{"--project", "$P"} << 2 << "no video given";
    QTest::newRow("project missing") << QStringList{"--project", "gone.wlt", "$C"} << 2
                                     << "could not be read";
    // The clip itself is given as the project, so reading succeeds but the content is wrong.
    QTest::newRow("not a project") << QStringList{"--project", "$C", "$C"} << 2
                                   << "is not a watermark project file";
    QTest::newRow("jobs out of range")
        << QStringList{"--project", "$P", "--jobs", "0", "$C"} << 2 << "--jobs takes";
    QTest::newRow("format with a folder")
        << QStringList{"--project", "$P", "--format", "../mp4", "$C"} << 2 << "is not a format's extension";
    QTest::newRow("unknown encoder") << QStringList{"--project", "$P", "--encoder", "gpu", "$C"} << 2
                                     << "--encoder takes auto, software, vaapi, nvenc or qsv";
    QTest::newRow("unknown option") << QStringList{"--project", "$P", "--colour", "red", "$C"} << 2
                                    << "Unknown option";
    QTest::newRow("one of two missing")
        << QStringList{"--project", "$P", "$C", "missing.avi"} << 1 << "[2/2] missing.avi: failed: the file";
    // The same clip twice at once: the second output must get its own name, not overwrite the
    // first.
    QTest::newRow("two at a time") << QStringList{"--project", "$P",  "--jobs", "2",
                                                  "--format",  "mp4", "$C",     "$C"}
                                   << 0 << "2 of 2 videos done, 0 failed";
}

void TestBurnTool::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);

    // The rows hold placeholders because the project and clip paths exist only once init has run.
    arguments.replaceInStrings(QStringLiteral("$P"), project);
    arguments.replaceInStrings(QStringLiteral("$C"), clip);
    const Run run = burn(arguments, home->path());
    QCOMPARE(run.exitCode, status);
    QVERIFY2(run.said.contains(said), qPrintable(run.said));
    // The tool runs in HOME and writes there by default, so status 2 must leave no video in it.
    if (status == 2) // nothing tried, nothing written
        QVERIFY(QDir(home->path())
                    .entryList({QStringLiteral("*.avi"), QStringLiteral("*.mp4")}, QDir::Files)
                    .isEmpty());
    if (status == 0) { // one name each
        QStringList written = QDir(home->path()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        written.sort();
        // "clip (2).mp4" sorts first because ' ' (0x20) comes before '.' (0x2E).
        QCOMPARE(written, (QStringList{QStringLiteral("clip (2).mp4"), QStringLiteral("clip.mp4")}));
    }
}

void TestBurnTool::neverOverwritesUnasked()
{
    // A file already at the output path whose contents must survive the first run.
    QVERIFY(writeFile(path(QStringLiteral("out/clip.avi")), "keep me"));
    const QStringList arguments{QStringLiteral("--project"), project, QStringLiteral("--out"),
                                QStringLiteral("out"), clip};
    const Run refused = burn(arguments, home->path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.said.contains(QStringLiteral("already exists")), qPrintable(refused.said));
    QCOMPARE(readAll(path(QStringLiteral("out/clip.avi"))), QByteArray("keep me"));

    const Run replaced = burn(arguments + QStringList{QStringLiteral("--overwrite")}, home->path());
    QCOMPARE(replaced.exitCode, 0);
    QCOMPARE(frameAt(path(QStringLiteral("out/clip.avi")), 1.0, home->path()).size(), QSize(320, 240));
    // Only the replaced video is in the folder; nothing temporary is left beside it.
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("clip.avi")});

    // Never over the video it reads, even when told to overwrite.
    const Run itself = burn({QStringLiteral("--project"), project, QStringLiteral("--overwrite"),
                             QStringLiteral("--out"), clips.path(), clip},
                            home->path());
    QCOMPARE(itself.exitCode, 1);
    QVERIFY2(itself.said.contains(QStringLiteral("written over itself")), qPrintable(itself.said));
    // The source still decodes after the refusal.
    QVERIFY(!frameAt(clip, 1.0, home->path()).isNull());
}

// subtitles is the number of subtitle streams the output must hold.
void TestBurnTool::sameAsSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("subtitles");

    QTest::newRow("mp4: two sound tracks, subtitles, chapters") << "rich.mp4" << QString() << 1;
    QTest::newRow("avi") << "rich.avi" << QString() << 0;
    // AVI takes H.264 and AAC as they are, but holds no subtitles.
    QTest::newRow("mp4 into avi") << "rich.mp4"
                                  << "avi" << 0;
}

void TestBurnTool::sameAsSource()
{
    QFETCH(QString, source);
    QFETCH(QString, format);
    QFETCH(int, subtitles);

    const QString video = clips.filePath(source);
    // Rich clips are made once and kept in the shared folder, so the third row reuses the rich.mp4
    // made for the first.
    if (!QFileInfo::exists(video))
        QVERIFY(makeRichClip(video));
    QStringList arguments{QStringLiteral("--project"), project, QStringLiteral("--out"),
                          QStringLiteral("out")};
    if (!format.isEmpty())
        arguments << QStringLiteral("--format") << format;
    const Run run = burn(arguments << video, home->path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.said));
    // The output keeps the source's base name and takes either the source's extension or the
    // format asked for: rich.mp4 with "avi" gives out/rich.avi.
    const QString output =
        path(QStringLiteral("out/") + QFileInfo(source).completeBaseName() + QStringLiteral(".") +
             (format.isEmpty() ? QFileInfo(source).suffix() : format));

    const QJsonObject before = probeVideo(video);
    const QJsonObject after = probeVideo(output);
    const QJsonObject in = firstStream(before, QStringLiteral("video"));
    const QJsonObject out = firstStream(after, QStringLiteral("video"));
    // Codec, frame rate, pixel format and the four colour fields must all match the source's first
    // video stream.
    for (const char *field : {"codec_name", "r_frame_rate", "pix_fmt", "color_range", "color_space",
                              "color_primaries", "color_transfer"})
        QCOMPARE(out.value(QLatin1String(field)).toString(), in.value(QLatin1String(field)).toString());
    const double rate = out.value(QStringLiteral("bit_rate")).toString().toDouble() /
                        in.value(QStringLiteral("bit_rate")).toString().toDouble();
    QVERIFY2(rate > 0.85 && rate < 1.15, qPrintable(QStringLiteral("bit rate %1 of the source's").arg(rate)));
    QCOMPARE(streamCount(after, QStringLiteral("video")), 1);
    QCOMPARE(streamCount(after, QStringLiteral("audio")), streamCount(before, QStringLiteral("audio")));
    QCOMPARE(streamCount(after, QStringLiteral("subtitle")), subtitles);
    // Sound as it was, not encoded again.
    QCOMPARE(firstStream(after, QStringLiteral("audio")).value(QStringLiteral("codec_name")),
             firstStream(before, QStringLiteral("audio")).value(QStringLiteral("codec_name")));
    // Chapters are compared only when the container is unchanged.
    if (format.isEmpty())
        QCOMPARE(after.value(QStringLiteral("chapters")).toArray().size(),
                 before.value(QStringLiteral("chapters")).toArray().size());
    // And the watermarks are burnt in.
    QVERIFY(frameAt(output, 1.0, home->path()).pixelColor(10, 10).red() > 180);
}

// name is the word bash uses to make the file, argument the words given to the tool after
// plain.avi, and output the file expected in out besides plain.avi.
void TestBurnTool::oddNames_data()
{
    // Names as the shell gives them (bash's $'...' quoting, so any byte can be written),
    // each burnt beside a plain clip that must still be done.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("output");

    // Status 1: plain.avi is still burnt, and the name that is not UTF-8 fails with its bytes
    // written out as escapes.
    QTest::newRow("Latin-1 byte") << "$'caf\\xe9.avi'"
                                  << "$'caf\\xe9.avi'" << 1
                                  << "the file name \"caf\\xe9.avi\" is not valid UTF-8" << QString();
    QTest::newRow("lone continuation byte")
        << "$'\\x80x.avi'"
        << "$'\\x80x.avi'" << 1 << "[2/2] \\x80x.avi: failed: the file name \"\\x80x.avi\" is not valid UTF-8"
        << QString();
    QTest::newRow("UTF-8 name") << "$'caf\\xc3\\xa9.avi'"
                                << "$'caf\\xc3\\xa9.avi'" << 0 << "2 of 2 videos done"
                                << "café.avi";
    QTest::newRow("dash first, after --") << "-e.avi"
                                          << "-- -e.avi" << 0 << "2 of 2 videos done"
                                          << "-e.avi";
    // Without "--" the tool reads "-e.avi" as an option, refuses with status 2 and burns nothing.
    QTest::newRow("dash first, no --") << "-e.avi"
                                       << "-e.avi" << 2 << "Unknown option" << QString();
}

void TestBurnTool::oddNames()
{
    QFETCH(QString, name);
    QFETCH(QString, argument);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QString, output);

    QVERIFY(QFile::copy(clip, path(QStringLiteral("plain.avi"))));
    QProcess shell;
    shell.setWorkingDirectory(home->path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The paths go in through the environment and are quoted in the script, so a path with spaces
    // stays one word.
    environment.insert(QStringLiteral("BURN"), QStringLiteral(ORVANTIS_BURN));
    environment.insert(QStringLiteral("CLIP"), clip);
    environment.insert(QStringLiteral("PROJECT"), project);
    shell.setProcessEnvironment(environment);
    // A name starting with '-' is written as "./-e.avi" for cp, while the tool gets argument
    // exactly as the row gives it.
    const QString script =
        QStringLiteral("cp -- \"$CLIP\" %1 && \"$BURN\" --project \"$PROJECT\" --out out "
                       "plain.avi %2")
            .arg(name.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + name : name, argument);
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    QVERIFY(shell.waitForFinished(120000));
    const QString told = QString::fromLocal8Bit(shell.readAllStandardError());
    QCOMPARE(shell.exitCode(), status);
    QVERIFY2(told.contains(said), qPrintable(told));
    // The file cp made must be found by the tool in every row.
    QVERIFY2(!told.contains(QStringLiteral("does not exist")), qPrintable(told));
    QStringList expected;
    // Status 2 means nothing was burnt, not even plain.avi.
    if (status != 2)
        expected << QStringLiteral("plain.avi");
    if (!output.isEmpty())
        expected << output;
    expected.sort();
    QStringList written = QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    // Qt cannot name (so cannot remove) a file whose name is not UTF-8: the shell does.
    QProcess::execute(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("cd \"$1\" && rm -f -- %1")
                           .arg(name.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + name : name),
                       QStringLiteral("rm"), home->path()});
    // Compared only after the removal, so a failed comparison still leaves no such file behind.
    QCOMPARE(written, expected);
}

void TestBurnTool::interruptedLeavesNothing()
{
    // 40 s is long enough that the tool is still writing when it is stopped.
    const QString longClip = path(QStringLiteral("long.avi"));
    QVERIFY(makeTestClip(longClip, 40));
    QProcess tool;
    tool.setWorkingDirectory(home->path());
    tool.start(QStringLiteral(ORVANTIS_BURN), {QStringLiteral("--project"), project, QStringLiteral("--out"),
                                               QStringLiteral("out"), longClip});
    const QDir out(path(QStringLiteral("out")));
    // Once ffmpeg is writing the video.
    QTRY_VERIFY_WITH_TIMEOUT(
        !out.entryList({UnfinishedFile::temporaryPrefix() + QStringLiteral("*")}, QDir::Files | QDir::Hidden)
             .isEmpty(),
        30000);
    // terminate sends SIGTERM. The tool must end with status 130 and remove its partial output
    // from out and from the unfinished folder.
    tool.terminate();
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 130);
    QVERIFY2(out.entryList(QDir::Files | QDir::Hidden).isEmpty(),
             qPrintable(out.entryList(QDir::Files | QDir::Hidden).join(' ')));
    QVERIFY(QDir(unfinishedFolderPath()).isEmpty());
}

void TestBurnTool::parallelRecipeOfTheReadme()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty(),
             "GNU parallel is missing; scripts/setup --tests installs it");
    // The lines under the marker in the README, as a user would paste them, with this
    // computer alone for the machines.
    const QString readme = QString::fromUtf8(readAll(QStringLiteral(ORVANTIS_SOURCE_DIR "/README.md")));
    // The recipe is the first ```sh block after the marker; the 6 skipped characters are
    // "```sh\n".
    const qsizetype marker = readme.indexOf(QStringLiteral("<!-- parallel recipe"));
    QVERIFY(marker >= 0);
    const qsizetype start = readme.indexOf(QStringLiteral("```sh\n"), marker) + 6;
    const QString recipe = readme.mid(start, readme.indexOf(QStringLiteral("```"), start) - start);
    QVERIFY(recipe.contains(QStringLiteral("--sshlogin \"$MACHINES\"")));
    QStringList lines = recipe.split(QLatin1Char('\n'));
    // Lines that set MACHINES are dropped so the environment's value stands. For GNU parallel,
    // "2/:" means two jobs at a time on this computer.
    lines.erase(std::remove_if(
                    lines.begin(), lines.end(),
                    [](const QString &line) { return line.startsWith(QLatin1String("export MACHINES=")); }),
                lines.end());

    const QString folder = path(QStringLiteral("videos"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : {QStringLiteral("a.avi"), QStringLiteral("b c.avi"), QStringLiteral("-d.avi")})
        QVERIFY(QFile::copy(clip, folder + QStringLiteral("/") + name));
    QVERIFY(QFile::copy(project, folder + QStringLiteral("/design.wlt")));

    QProcess shell;
    shell.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MACHINES"), QStringLiteral("2/:"));
    // The tool's build folder goes first on PATH, so the recipe finds it by its bare name.
    environment.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(ORVANTIS_BURN)).absolutePath() +
                                                   QStringLiteral(":") + qEnvironmentVariable("PATH"));
    shell.setProcessEnvironment(environment);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    // -e, -u and pipefail make any failing command, unset variable or failing pipe stage end the
    // script with a non-zero status.
    shell.start(QStringLiteral("bash"), {QStringLiteral("-euo"), QStringLiteral("pipefail"),
                                         QStringLiteral("-c"), lines.join(QLatin1Char('\n'))});
    QVERIFY(shell.waitForFinished(180000));
    const QString said = QString::fromLocal8Bit(shell.readAll());
    QVERIFY2(shell.exitCode() == 0, qPrintable(said));

    QStringList done = QDir(folder + QStringLiteral("/done")).entryList(QDir::Files | QDir::Hidden);
    done.sort();
    // '-' (0x2D) sorts before 'a' and 'b'.
    QCOMPARE(done,
             (QStringList{QStringLiteral("-d.mp4"), QStringLiteral("a.mp4"), QStringLiteral("b c.mp4")}));
    for (const QString &name :
         {QStringLiteral("a.mp4"), QStringLiteral("b c.mp4"), QStringLiteral("-d.mp4")}) {
        const QImage frame = frameAt(folder + QStringLiteral("/done/") + name, 1.0, home->path());
        QCOMPARE(frame.size(), QSize(320, 240));
        QVERIFY2(frame.pixelColor(10, 10).red() > 180, qPrintable(name));
    }
}

void TestBurnTool::publishesWhatItBurns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("published");

    // $I is the instance the studio signed in to, $A its host and port, $C the clip.
    const QStringList burnTwo{"--project", "$P", "--format", "mp4", "$C", "$C"};
    QTest::newRow("to the instance") << (QStringList{"--publish", "peertube:$I", "--privacy", "unlisted"} +
                                         burnTwo)
                                     << 0 << "[2/2] $C: published, $I/w/pt" << 2;
    QTest::newRow("over the service's quota")
        << (QStringList{"--publish", "peertube:$I", "--privacy", "unlisted"} + burnTwo) << 1
        << "publishing failed: PeerTube ($A) refused the video: User video quota is exceeded with this "
           "video. "
           "(quota_reached)"
        << 0;
    QTest::newRow("another instance") << (QStringList{"--publish", "peertube:video.example.org"} + burnTwo)
                                      << 2 << "keeps a PeerTube account of $A, not of video.example.org" << 0;
    QTest::newRow("no YouTube account")
        << (QStringList{"--publish", "youtube"} + burnTwo) << 2 << "keeps no YouTube account" << 0;
    QTest::newRow("plain http elsewhere")
        << (QStringList{"--publish", "peertube:http://192.0.2.1"} + burnTwo) << 2 << "unencrypted" << 0;
    QTest::newRow("another service") << (QStringList{"--publish", "vimeo"} + burnTwo) << 2
                                     << "--publish takes peertube:INSTANCE or youtube" << 0;
    QTest::newRow("unknown privacy") << (QStringList{"--publish", "peertube:$I", "--privacy", "friends"} +
                                         burnTwo)
                                     << 2 << "--privacy takes private, unlisted or public" << 0;
}

void TestBurnTool::publishesWhatItBurns()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(int, published);
    forgetPublishing();
    // Plain HTTP on 127.0.0.1: the tool trusts only the system's certificates.
    QTemporaryDir folder;
    PublishStandIn standIn(folder.path(), false);
    QVERIFY(standIn.isRunning());
    standIn.pointStudioHere(256 * 1024);
    // Only the quota row sets the service up to refuse.
    if (said.contains(QStringLiteral("quota")))
        standIn.setPeerTube("quota", 1000);
    // Signed in by the studio.
    QNetworkAccessManager network;
    PublishAccount account(PublishService::PeerTube, &network);
    PeerTubeSignIn signIn(&network);
    QSignalSpy done(&signIn, &PeerTubeSignIn::signedIn);
    // The studio's sign-in, waited on for up to 20 s. Its result is stored in the account, where
    // the tool, sharing this process's settings folder through burn, finds it.
    signIn.start(standIn.peerTubeInstance(), testPeerTubeUser, testPeerTubePassword);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 20000);
    done.first().first().value<PeerTubeSignIn::Result>().storeIn(account);

    const QString instance = standIn.peerTubeInstance();
    arguments.replaceInStrings(QStringLiteral("$P"), project);
    arguments.replaceInStrings(QStringLiteral("$C"), clip);
    arguments.replaceInStrings(QStringLiteral("$I"), instance);
    said.replace(QStringLiteral("$C"), clip);
    said.replace(QStringLiteral("$I"), instance);
    // $A is the instance's host and port as the tool names it in messages.
    said.replace(QStringLiteral("$A"), QUrl(instance).authority());
    const Run run = burn(arguments, home->path());
    QCOMPARE(run.exitCode, status);
    QVERIFY2(run.said.contains(said), qPrintable(run.said));

    // Each video went up whole, as it was burnt, under its own name.
    QList<QJsonObject> uploads = standIn.uploads();
    // Only uploads marked done count; ones that were started and not finished are left out.
    uploads.erase(std::remove_if(uploads.begin(), uploads.end(),
                                 [](const QJsonObject &upload) { return !upload.value("done").toBool(); }),
                  uploads.end());
    QCOMPARE(int(uploads.size()), published);
    QStringList names;
    for (const QJsonObject &upload : uploads) {
        const QJsonObject meta = upload.value("meta").toObject();
        names << meta.value("name").toString();
        QCOMPARE(meta.value("privacy").toInt(), 2);
        QCOMPARE(meta.value("channelId").toInteger(), testChannelId);
        // The hash of what arrived must equal the hash of the file the tool wrote in HOME, so each
        // video went up whole.
        QCOMPARE(upload.value("sha256").toString(), fileHash(path(meta.value("filename").toString())));
    }
    names.sort();
    QCOMPARE(names, published ? QStringList({"clip", "clip (2)"}) : QStringList());
    // A refused run must have burnt nothing.
    if (status == 2)
        QVERIFY(QDir(home->path()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
}

// Every option named as "--name" in the --help text must appear in the manual page with roff's
// escaped dashes ("\-\-name"). Every option the page sets after .B, .BI or .BR must appear in the
// help.
void TestBurnTool::helpAndManualAgree()
{
    const QString manual =
        QString::fromUtf8(readAll(QStringLiteral(ORVANTIS_SOURCE_DIR "/tools/burn/orvantis-burn.1")));
    QProcess tool;
    tool.start(QStringLiteral(ORVANTIS_BURN), {QStringLiteral("--help")});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QString usage = QString::fromLocal8Bit(tool.readAllStandardOutput());
    // Every option the program takes is in its manual page, and the other way round.
    static const QRegularExpression option(QStringLiteral("--([a-z]+)"));
    QStringList inHelp;
    for (const QRegularExpressionMatch &match : option.globalMatch(usage))
        inHelp << match.captured(1);
    // Guards against a help text in which the pattern finds nothing, which would pass the loops
    // trivially.
    QVERIFY(inHelp.contains(QStringLiteral("overwrite")));
    for (const QString &name : inHelp)
        QVERIFY2(manual.contains(QStringLiteral("\\-\\-") + name), qPrintable(name));
    static const QRegularExpression manualOption(QStringLiteral("^\\.B[IR]? \\\\-\\\\-([a-z]+)"),
                                                 QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &match : manualOption.globalMatch(manual))
        QVERIFY2(usage.contains(QStringLiteral("--") + match.captured(1)), qPrintable(match.captured(1)));
}

QTEST_MAIN(TestBurnTool)
#include "tst_burntool.moc"
