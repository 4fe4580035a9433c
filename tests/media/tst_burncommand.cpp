#include "media/burncommand.h"
#include "media/runprogress.h"

#include <QtTest>

class TestBurnCommand : public QObject
{
    Q_OBJECT

private slots:
    void filterGraph_data();
    void filterGraph();
    void arguments_data();
    void arguments();
    void progressLine_data();
    void progressLine();
    void progressAcrossChunks();
    void progressKeepsCharactersCutBetweenReads();
    void runProgress_data();
    void runProgress();
    void cropBox_data();
    void cropBox();
    void croppedGraph();
    void videoFacts_data();
    void videoFacts();
    void sameAsSourceOptions_data();
    void sameAsSourceOptions();
    void slurmArray_data();
    void slurmArray();
    void plannedOutputNames_data();
    void plannedOutputNames();
};

void TestBurnCommand::filterGraph_data()
{
    QTest::addColumn<QStringList>("overlays");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList{"TextWatermark417.png"}
                         << "movie=TextWatermark417.png [watermark];[in] [watermark] overlay=0:0[out]";
    QTest::newRow("two") << QStringList{"P0.png", "P1.png"}
                         << "movie=P0.png [watermark0]; movie=P1.png [watermark1];"
                            "[in] [watermark0] overlay=0:0 [in+watermark0]; [in+watermark0]"
                            "[watermark1] overlay=0:0 [out]";
    QTest::newRow("three") << QStringList{"P0.png", "P1.png", "P2.png"}
                           << "movie=P0.png [watermark0]; movie=P1.png [watermark1]; movie=P2.png [watermark2];"
                              "[in] [watermark0] overlay=0:0 [in+watermark0]; [in+watermark0]"
                              "[watermark1] overlay=0:0 [in+watermark1]; [in+watermark1]"
                              "[watermark2] overlay=0:0 [out]";
}

void TestBurnCommand::filterGraph()
{
    QFETCH(QStringList, overlays);
    QFETCH(QString, expected);
    QCOMPARE(overlayFilterGraph(overlays), expected);
}

void TestBurnCommand::arguments_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("quality");

    QTest::newRow("avi") << "/o/a b.avi" << QStringList{"-q:v", "2"};
    QTest::newRow("mpg") << "/o/x.mpg" << QStringList{"-q:v", "2"};
    QTest::newRow("mp4") << "/o/x.mp4" << QStringList{"-crf", "18"};
    QTest::newRow("MOV in capitals") << "/o/x.MOV" << QStringList{"-crf", "18"};
    QTest::newRow("wmv") << "/o/x.wmv" << QStringList{"-q:v", "2"};
}

void TestBurnCommand::arguments()
{
    QFETCH(QString, output);
    QFETCH(QStringList, quality);

    const QString source = QStringLiteral("/home/u/My \"Videos\"/clip one.avi");
    const QString graph = overlayFilterGraph({QStringLiteral("TextWatermark1.png")});
    QCOMPARE(burnArguments(source, graph, output),
             (QStringList{"-i", source} + quality + QStringList{"-filter_threads", "1", "-vf", graph, "-y", output}));
    // Without overlays the video is only converted: no filter at all.
    QCOMPARE(burnArguments(source, QString(), output), (QStringList{"-i", source} + quality + QStringList{"-y", output}));
}

void TestBurnCommand::progressLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("seconds");

    QTest::newRow("ffmpeg 5 progress")
        << "frame=   48 fps=0.0 q=2.0 size=     256kB time=00:00:01.92 bitrate=1092.3kbits/s speed=3.8x"
        << 256 << 1.92;
    QTest::newRow("number glued to its label")
        << "frame= 9000 fps=30 q=2.0 size=123456kB time=00:05:00.00" << -1 << 300.0;
    QTest::newRow("final line") << "frame=   75 fps=0.0 q=2.0 Lsize=     412kB time=01:00:03.50" << 412
                                << 3603.5;
    QTest::newRow("no size") << "Input #0, avi, from 'clip.avi':" << -1 << -1.0;
    QTest::newRow("size zero") << "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00" << -1 << 0.0;
    QTest::newRow("size N/A") << "frame=    1 fps=0.0 q=0.0 size=N/A time=N/A bitrate=N/A" << -1 << -1.0;
    QTest::newRow("kB without size=") << "video:400kB audio:12kB" << -1 << -1.0;
    QTest::newRow("time= in a file name") << "Input #0, avi, from 'time=00:00:09.00.avi':" << -1 << -1.0;
}

