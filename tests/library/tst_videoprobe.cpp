/*
 * Tests the video probing code against clips that the real ffmpeg makes once, at start, in a
 * temporary folder. It covers the argument lists for ffmpeg and mplayer, thumbnail paths, size and
 * length text, and the line parser for mplayer's identify output. It also covers thumbnail
 * shrinking and reading, and VideoSizeProbe. initTestCase builds the clips, init gives each test
 * function a fresh TestHome and saves PATH, and cleanup deletes any mplayer script written at
 * stubPath and restores PATH, so a script never reaches the next test. Tests that probe real clips
 * check the entries the probe appends (name, thumbnail path, size, picture size, length), then
 * wait for the JPEG that ffmpeg writes in the background.
 */
#include "core/platform.h"
#include "library/thumbnails.h"
#include "library/videoprobe.h"
#include "library/videosizeprobe.h"
#include "testutils.h"

#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <limits>
#include <memory>
#include <signal.h>

namespace {

// Makes a clip with the real ffmpeg from lavfi sources; `sources` is split at spaces.
bool makeClip(const QString &path, const QString &sources)
{
    QProcess ffmpeg;
    // Forwarding stderr puts ffmpeg's own error text into the test log when a clip cannot be made.
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                       QStringLiteral("-y")}
                                               + QProcess::splitCommand(sources) + QStringList{path});
    // Success needs all four: ffmpeg ended within 60 s, did not crash, returned 0, and left a
    // non-empty file. A clip that was started but never written fails here rather than later in a
    // probe.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
}

// The picture once ffmpeg has written it whole (up to the JPEG end marker, since a reader
// makes a picture of a half-written file too); a null image after `timeoutMs`.
QImage waitForPicture(const QString &path, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // The bytes are read again on every pass, so a file that is still growing is simply
        // retried 50 ms later.
        if (readAll(path).endsWith("\xff\xd9")) {
            QImageReader reader(path);
            const QImage image = reader.read();
            if (!image.isNull())
                return image;
        }
        // qWait runs the event loop, so a probe's process that reports through signals keeps going
        // while this waits.
        QTest::qWait(50);
    }
    return {};
}

// Averages the grey of every 4th pixel in both directions, so a 160 x 120 picture gives 40 x 30 =
// 1200 samples. An empty image gives -1, which no real mean can be.
int meanGray(const QImage &image)
{
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return count ? int(sum / count) : -1;
}

// A process that is still running, or ended but not reaped, still answers signal 0.
bool processGone(qint64 pid)
{
    // Signal 0 only checks that the process exists. ESRCH after -1 means the pid is gone, so the
    // test passes only if the probe both killed and reaped it.
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// Probes into a fresh list, so the list holds only what this one probe appended: five entries for
// a clip with a picture, none otherwise.
QStringList probed(const QString &path)
{
    QStringList result;
    probeVideo(path, result);
    return result;
}

} // namespace

class TestVideoProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void argumentLists_data();
    void argumentLists();
    void thumbnailPath_data();
    void thumbnailPath();
    void sizeTextFormat_data();
    void sizeTextFormat();
    void lengthTextFormat_data();
    void lengthTextFormat();
    void identifyParser_data();
    void identifyParser();

    void oldThumbnailsAreShrunk_data();
    void oldThumbnailsAreShrunk();
    void shrinkingRunsInTheBackground();
    void thumbnailIsReadAtTheShownSize();

    void probeReportsTheClip();
    void thumbnailIsTheFrameAtOneSecond();
    void dottedNamesGetThumbnailsOfTheirOwn_data();
    void dottedNamesGetThumbnailsOfTheirOwn();
    void nameCannotForgeValues();
    void probedVideoIsNotProbedAgain();
    void nothingForFilesWithoutPicture_data();
    void nothingForFilesWithoutPicture();
    void unwritableThumbFolderStillReports();
    void probeQuitsMplayerOnceValuesAreIn();
    void runnerEndsMplayerItself_data();
    void runnerEndsMplayerItself();

    void sizeProbeStoresPictureSize();
    void sizeProbeRefusesSidesNoVideoHas_data();
    void sizeProbeRefusesSidesNoVideoHas();

private:
    // A fresh copy of one of the clips made at start, in HOME/`folder`.
    QString copyClip(const QString &clip, const QString &name,
                     const QString &folder = QStringLiteral("videos"));

    // Holds ramp.avi, long.avi and audio.avi for the whole run. copyClip copies from here so that
    // no test changes the originals.
    QTemporaryDir clips;
    // Rebuilt in init and dropped in cleanup, so every test function starts with an empty HOME.
    std::unique_ptr<TestHome> home;
    // Path of the mplayer script in the test program's folder. mplayerProgram() picks it up there
    // (checked in runnerEndsMplayerItself), and cleanup removes it.
    QString stubPath;
    // PATH as it was before the test; runnerEndsMplayerItself empties it to make mplayer look not
    // installed.
    QByteArray oldPath;
};

