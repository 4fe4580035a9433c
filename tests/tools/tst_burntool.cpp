// orvantis-burn as a user runs it: the real program, the real ffmpeg, small clips.

#include "core/appfolders.h"
#include "core/unfinishedfile.h"
#include "library/xmlparser.h"
#include "media/cexportimages.h"
#include "testutils.h"
#include "watermark/watermarkproject.h"
#include "watermarkfixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

struct Run
{
    int exitCode = -1;
    QString said;
};

Run burn(const QStringList &arguments, const QString &folder, const QByteArray &path = qgetenv("PATH"))
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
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
    void interruptedLeavesNothing();
    void parallelRecipeOfTheReadme();
    void helpAndManualAgree();

private:
    QString path(const QString &name) const { return home->path() + QStringLiteral("/") + name; }

    QTemporaryDir clips;
    QString clip;
    std::unique_ptr<TestHome> home;
    std::unique_ptr<watermarkLabel> preview;
    QString project;
};

void TestBurnTool::initTestCase()
{
    clip = clips.filePath(QStringLiteral("clip.avi"));
    QVERIFY(makeTestClip(clip, 2));
}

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
    badge.fill(QColor(255, 0, 0, 200));
    QVERIFY(badge.save(path(QStringLiteral("badge.png"))));
    preview->setImageMode(true);
    preview->createImageWatermark();
    preview->setPendingImage(path(QStringLiteral("badge.png")));
    preview->setPlacement(1);
    QVERIFY(preview->commitCurrent().ok);

    WatermarkProject design{QSize(320, 240), {}};
    for (const CWatermark *watermark : preview->appliedWatermarks())
        design.watermarks << designOf(watermark);
    project = path(QStringLiteral("design.wlt"));
    QVERIFY(saveProject(project, design).ok);
}

void TestBurnTool::cleanup()
{
    preview.reset();
    home.reset();
}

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
    QVERIFY(exported.wait(60000));
    QVERIFY(exported.first().first().toBool());
    const QString studio = exportFolderPath() + QStringLiteral("/Untitled/clip.avi");

    const Run run =
        burn({QStringLiteral("--project"), project, QStringLiteral("--out"), QStringLiteral("tool"), clip},
             home->path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.said.contains(QStringLiteral("1 of 1 videos done, 0 failed")), qPrintable(run.said));
    const QString tool = path(QStringLiteral("tool/clip.avi"));

    QVERIFY(QDir().mkpath(path(QStringLiteral("studio-frames"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("source-frames"))));
    for (double at : {0.3, 1.5}) {
        const QImage fromTool = frameAt(tool, at, home->path());
        const QImage fromStudio = frameAt(studio, at, path(QStringLiteral("studio-frames")));
        const QImage source = frameAt(clip, at, path(QStringLiteral("source-frames")));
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
    // Both watermarks shown only from 1 s on: the studio's export and the tool, reading the
    // project, leave the first second alone and burn the rest the same.
    WatermarkTiming late;
    late.fromMs = 1000;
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
    dialog.show();
    QSignalSpy exported(&dialog, &CExportImages::exportFinished);
    dialog.findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
    QVERIFY(exported.wait(60000));
    QVERIFY(exported.first().first().toBool());
    const QString studio = exportFolderPath() + QStringLiteral("/Untitled/clip.avi");

    const Run run =
        burn({QStringLiteral("--project"), project, QStringLiteral("--out"), QStringLiteral("tool"), clip},
             home->path());
    QCOMPARE(run.exitCode, 0);
    const QString tool = path(QStringLiteral("tool/clip.avi"));

    QVERIFY(QDir().mkpath(path(QStringLiteral("studio-frames"))));
    for (double at : {0.3, 1.5}) {
        const QImage fromTool = frameAt(tool, at, home->path());
        const QImage fromStudio = frameAt(studio, at, path(QStringLiteral("studio-frames")));
        QVERIFY2(meanDifference(fromTool, fromStudio) < 0.5,
                 qPrintable(QString::number(meanDifference(fromTool, fromStudio))));
        const QColor corner = fromTool.pixelColor(10, 10);
        const bool red = corner.red() > 180 && corner.green() < 100;
        QVERIFY2(red == (at > 1.0), qPrintable(QStringLiteral("%1 s: %2").arg(at).arg(corner.name())));
    }
}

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
    QTest::newRow("not a project") << QStringList{"--project", "$C", "$C"} << 2
                                   << "is not a watermark project file";
    QTest::newRow("jobs out of range")
        << QStringList{"--project", "$P", "--jobs", "0", "$C"} << 2 << "--jobs takes";
    QTest::newRow("format with a folder")
        << QStringList{"--project", "$P", "--format", "../mp4", "$C"} << 2 << "is not a format's extension";
    QTest::newRow("unknown option") << QStringList{"--project", "$P", "--colour", "red", "$C"} << 2
                                    << "Unknown option";
    QTest::newRow("one of two missing")
        << QStringList{"--project", "$P", "$C", "missing.avi"} << 1 << "[2/2] missing.avi: failed: the file";
    QTest::newRow("two at a time") << QStringList{"--project", "$P",  "--jobs", "2",
                                                  "--format",  "mp4", "$C",     "$C"}
                                   << 0 << "2 of 2 videos done, 0 failed";
}