void TestBurnCommand::progressLine()
{
    QFETCH(QString, line);
    QFETCH(int, size);
    QFETCH(double, seconds);
    QCOMPARE(BurnProgressParser::sizeOf(line), size);
    QCOMPARE(BurnProgressParser::timeOf(line), seconds);
}

void TestBurnCommand::progressAcrossChunks()
{
    BurnProgressParser parser;
    // ffmpeg separates progress lines with carriage returns; chunks end anywhere.
    QCOMPARE(parser.feed(
                 "Input #0, avi, from 'a.avi':\n  Duration: 00:01:05.50, start: 0.000000, bitrate: 9 kb/s\n"
                 "Input #1, png_pipe, from 'b.png':\n  Duration: N/A, bitrate: N/A\n"),
             -1);
    // The length of the video ffmpeg reads, the first input.
    QCOMPARE(parser.inputSeconds(), 65.5);
    QCOMPARE(parser.feed("Stream mapping:\n  Stream #0:0 -> #0:0\nframe=  10 q=2.0 size=      64kB ti"), -1);
    QCOMPARE(parser.feed("me=00:00:00.40\rframe=  20 q=2.0 size=     128kB time=00:00:00.80\rframe=  3"), 128);
    QCOMPARE(parser.feed("0 q=2.0 size=     190kB time=00:00:01.20\r"), 190);
    QCOMPARE(parser.feed("[out] error: Conversion failed!\n"), -1);
    QCOMPARE(parser.lastLines().last(), QStringLiteral("[out] error: Conversion failed!"));
    QVERIFY(parser.lastLines().size() <= 12);
}

// A character of ffmpeg's output may be cut between two reads; the reason shown for a failure
// still reads as ffmpeg wrote it.
void TestBurnCommand::progressKeepsCharactersCutBetweenReads()
{
    const QByteArray said = "[movie @ 0x1] caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac: No such file\n";
    for (qsizetype cut = 1; cut < said.size(); ++cut) {
        BurnProgressParser parser;
        parser.feed(said.left(cut));
        parser.feed(said.mid(cut));
        QCOMPARE(parser.lastLines(), QStringList{QString::fromUtf8(said).trimmed()});
    }
}

void TestBurnCommand::runProgress_data()
{
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<int>("permille");
    QTest::addColumn<QString>("shown");
    QTest::newRow("length not known yet") << 3.0 << -1.0 << 2000 << 0 << "0 %";
    QTest::newRow("nothing written yet") << -1.0 << 10.0 << 2000 << 0 << "0 %";
    QTest::newRow("too early to tell the time") << 2.0 << 10.0 << 500 << 200 << "20 %";
    QTest::newRow("a quarter in 5 s") << 2.5 << 10.0 << 5000 << 250 << "25 % · about 0:15 left";
    QTest::newRow("hours left") << 900.0 << 36000.0 << 600000 << 25 << "2 % · about 6:30:00 left";
    QTest::newRow("past the end") << 12.0 << 10.0 << 9000 << 1000 << "100 % · about 0:00 left";
    QTest::newRow("not a number") << qQNaN() << 10.0 << 9000 << 0 << "0 %";
}

void TestBurnCommand::runProgress()
{
    QFETCH(double, written);
    QFETCH(double, total);
    QFETCH(int, elapsedMs);
    QFETCH(int, permille);
    QFETCH(QString, shown);
    const RunProgress progress = ::runProgress(written, total, elapsedMs);
    QCOMPARE(progress.permille, permille);
    QCOMPARE(progressText(progress), shown);
}