void TestVideoProbe::initTestCase()
{
    QVERIFY(clips.isValid());
    // The leading space lets this piece be joined between other argument strings without gluing
    // two arguments together.
    const QString sine = QStringLiteral(" -f lavfi -i sine=frequency=440");
    // Grows brighter with time (grey 80 of 255 at one second), so the thumbnail's brightness
    // tells which moment it shows.
    QVERIFY(makeClip(clips.filePath(QStringLiteral("ramp.avi")),
                     QStringLiteral("-f lavfi -i color=c=black:s=640x480:r=25,format=yuv420p,"
                                    "geq=lum='clip(80*T,0,255)':cb=128:cr=128")
                         + sine + QStringLiteral(" -t 3 -c:v mpeg4 -q:v 5 -c:a mp2")));
    // Ten seconds of a coloured test pattern at 320 x 240. Its length is long enough to show that
    // the probe does not wait for mplayer to play it through.
    QVERIFY(makeClip(clips.filePath(QStringLiteral("long.avi")),
                     QStringLiteral("-f lavfi -i testsrc=size=320x240:rate=25") + sine
                         + QStringLiteral(" -t 10 -c:v mpeg4 -c:a mp2")));
    // No video stream at all: used to check that a file without a picture yields no entries.
    QVERIFY(makeClip(clips.filePath(QStringLiteral("audio.avi")), sine + QStringLiteral(" -t 2 -c:a mp2")));
    stubPath = programFolderPath() + QStringLiteral("/mplayer");
}

void TestVideoProbe::init()
{
    // Made before anything else in the test so that copyClip and the thumb paths have a HOME to
    // build on.
    home = std::make_unique<TestHome>();
    oldPath = qgetenv("PATH");
}

void TestVideoProbe::cleanup()
{
    // Removing the script lets the next test reach the real mplayer again. QFile::remove simply
    // fails when no script was written.
    QFile::remove(stubPath);
    qputenv("PATH", oldPath);
    home.reset();
}

QString TestVideoProbe::copyClip(const QString &clip, const QString &name, const QString &folder)
{
    // For clip "ramp.avi", name "clip.avi" and the default folder, this gives
    // HOME/videos/clip.avi.
    const QString target = home->path() + QLatin1Char('/') + folder + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, which is why each test relies on its fresh HOME; an empty
    // string signals failure to the caller.
    return QFile::copy(clips.filePath(clip), target) ? target : QString();
}

void TestVideoProbe::argumentLists_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("thumb");
    QTest::addColumn<QStringList>("thumbnail");
    QTest::addColumn<QStringList>("identify");

    // Taken from the code under test rather than spelled out, so these rows check argument order
    // and splitting, not the filter text.
    const QString scale = thumbnailScaleFilter();
    const QString plain = QStringLiteral("/v/clip.avi");
    // The thumbnail list puts "-ss 1" before "-i", asks for one frame, drops audio and scales.
    // Identify runs mplayer without sound or video output and with -quiet.
    QTest::newRow("plain") << plain << QStringLiteral("/v/thumb/clip.jpg")
                           << QStringList{"-ss", "1",   "-i",  plain, "-vframes",
                                          "1",   "-an", "-vf", scale, "/v/thumb/clip.jpg"}
                           << QStringList{"-nosound", "-vo", "null", "-quiet", "-identify", plain};
    const QString odd = QStringLiteral("/my videos/say \"hi\" -an.avi");
    const QString oddThumb = QStringLiteral("/my videos/thumb/say \"hi\" -an.jpg");
    // Each path is one list element, so spaces, a quote or a "-an" inside the name must never turn
    // into arguments of their own.
    QTest::newRow("spaces and quote stay one argument")
        << odd << oddThumb
        << QStringList{"-ss", "1", "-i", odd, "-vframes", "1", "-an", "-vf", scale, oddThumb}
        << QStringList{"-nosound", "-vo", "null", "-quiet", "-identify", odd};
    // Without "-update 1" ffmpeg writes "clip1.jpg" for "clip%d.jpg".
    const QString percent = QStringLiteral("/v/clip%d.avi");
    QTest::newRow("percent sign written as named")
        << percent << QStringLiteral("/v/thumb/clip%d.jpg")
        << QStringList{"-ss", "1",   "-i",  percent,   "-vframes", "1",
                       "-an", "-vf", scale, "-update", "1",        "/v/thumb/clip%d.jpg"}
        << QStringList{"-nosound", "-vo", "null", "-quiet", "-identify", percent};
}

void TestVideoProbe::argumentLists()
{
    QFETCH(QString, video);
    QFETCH(QString, thumb);
    QFETCH(QStringList, thumbnail);
    QFETCH(QStringList, identify);
    // Exact list equality, so an extra, missing or reordered argument fails the row.
    QCOMPARE(thumbnailArguments(video, thumb), thumbnail);
    QCOMPARE(identifyArguments(video), identify);
}