void TestBurnTool::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);

    arguments.replaceInStrings(QStringLiteral("$P"), project);
    arguments.replaceInStrings(QStringLiteral("$C"), clip);
    const Run run = burn(arguments, home->path());
    QCOMPARE(run.exitCode, status);
    QVERIFY2(run.said.contains(said), qPrintable(run.said));
    if (status == 2) // nothing tried, nothing written
        QVERIFY(QDir(home->path())
                    .entryList({QStringLiteral("*.avi"), QStringLiteral("*.mp4")}, QDir::Files)
                    .isEmpty());
    if (status == 0) { // one name each
        QStringList written = QDir(home->path()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        written.sort();
        QCOMPARE(written, (QStringList{QStringLiteral("clip (2).mp4"), QStringLiteral("clip.mp4")}));
    }
}

void TestBurnTool::neverOverwritesUnasked()
{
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
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("clip.avi")});

    // Never over the video it reads, even when told to overwrite.
    const Run itself = burn({QStringLiteral("--project"), project, QStringLiteral("--overwrite"),
                             QStringLiteral("--out"), clips.path(), clip},
                            home->path());
    QCOMPARE(itself.exitCode, 1);
    QVERIFY2(itself.said.contains(QStringLiteral("written over itself")), qPrintable(itself.said));
    QVERIFY(!frameAt(clip, 1.0, home->path()).isNull());
}

void TestBurnTool::interruptedLeavesNothing()
{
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
    const qsizetype marker = readme.indexOf(QStringLiteral("<!-- parallel recipe"));
    QVERIFY(marker >= 0);
    const qsizetype start = readme.indexOf(QStringLiteral("```sh\n"), marker) + 6;
    const QString recipe = readme.mid(start, readme.indexOf(QStringLiteral("```"), start) - start);
    QVERIFY(recipe.contains(QStringLiteral("--sshlogin \"$MACHINES\"")));
    QStringList lines = recipe.split(QLatin1Char('\n'));
    lines.erase(std::remove_if(
                    lines.begin(), lines.end(),
                    [](const QString &line) { return line.startsWith(QLatin1String("export MACHINES=")); }),
                lines.end());

    const QString folder = path(QStringLiteral("videos"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : {QStringLiteral("a.avi"), QStringLiteral("b c.avi"), QStringLiteral("d.avi")})
        QVERIFY(QFile::copy(clip, folder + QStringLiteral("/") + name));
    QVERIFY(QFile::copy(project, folder + QStringLiteral("/design.wlt")));

    QProcess shell;
    shell.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MACHINES"), QStringLiteral("2/:"));
    environment.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(ORVANTIS_BURN)).absolutePath() +
                                                   QStringLiteral(":") + qEnvironmentVariable("PATH"));
    shell.setProcessEnvironment(environment);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("bash"), {QStringLiteral("-euo"), QStringLiteral("pipefail"),
                                         QStringLiteral("-c"), lines.join(QLatin1Char('\n'))});
    QVERIFY(shell.waitForFinished(180000));
    const QString said = QString::fromLocal8Bit(shell.readAll());
    QVERIFY2(shell.exitCode() == 0, qPrintable(said));

    QCOMPARE(QDir(folder + QStringLiteral("/done")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b c.mp4"), QStringLiteral("d.mp4")}));
    for (const QString &name :
         {QStringLiteral("a.mp4"), QStringLiteral("b c.mp4"), QStringLiteral("d.mp4")}) {
        const QImage frame = frameAt(folder + QStringLiteral("/done/") + name, 1.0, home->path());
        QCOMPARE(frame.size(), QSize(320, 240));
        QVERIFY2(frame.pixelColor(10, 10).red() > 180, qPrintable(name));
    }
}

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