void TestBurnCommand::cropBox_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("drawn");
    QTest::addColumn<QRect>("box");

    // Eight transparent pixels round the drawn box, corners rounded outwards to even pixels.
    QTest::newRow("inside, even") << QSize(320, 240) << QRect(100, 50, 60, 40) << QRect(92, 42, 76, 56);
    QTest::newRow("inside, odd") << QSize(320, 240) << QRect(101, 51, 59, 39) << QRect(92, 42, 76, 56);
    QTest::newRow("one pixel") << QSize(320, 240) << QRect(161, 121, 1, 1) << QRect(152, 112, 18, 18);
    QTest::newRow("top left corner") << QSize(320, 240) << QRect(0, 0, 30, 20) << QRect(0, 0, 38, 28);
    QTest::newRow("bottom right corner")
        << QSize(320, 240) << QRect(290, 225, 30, 15) << QRect(282, 216, 38, 24);
    QTest::newRow("odd frame, right edge")
        << QSize(321, 241) << QRect(300, 200, 21, 41) << QRect(292, 192, 29, 49);
    QTest::newRow("whole frame") << QSize(320, 240) << QRect(0, 0, 320, 240) << QRect(0, 0, 320, 240);
}

void TestBurnCommand::cropBox()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, drawn);
    QFETCH(QRect, box);
    QCOMPARE(burnCropBox({frame, drawn}), box);
}

void TestBurnCommand::croppedGraph()
{
    const QSize frame(320, 240);
    // One drawing nothing is left out and the numbering stays consecutive; one whose extent
    // is not known goes over the whole frame.
    const QList<BurnOverlay> overlays{{"A.png", {frame, QRect(100, 50, 60, 40)}},
                                      {"Nothing.png", {frame, QRect()}},
                                      {"Whole.png", {}},
                                      {"C.png", {frame, QRect(290, 225, 30, 15)}}};
    QCOMPARE(croppedFilterGraph(overlays),
             QStringLiteral("movie=A.png,crop=76:56:92:42 [watermark0]; movie=Whole.png [watermark1]; "
                            "movie=C.png,crop=38:24:282:216 [watermark2];"
                            "[in] [watermark0] overlay=92:42 [in+watermark0]; [in+watermark0]"
                            "[watermark1] overlay=0:0 [in+watermark1]; [in+watermark1]"
                            "[watermark2] overlay=282:216 [out]"));
    QCOMPARE(croppedFilterGraph({overlays.at(0)}),
             QStringLiteral("movie=A.png,crop=76:56:92:42 [watermark];[in] [watermark] overlay=92:42[out]"));
    // Nothing to lay over: a plain transcode.
    QCOMPARE(croppedFilterGraph({overlays.at(1)}), QString());
}