void TestVideoProbe::oldThumbnailsAreShrunk_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("after");
    // The longer side is brought to 160 and the ratio kept: 1920/160 = 12, and 1080/12 = 90.
    QTest::newRow("full-size 1080p") << QSize(1920, 1080) << QSize(160, 90);
    // Upright: 640/160 = 4, so 480/4 = 120.
    QTest::newRow("upright phone video") << QSize(480, 640) << QSize(120, 160);
    // 40 × 160/161 ≈ 39.75, which rounds to 40, so only the width changes.
    QTest::newRow("one side too long") << QSize(161, 40) << QSize(160, 40);
    QTest::newRow("small already") << QSize(160, 120) << QSize(160, 120);
    // Pictures already within 160 x 160 are never enlarged.
    QTest::newRow("smaller than stored ones") << QSize(100, 80) << QSize(100, 80);
}

void TestVideoProbe::oldThumbnailsAreShrunk()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, after);
    const QString thumb = home->path() + QStringLiteral("/videos/thumb/clip.avi.jpg");
    QVERIFY(QDir().mkpath(QFileInfo(thumb).absolutePath()));
    // Red above, blue below: the picture must stay the same picture, only smaller.
    QImage picture(stored, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = stored.height() / 2; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    QVERIFY(picture.save(thumb, "JPG"));
    const QByteArray before = readAll(thumb);

    // shrinkThumbnail reports true only when it rewrote the file, that is when the size had to
    // change.
    QCOMPARE(shrinkThumbnail(thumb), after != stored);
    const QImage shrunk(thumb);
    QCOMPARE(shrunk.size(), after);
    // The format is read from the file's bytes, so the rewrite must still be a JPEG under the same
    // name.
    QCOMPARE(QImageReader(thumb).format(), QByteArray("jpeg"));
    // Sampled at one eighth and seven eighths of the height, well clear of the edge between the
    // halves, where JPEG blurs the colours.
    const QColor top = shrunk.pixelColor(after.width() / 2, after.height() / 8);
    const QColor bottom = shrunk.pixelColor(after.width() / 2, after.height() * 7 / 8);
    QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
    QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
    // Nothing to shrink must also mean nothing rewritten: the bytes stay exactly as saved.
    if (after == stored)
        QCOMPARE(readAll(thumb), before);
    // Once is enough: a second pass finds nothing to do.
    QVERIFY(!shrinkThumbnail(thumb));
    // Hidden files are listed too, so a temporary file left behind by a rewrite would fail this.
    QCOMPARE(QDir(QFileInfo(thumb).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("clip.avi.jpg")});
}

void TestVideoProbe::shrinkingRunsInTheBackground()
{
    const QString folder = home->path() + QStringLiteral("/videos/thumb/");
    QVERIFY(QDir().mkpath(folder));
    QImage big(1280, 720, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    QStringList paths;
    // 1280 x 720 shrinks to 160 x 90 (1280/160 = 8, 720/8 = 90).
    for (int i = 0; i < 6; ++i) {
        paths << folder + QStringLiteral("clip%1.avi.jpg").arg(i);
        QVERIFY(big.save(paths.last(), "JPG"));
    }
    // What cannot be read or is not there is passed over, and does not stop the run.
    const QString broken = folder + QStringLiteral("broken.avi.jpg");
    QVERIFY(writeFile(broken, QByteArray("\xff\xd8 not a picture")));
    // Inserted between good files, so a failure there would show as later files left unshrunk.
    paths.insert(2, broken);
    paths.insert(4, folder + QStringLiteral("gone.avi.jpg"));

    ThumbnailShrinker shrinker;
    shrinker.start(paths);
    QVERIFY(shrinker.wait(30000));
    // Six counts only the real pictures; the broken and the missing path are not counted.
    QCOMPARE(shrinker.shrunk(), 6);
    for (const QString &path : std::as_const(paths)) {
        if (path != broken && QFileInfo::exists(path))
            QCOMPARE(QImageReader(path).size(), QSize(160, 90));
    }
    QCOMPARE(readAll(broken), QByteArray("\xff\xd8 not a picture"));
    // A path that was not there must not be created by the run.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("gone.avi.jpg")));

    // Stopped midway, a run leaves every file whole: small or as it was.
    for (int i = 0; i < 6; ++i)
        QVERIFY(big.save(folder + QStringLiteral("clip%1.avi.jpg").arg(i), "JPG"));
    // The same list starts a second run on the restored big files; stop() comes at once, to catch
    // the run partway.
    shrinker.start(paths);
    shrinker.stop();
    for (const QString &path : std::as_const(paths)) {
        if (path == broken || !QFileInfo::exists(path))
            continue;
        const QSize size = QImageReader(path).size();
        // A half-written file would fail to read or give another size, so only the two whole
        // outcomes pass.
        QVERIFY2(size == QSize(160, 90) || size == QSize(1280, 720), qPrintable(path));
    }
}

void TestVideoProbe::thumbnailIsReadAtTheShownSize()
{
    const QString thumb = home->path() + QStringLiteral("/big.jpg");
    QImage big(1920, 1080, QImage::Format_RGB32);
    big.fill(Qt::yellow);
    QVERIFY(big.save(thumb, "JPG"));
    // The picture is read already scaled to the asked size; the whole yellow fill keeps its hue at
    // the centre pixel.
    const QImage shown = readThumbnail(thumb, QSize(50, 50));
    QCOMPARE(shown.size(), QSize(50, 50));
    QVERIFY(qAbs(shown.pixelColor(25, 25).hue() - QColor(Qt::yellow).hue()) < 10);
    // A missing file and an empty path both give a null image rather than an error.
    QVERIFY(readThumbnail(home->path() + QStringLiteral("/missing.jpg"), QSize(50, 50)).isNull());
    QVERIFY(readThumbnail(QString(), QSize(50, 50)).isNull());
}

void TestVideoProbe::thumbnailPath_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("thumb");
    // The whole file name, dots and extension included, gets ".jpg" added, in a "thumb" folder
    // beside the video.
    QTest::newRow("the whole name") << QStringLiteral("/v/my.holiday.avi") << QStringLiteral("/v/thumb/my.holiday.avi.jpg");
    QTest::newRow("no extension") << QStringLiteral("/v/clip") << QStringLiteral("/v/thumb/clip.jpg");
    // A relative path is resolved against the current folder, so the thumbnail path is always
    // absolute.
    QTest::newRow("relative folder made absolute")
        << QStringLiteral("sub/clip.mp4") << QDir::currentPath() + QStringLiteral("/sub/thumb/clip.mp4.jpg");
}

void TestVideoProbe::thumbnailPath()
{
    QFETCH(QString, video);
    QFETCH(QString, thumb);
    QCOMPARE(thumbnailPathFor(video), thumb);
}

void TestVideoProbe::sizeTextFormat_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Bytes over 1048576, printed without fixed decimals: 12345678 / 1048576 ≈ 11.7738.
    QTest::newRow("12 345 678") << qint64(12345678) << QStringLiteral("11.7738 mb");
    QTest::newRow("one mebibyte") << qint64(1048576) << QStringLiteral("1 mb");
    // 5000 / 1048576 ≈ 0.00476837, so small files still show in mb and are not rounded to 0.
    QTest::newRow("5 000") << qint64(5000) << QStringLiteral("0.00476837 mb");
}

void TestVideoProbe::sizeTextFormat()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(sizeText(bytes), text);
}

void TestVideoProbe::lengthTextFormat_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Fractions of a second are dropped, not rounded: 125.5 s is 2 min 5 s.
    QTest::newRow("125.50") << 125.50 << QStringLiteral("00:02:05");
    QTest::newRow("3599.99") << 3599.99 << QStringLiteral("00:59:59");
    QTest::newRow("5400.00") << 5400.00 << QStringLiteral("01:30:00");
    // 90061 s is one day plus 3661 s, and 3661 s is 1 h 1 min 1 s; days are not shown.
    QTest::newRow("wraps past 24 h") << 90061.0 << QStringLiteral("01:01:01");
    // 59.9996 s rounds to 60000 ms first, which then reads as one full minute.
    QTest::newRow("nearest millisecond") << 59.9996 << QStringLiteral("00:01:00");
    // Values that are not finite show as zero length rather than as garbage.
    QTest::newRow("not a number") << qQNaN() << QStringLiteral("00:00:00");
    QTest::newRow("infinite") << qInf() << QStringLiteral("00:00:00");
    // Beyond what times 1000 stays a number: whole days go first.
    QTest::newRow("1e306 s") << 1e306 << QStringLiteral("09:16:48");
    // The sign carries through the day step, so the negative value gives another time of day than
    // the positive one.
    QTest::newRow("-1e306 s") << -1e306 << QStringLiteral("14:43:12");
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << QStringLiteral("14:26:08");
}

void TestVideoProbe::lengthTextFormat()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(lengthText(seconds), text);
}