void TestBurnCommand::videoFacts_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<double>("seconds");

    QTest::newRow("avi") << QByteArray(
                                "Input #0, avi, from 'clip 1280x720.avi':\n"
                                "  Metadata:\n    software        : Lavf59.27.100\n"
                                "  Duration: 00:00:02.00, start: 0.000000, bitrate: 370 kb/s\n"
                                "  Stream #0:0: Video: mpeg4 (Simple Profile) (FMP4 / 0x34504D46), yuv420p, "
                                "320x240 [SAR 1:1 DAR 4:3], 349 kb/s, 25 fps, 25 tbr, 25 tbn\n"
                                "At least one output file must be specified\n")
                         << QSize(320, 240) << 2.0;
    QTest::newRow("sound first, then the picture")
        << QByteArray(
               "  Duration: 01:02:03.25, start: 0.000000, bitrate: 5000 kb/s\n"
               "  Stream #0:0[0x1](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp\n"
               "  Stream #0:1[0x2](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), "
               "1920x1080 [SAR 1:1 DAR 16:9], 4800 kb/s, 25 fps (default)\n")
        << QSize(1920, 1080) << 3723.25;
    QTest::newRow("phone video shown turned")
        << QByteArray("  Duration: 00:00:10.01, start: 0.000000, bitrate: 17000 kb/s\n"
                      "  Stream #0:0[0x1](eng): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709), "
                      "1920x1080, 16900 kb/s, 29.97 fps, 29.97 tbr, 90k tbn (default)\n"
                      "    Side data:\n      displaymatrix: rotation of -90.00 degrees\n")
        << QSize(1080, 1920) << 10.01;
    QTest::newRow("unreadable") << QByteArray(
                                       "[avi @ 0x55d546c22880] Format avi detected only with low score of 1\n"
                                       "junk.avi: Invalid data found when processing input\n")
                                << QSize() << -1.0;
    // Numbers no video has, from a damaged or crafted file.
    QTest::newRow("turned past any integer")
        << QByteArray("  Duration: 00:00:10.01, start: 0.000000, bitrate: 17000 kb/s\n"
                      "  Stream #0:0: Video: h264 (High), yuv420p, 1920x1080, 29.97 fps\n"
                      "    Side data:\n      displaymatrix: rotation of -29999999970.00 degrees\n")
        << QSize(1080, 1920) << 10.01;
    QTest::newRow("wider than a video")
        << QByteArray("  Duration: 00:00:02.00, start: 0.000000, bitrate: 370 kb/s\n"
                      "  Stream #0:0: Video: rawvideo (RGB[24] / 0x18424752), rgb24, 912120x4, 25 fps\n")
        << QSize() << 2.0;
    QTest::newRow("hours beyond any number")
        << QByteArray("  Duration: " + QByteArray(400, '9') +
                      ":00:00.00, start: 0.000000\n"
                      "  Stream #0:0: Video: mpeg4, yuv420p, 320x240, 25 fps\n")
        << QSize(320, 240) << -1.0;
    QTest::newRow("sound only") << QByteArray("  Duration: N/A, bitrate: N/A\n"
                                              "  Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s\n")
                                << QSize() << -1.0;
}

void TestBurnCommand::videoFacts()
{
    QFETCH(QByteArray, output);
    QFETCH(QSize, frame);
    QFETCH(double, seconds);
    const VideoFacts facts = parseVideoFacts(output);
    QCOMPARE(facts.frame, frame);
    QCOMPARE(facts.seconds, seconds);
}

void TestBurnCommand::sameAsSourceOptions_data()
{
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("options");

    // What ffmpeg 5.1 says of a phone's MP4 with two sound tracks and a subtitle track.
    const QByteArray phone =
        "  Duration: 00:00:03.00, start: 0.000000, bitrate: 720 kb/s\n"
        "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709, progressive), "
        "320x240 [SAR 1:1 DAR 4:3], 563 kb/s, 30 fps, 30 tbr, 15360 tbn (default)\n"
        "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s "
        "(default)\n"
        "  Stream #0:2[0x3](eng): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, mono, fltp, 70 kb/s\n"
        "  Stream #0:3[0x4](und): Subtitle: mov_text (tx3g / 0x67337874), 0 kb/s (default)\n";
    const QStringList colours{"-color_range",     "tv",    "-colorspace", "bt709",
                              "-color_primaries", "bt709", "-color_trc",  "bt709"};
    const QStringList h264{"-map",    "0:V:0",    "-map",    "0:a?", "-c:v",
                           "libx264", "-pix_fmt", "yuv420p", "-b:v", "563k"};
    QTest::newRow("mp4 as it is") << phone << "/o/clip.mp4"
                                  << h264 + colours + QStringList{"-c:a:0",        "copy",  "-c:a:1", "copy",
                                                                  "-map",          "0:s:0", "-c:s:0", "copy",
                                                                  "-map_chapters", "0"};
    QTest::newRow("mp4 into mkv") << phone << "/o/clip.mkv"
                                  << h264 + colours + QStringList{"-c:a:0",        "copy",  "-c:a:1", "copy",
                                                                  "-map",          "0:s:0", "-c:s:0", "srt",
                                                                  "-map_chapters", "0"};
    QTest::newRow("mp4 into avi: no subtitles")
        << phone << "/o/clip.avi"
        << h264 + colours + QStringList{"-c:a:0", "copy", "-c:a:1", "copy", "-map_chapters", "0"};
    // MPEG-2 takes no H.264 and no AAC: the format's own encoders at its fixed quality.
    QTest::newRow("mp4 into mpg") << phone << "/o/clip.mpg"
                                  << QStringList{"-map", "0:V:0", "-map", "0:a?", "-q:v", "2"} + colours +
                                         QStringList{"-map_chapters", "0"};
    // An AVI whose video stream gives no rate: the file's rate less its sound.
    const QByteArray avi =
        "  Duration: 00:00:03.00, start: 0.000000, bitrate: 1031 kb/s\n"
        "  Stream #0:0: Video: mpeg4 (Simple Profile) (FMP4 / 0x34504D46), yuv422p, 320x240 "
        "[SAR 1:1 DAR 4:3], 30 fps, 30 tbr, 30 tbn\n"
        "  Stream #0:1: Audio: mp3 (U[0][0][0] / 0x0055), 44100 Hz, mono, fltp, 64 kb/s\n";
    QTest::newRow("avi, rate from the file")
        << avi << "/o/clip.avi"
        << QStringList{"-map",     "0:V:0",   "-map",   "0:a?", "-c:v",          "mpeg4",
                       "-pix_fmt", "yuv422p", "-b:v",   "967k", "-bt",           "241k",
                       "-qmax",    "6",       "-c:a:0", "copy", "-map_chapters", "0"};
    QTest::newRow("nothing known: fixed")
        << QByteArray("junk.avi: Invalid data\n") << "/o/clip.mp4" << QStringList{"-crf", "18"};
}