void TestVideoProbe::identifyParser_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<QStringList>("beforeEnd");
    QTest::addColumn<QStringList>("afterEnd");

    const QByteArray real = "MPlayer UNKNOWN-12 (C) 2000-2023 MPlayer Team\n"
                            "ID_VIDEO_ID=0\nID_AUDIO_ID=1\nID_FILENAME=clip.avi\nID_DEMUXER=avi\n"
                            "ID_VIDEO_FORMAT=FMP4\nID_VIDEO_BITRATE=499240\nID_VIDEO_WIDTH=640\n"
                            "ID_VIDEO_HEIGHT=480\nID_VIDEO_FPS=25.000\nID_VIDEO_ASPECT=0.0000\n"
                            "ID_START_TIME=0.00\nID_LENGTH=3.00\nID_SEEKABLE=1\nID_CHAPTERS=0\n";
    // Width, height and length, in the order the parser's getters are compared below.
    const QStringList all{"640", "480", "3.00"};
    QTest::newRow("one chunk") << real << int(real.size()) << all << all;
    // Feeding one byte at a time checks that a line split across chunks is kept until its newline
    // arrives.
    QTest::newRow("byte by byte") << real << 1 << all << all;
    QTest::newRow("chunks ending mid-line") << real << 7 << all << all;
    QTest::newRow("CRLF and spaces")
        << QByteArray("ID_VIDEO_WIDTH= 320 \r\nID_VIDEO_HEIGHT=240\r\nID_LENGTH=10.00\r\n") << 5
        << QStringList{"320", "240", "10.00"} << QStringList{"320", "240", "10.00"};
    QTest::newRow("last line without newline")
        << QByteArray("ID_VIDEO_WIDTH=640\nID_VIDEO_HEIGHT=480\nID_LENGTH=3.0") << 4
        << QStringList{"640", "480", ""} << QStringList{"640", "480", "3.0"};
    // No key is found, so nothing is ever complete, before or after finish().
    QTest::newRow("audio only") << QByteArray("ID_AUDIO_ID=0\nID_AUDIO_CODEC=mp3\nID_EXIT=EOF\n") << 3
                                << QStringList{"", "", ""} << QStringList{"", "", ""};
    // Positions, not keys: a lone length stands where the width would.
    QTest::newRow("length without picture") << QByteArray("ID_AUDIO_ID=0\nID_LENGTH=2.00\n") << 64
                                            << QStringList{"2.00", "", ""} << QStringList{"2.00", "", ""};
    // Only keys at the start of a line count, so a file name or clip title that holds
    // "ID_VIDEO_WIDTH=" or "ID_LENGTH=" supplies no value.
    QTest::newRow("name and title holding keys")
        << QByteArray("ID_FILENAME=/v/ID_VIDEO_WIDTH=9.avi\nID_CLIP_INFO_VALUE0=ID_LENGTH=7\n"
                      "ID_VIDEO_WIDTH=640\nID_VIDEO_HEIGHT=480\nID_LENGTH=3.00\n")
        << 16 << all << all;
    // Once the three values are in, later lines do not replace them.
    QTest::newRow("later lines ignored") << real + "ID_VIDEO_WIDTH=1\nID_LENGTH=99\n" << 32 << all << all;
}

void TestVideoProbe::identifyParser()
{
    QFETCH(QByteArray, output);
    QFETCH(int, chunkSize);
    QFETCH(QStringList, beforeEnd);
    QFETCH(QStringList, afterEnd);

    IdentifyParser parser;
    bool reported = false;
    // The last chunk may be shorter; mid() clips it to what is left.
    for (qsizetype at = 0; at < output.size(); at += chunkSize) {
        const bool complete = parser.feed(output.mid(at, chunkSize));
        // Once complete, feed must keep reporting complete for every later chunk.
        QVERIFY(!reported || complete);
        reported = complete;
    }
    QCOMPARE((QStringList{parser.width(), parser.height(), parser.length()}), beforeEnd);
    // feed reports complete only when none of the three values is still empty.
    QCOMPARE(reported, !beforeEnd.contains(QString()));
    // finish() takes in a last line that had no newline; the values are compared again after it.
    parser.finish();
    QCOMPARE((QStringList{parser.width(), parser.height(), parser.length()}), afterEnd);
    QCOMPARE(parser.isComplete(), !afterEnd.contains(QString()));
}

void TestVideoProbe::probeReportsTheClip()
{
    const QString video = copyClip(QStringLiteral("ramp.avi"), QStringLiteral("clip.avi"));
    QVERIFY(!video.isEmpty());
    // Entries are appended after what the list already holds, never replacing it.
    QStringList result{QStringLiteral("earlier entry")};
    probeVideo(video, result);
    const QString thumb = home->path() + QStringLiteral("/videos/thumb/clip.avi.jpg");
    // The picture size comes out as width x height, and 3 s as 00:00:03.
    QCOMPARE(result, (QStringList{QStringLiteral("earlier entry"), QStringLiteral("clip.avi"), thumb,
                                  sizeText(QFileInfo(video).size()), QStringLiteral("640x480"),
                                  QStringLiteral("00:00:03")}));
    // Let ffmpeg finish before this HOME goes.
    QVERIFY(!waitForPicture(thumb).isNull());
}

void TestVideoProbe::thumbnailIsTheFrameAtOneSecond()
{
    const QString video = copyClip(QStringLiteral("ramp.avi"), QStringLiteral("ramp.avi"));
    QVERIFY(!video.isEmpty());
    // Five entries means the probe found both the picture and the length.
    QCOMPARE(probed(video).size(), 5);
    const QString thumb = thumbnailPathFor(video);
    // The thumbnail is written in the background, so it may not exist yet when probeVideo returns.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(thumb), 15000);
    const QImage image = waitForPicture(thumb);
    QVERIFY(!image.isNull());
    QCOMPARE(QImageReader(thumb).format(), QByteArray("jpeg"));
    // Stored small, the proportions of the 640 x 480 frame kept.
    QCOMPARE(image.size(), QSize(160, 120));
    // The ramp shows grey ~29 at 0.5 s, ~75 at 1 s and ~122 at 1.5 s (video levels to full range).
    const int gray = meanGray(image);
    // ±12 around 75 keeps both neighbouring half seconds (about 29 and 122) out, so a frame from
    // 0.5 s or 1.5 s fails.
    QVERIFY2(qAbs(gray - 75) <= 12, qPrintable(QStringLiteral("mean grey %1").arg(gray)));
}

void TestVideoProbe::dottedNamesGetThumbnailsOfTheirOwn_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("dotted names") << QStringLiteral("my.holiday.avi") << QStringLiteral("my.trip.avi");
    QTest::newRow("one name, two extensions") << QStringLiteral("holiday.avi") << QStringLiteral("holiday.mpg");
}

void TestVideoProbe::dottedNamesGetThumbnailsOfTheirOwn()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Probing a copy of ramp.avi under the first name and a copy of long.avi under the second. If
    // both names mapped to one thumbnail, one picture would overwrite the other.
    const QStringList one = probed(copyClip(QStringLiteral("ramp.avi"), first));
    const QStringList two = probed(copyClip(QStringLiteral("long.avi"), second));
    QCOMPARE(one.size(), 5);
    QCOMPARE(two.size(), 5);
    // Entry 1 of a fresh probe is the thumbnail path, built from the full name.
    QCOMPARE(one.at(1), home->path() + QStringLiteral("/videos/thumb/") + first + QStringLiteral(".jpg"));
    QCOMPARE(two.at(1), home->path() + QStringLiteral("/videos/thumb/") + second + QStringLiteral(".jpg"));
    // Both are stored at 160 x 120; what they show tells them apart: the ramp is grey, the
    // test pattern coloured.
    const QImage ramp = waitForPicture(one.at(1));
    const QImage pattern = waitForPicture(two.at(1));
    // Both clips have a 4:3 picture (640 x 480 and 320 x 240), so both thumbnails are 160 x 120.
    QCOMPARE(ramp.size(), QSize(160, 120));
    QCOMPARE(pattern.size(), QSize(160, 120));
    const auto mostSaturated = [](const QImage &image) {
        int most = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                most = qMax(most, image.pixelColor(x, y).saturation());
        return most;
    };
    QVERIFY(mostSaturated(ramp) < 60);
    QVERIFY(mostSaturated(pattern) > 150);
}

// mplayer echoes the name it is given before its identify lines: a name holding line breaks
// must not pass for them, in the media probe or in the player's size probe.
void TestVideoProbe::nameCannotForgeValues()
{
    // The name ends in ".avi" and holds newlines followed by identify keys with values no real
    // clip has.
    const QString name = QStringLiteral("x\nID_VIDEO_WIDTH=7777\nID_VIDEO_HEIGHT=8888\nID_LENGTH=99999\n.avi");
    const QString video = copyClip(QStringLiteral("long.avi"), name);
    QVERIFY(!video.isEmpty());
    // The values are those of long.avi (320 x 240, 10 s), not the 7777, 8888 and 99999 in the
    // name.
    QCOMPARE(probed(video), (QStringList{name, thumbnailPathFor(video), sizeText(QFileInfo(video).size()),
                                         QStringLiteral("320x240"), QStringLiteral("00:00:10")}));
    QVERIFY(!waitForPicture(thumbnailPathFor(video)).isNull());

    VideoSizeProbe probe;
    QSignalSpy changed(&probe, &VideoSizeProbe::videoSizeChanged);
    probe.startSizeProbe(video);
    // The probe's QProcess is a child of the probe; an empty child list means mplayer has ended
    // and its process object has been deleted.
    QTRY_VERIFY_WITH_TIMEOUT(probe.findChildren<QProcess *>().isEmpty(), 10000);
    QVERIFY(!changed.isEmpty());
    // Every emission must carry the real size, not only the last, so a forged size emitted for a
    // moment also fails.
    for (const QList<QVariant> &size : changed)
        QCOMPARE(size, (QVariantList{320, 240}));
}

void TestVideoProbe::probedVideoIsNotProbedAgain()
{
    const QString video = copyClip(QStringLiteral("long.avi"), QStringLiteral("clip.avi"));
    QCOMPARE(probed(video).size(), 5);
    // The thumbnail is awaited first, so the second probe sees it on disk.
    QVERIFY(!waitForPicture(thumbnailPathFor(video)).isNull());
    QStringList result{QStringLiteral("earlier entry")};
    probeVideo(video, result);
    // The second probe of the same video appends nothing.
    QCOMPARE(result, QStringList{QStringLiteral("earlier entry")});
}

void TestVideoProbe::nothingForFilesWithoutPicture_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<bool>("thumbFolder");
    // An empty clip name means no file is created, so the probe sees a missing file.
    QTest::newRow("missing file") << QString() << false;
    QTest::newRow("empty file") << QStringLiteral("empty") << false;
    QTest::newRow("audio only") << QStringLiteral("audio.avi") << true;
}

void TestVideoProbe::nothingForFilesWithoutPicture()
{
    QFETCH(QString, clip);
    QFETCH(bool, thumbFolder);
    const QString video = home->path() + QStringLiteral("/videos/clip.avi");
    if (clip == QLatin1String("empty"))
        QVERIFY(writeFile(video, QByteArray()));
    else if (!clip.isEmpty())
        QCOMPARE(copyClip(clip, QStringLiteral("clip.avi")), video);

    QStringList result{QStringLiteral("earlier entry")};
    probeVideo(video, result);
    QCOMPARE(result, QStringList{QStringLiteral("earlier entry")});
    // Only the audio-only file gets as far as creating the thumb folder; a missing or empty file
    // creates none.
    QCOMPARE(QFileInfo(home->path() + QStringLiteral("/videos/thumb")).isDir(), thumbFolder);
}