void TestBurnCommand::sameAsSourceOptions()
{
    QFETCH(QByteArray, said);
    QFETCH(QString, output);
    QFETCH(QStringList, options);
    const QString source = QStringLiteral("/v/clip.") + (said.contains("mpeg4") ? "avi" : "mp4");
    QCOMPARE(outputOptions(ExportQuality::SameAsSource, parseVideoFacts(said), source, output), options);
    // The fixed choice ignores what the source is.
    QCOMPARE(outputOptions(ExportQuality::Fixed, parseVideoFacts(said), source, output),
             qualityOptions(output));
}

void TestBurnCommand::slurmArray_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<QString>("array");

    QTest::newRow("six, two at a time") << 6 << 2 << "--array=1-6%2";
    QTest::newRow("more at once than videos") << 3 << 64 << "--array=1-3%3";
    QTest::newRow("nonsense limit") << 4 << 0 << "--array=1-4%1";
}

void TestBurnCommand::slurmArray()
{
    QFETCH(int, count);
    QFETCH(int, atOnce);
    QFETCH(QString, array);
    // Whatever the names hold, each stays one argument after the script's.
    const QStringList hostile{"/l/$(id).list", "--project", "/p/a \"b\";c.wlt", "--out", "/o/-x `y`"};
    QCOMPARE(slurmArrayArguments(count, atOnce, "/s/orvantis-burn-array.sh", hostile),
             QStringList({"--wait", array, "--job-name=orvantis-burn", "/s/orvantis-burn-array.sh"}) +
                 hostile);
}

void TestBurnCommand::plannedOutputNames_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("outputs");

    QTest::newRow("own format") << QStringList{"/a/one.avi", "/b/two.mov"} << QString()
                                << QStringList{"/out/one.avi", "/out/two.mov"};
    QTest::newRow("mp4") << QStringList{"/a/one.avi", "/b/my.holiday.mov"} << "mp4"
                         << QStringList{"/out/one.mp4", "/out/my.holiday.mp4"};
    QTest::newRow("same name twice") << QStringList{"/a/clip.avi", "/b/clip.avi", "/c/clip.mov"} << "mp4"
                                     << QStringList{"/out/clip.mp4", "/out/clip (2).mp4",
                                                    "/out/clip (3).mp4"};
}

void TestBurnCommand::plannedOutputNames()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, extension);
    QFETCH(QStringList, outputs);
    QCOMPARE(plannedOutputs(sources, QStringLiteral("/out"), extension), outputs);
}

QTEST_GUILESS_MAIN(TestBurnCommand)
#include "tst_burncommand.moc"