void TestVideoProbe::unwritableThumbFolderStillReports()
{
    const QString video = copyClip(QStringLiteral("long.avi"), QStringLiteral("clip.avi"));
    const QString blocker = home->path() + QStringLiteral("/videos/thumb");
    // A plain file takes the thumb folder's name, so neither the folder nor the thumbnail can be
    // made.
    QVERIFY(writeFile(blocker, "not a folder"));
    const QStringList result = probed(video);
    // The probe still reports every value and names the thumbnail path even though it cannot be
    // written.
    QCOMPARE(result, (QStringList{QStringLiteral("clip.avi"), blocker + QStringLiteral("/clip.avi.jpg"),
                                  sizeText(QFileInfo(video).size()), QStringLiteral("320x240"),
                                  QStringLiteral("00:00:10")}));
    // The blocking file is left exactly as it was.
    QCOMPARE(readAll(blocker), QByteArray("not a folder"));
}

void TestVideoProbe::probeQuitsMplayerOnceValuesAreIn()
{
    // mplayer would play this one for 10 s; the values are in after a fraction of one.
    const QString video = copyClip(QStringLiteral("long.avi"), QStringLiteral("long.avi"));
    QElapsedTimer clock;
    clock.start();
    const QStringList result = probed(video);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(result.size(), 5);
    QCOMPARE(result.at(4), QStringLiteral("00:00:10"));
    // Well under the clip's 10 s, so the probe ends mplayer as soon as width, height and length
    // are read.
    QVERIFY2(elapsed < 1200, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    // Waited on so that ffmpeg finishes before this HOME is removed.
    QVERIFY(!waitForPicture(thumbnailPathFor(video)).isNull());
}

void TestVideoProbe::runnerEndsMplayerItself_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("stub");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");

    QTest::newRow("ignores quit") << QByteArray("ID_VIDEO_WIDTH=720\nID_VIDEO_HEIGHT=576\nID_LENGTH=125.5\n")
                                  << true << QStringList{"720x576", "00:02:05"} << 0 << 1200;
    QTest::newRow("no length") << QByteArray("ID_VIDEO_WIDTH=720\nID_VIDEO_HEIGHT=576\n") << true
                               << QStringList{"720x576", "00:00:00"} << 1400 << 3000;
    // No output at all: the same timeout, and no entries.
    QTest::newRow("silent") << QByteArray() << true << QStringList() << 1400 << 3000;
    // Sizes no video has would be taken for the frame a loaded project is drawn on.
    QTest::newRow("wider than a video")
        << QByteArray("ID_VIDEO_WIDTH=912120\nID_VIDEO_HEIGHT=576\nID_LENGTH=125.5\n") << true
        << QStringList() << 0 << 1200;
    QTest::newRow("size that is no number")
        << QByteArray("ID_VIDEO_WIDTH=wide\nID_VIDEO_HEIGHT=576\nID_LENGTH=125.5\n") << true << QStringList()
        << 0 << 1200;
    QTest::newRow("zero height") << QByteArray("ID_VIDEO_WIDTH=720\nID_VIDEO_HEIGHT=0\nID_LENGTH=125.5\n")
                                 << true << QStringList() << 0 << 1200;
    // With PATH pointing to a folder that does not exist and no script in place, mplayer cannot be
    // started; the probe returns nothing, quickly.
    QTest::newRow("not installed") << QByteArray() << false << QStringList() << 0 << 1200;
}

// A stand-in mplayer beside the test program that prints `output`, then hangs, deaf to "quit".
void TestVideoProbe::runnerEndsMplayerItself()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, stub);
    QFETCH(QStringList, values);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);

    const QString video = copyClip(QStringLiteral("long.avi"), QStringLiteral("clip.avi"));
    const QString pidFile = home->path() + QStringLiteral("/mplayer.pid");
    const QString argsFile = home->path() + QStringLiteral("/mplayer.args");
    if (stub) {
        // $$ is written before exec, so the pid on file is the one that "sleep 30" keeps, and each
        // argument goes to its own line.
        const QByteArray script = "#!/bin/sh\n"
                                  "echo $$ > '" + QFile::encodeName(pidFile) + "'\n"
                                  "printf '%s\\n' \"$@\" > '" + QFile::encodeName(argsFile) + "'\n"
                                  "printf '" + output.replace("\n", "\\n") + "'\n"
                                  "exec sleep 30\n";
        QVERIFY(writeFile(stubPath, script));
        QVERIFY(QFile::setPermissions(stubPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The program folder is looked at before PATH, so the probe runs this script.
        QCOMPARE(mplayerProgram(), stubPath);
    } else {
        qputenv("PATH", QFile::encodeName(home->path() + QStringLiteral("/nowhere")));
    }

    // Relative, to see the tools get the absolute path.
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(home->path()));
    QElapsedTimer clock;
    clock.start();
    // The probe is given a relative path, resolved against HOME set as the current folder just
    // above.
    const QStringList result = probed(QStringLiteral("videos/clip.avi"));
    const qint64 elapsed = clock.elapsed();
    QVERIFY(QDir::setCurrent(oldCurrent));

    // mid(3) skips name, thumbnail path and size text; an empty result gives an empty list too.
    QCOMPARE(result.mid(3), values);
    QVERIFY2(elapsed >= minMs && elapsed < maxMs, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    if (stub) {
        // The arguments the script recorded must equal the list for the absolute path, so the
        // relative path was resolved before mplayer got it.
        QCOMPARE(QString::fromLocal8Bit(readAll(argsFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 identifyArguments(video));
        const qint64 pid = readAll(pidFile).trimmed().toLongLong();
        QVERIFY(pid > 0);
        // Sleep would last 30 s, so a pid that is gone now was killed and reaped by the probe.
        QVERIFY(processGone(pid));
    }
    // Only rows that report values go on to make a thumbnail that must be awaited.
    if (!values.isEmpty())
        QVERIFY(!waitForPicture(thumbnailPathFor(video)).isNull());
}

void TestVideoProbe::sizeProbeStoresPictureSize()
{
    VideoSizeProbe probe;
    QSignalSpy changed(&probe, &VideoSizeProbe::videoSizeChanged);
    // The probe fills the public videoWidth and videoHeight fields and emits them as a pair.
    probe.startSizeProbe(copyClip(QStringLiteral("ramp.avi"), QStringLiteral("big.avi")));
    QTRY_VERIFY_WITH_TIMEOUT(probe.videoWidth == 640 && probe.videoHeight == 480, 10000);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last(), (QVariantList{640, 480}));

    // A second probe on the same object replaces the first size.
    probe.startSizeProbe(copyClip(QStringLiteral("long.avi"), QStringLiteral("small.avi")));
    QTRY_VERIFY_WITH_TIMEOUT(probe.videoWidth == 320 && probe.videoHeight == 240, 10000);
    // Each mplayer quits on being told and its process goes.
    QTRY_VERIFY_WITH_TIMEOUT(probe.findChildren<QProcess *>().isEmpty(), 10000);

    // A file mplayer cannot read leaves the last size alone.
    probe.startSizeProbe(home->path() + QStringLiteral("/missing.avi"));
    QTRY_VERIFY_WITH_TIMEOUT(probe.findChildren<QProcess *>().isEmpty(), 10000);
    // The failed probe leaves the size from the previous probe.
    QCOMPARE(probe.videoWidth, 320);
    QCOMPARE(probe.videoHeight, 240);
}

void TestVideoProbe::sizeProbeRefusesSidesNoVideoHas_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QVariantList>("size");
    QTest::newRow("largest video") << QByteArray("ID_VIDEO_WIDTH=16384\nID_VIDEO_HEIGHT=8640\n")
                                   << QVariantList{16384, 8640};
    QTest::newRow("wider than a video")
        << QByteArray("ID_VIDEO_WIDTH=912120\nID_VIDEO_HEIGHT=480\n") << QVariantList{0, 480};
    // 4294967776 is 2^32 + 480; read into 32 bits it would wrap to 480, so a 0 shows that it was
    // refused.
    QTest::newRow("past the integers")
        << QByteArray("ID_VIDEO_WIDTH=640\nID_VIDEO_HEIGHT=4294967776\n") << QVariantList{640, 0};
    // A negative side is refused too, and only the bad side turns to 0.
    QTest::newRow("negative") << QByteArray("ID_VIDEO_WIDTH=-640\nID_VIDEO_HEIGHT=480\n")
                              << QVariantList{0, 480};
}

// A stand-in mplayer prints the size; one no video has is stored as not known (0).
void TestVideoProbe::sizeProbeRefusesSidesNoVideoHas()
{
    QFETCH(QByteArray, output);
    QFETCH(QVariantList, size);
    // The script prints and exits at once, without hanging.
    QVERIFY(writeFile(stubPath, "#!/bin/sh\nprintf '" + output.replace("\n", "\\n") + "'\n"));
    QVERIFY(QFile::setPermissions(stubPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    VideoSizeProbe probe;
    // A size set beforehand shows that a refused side is written as 0, not left at the old value.
    probe.videoWidth = 320;
    probe.videoHeight = 240;
    QSignalSpy changed(&probe, &VideoSizeProbe::videoSizeChanged);
    probe.startSizeProbe(copyClip(QStringLiteral("long.avi"), QStringLiteral("clip.avi")));
    QTRY_VERIFY_WITH_TIMEOUT(probe.findChildren<QProcess *>().isEmpty(), 10000);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last(), size);
    // The stored fields must match what was emitted.
    QCOMPARE((QVariantList{probe.videoWidth, probe.videoHeight}), size);
}

QTEST_GUILESS_MAIN(TestVideoProbe)
#include "tst_videoprobe.moc"
