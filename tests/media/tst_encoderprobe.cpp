// The hardware encoder probe: what each method's test encode and burn-in look like, and which
// encoders the probe finds with a stand-in ffmpeg that passes, fails or hangs as a card and its
// driver would (this computer has no graphics card to try).

#include "core/appfolders.h"
#include "media/burnbatch.h"
#include "media/encoderprobe.h"
#include "testutils.h"

#include <QtTest>

// Checks the hardware encoder probe and choice: the exact ffmpeg arguments of each method's
// one-frame test encode and of its burn, which encoders a probe reports when ffmpeg is a shell
// script that exits 0, exits 1 or sleeps depending on its arguments, the program-wide memory of
// probe results, how a wanted encoder is picked from those that worked, and a real batch falling
// back to software. init() makes EncoderProbe forget its results before each test, so no test sees
// another's probe. The scripts append each call's arguments to a log file, which lets tests count
// test encodes. The metatype lets QFETCH and QSignalSpy carry HardwareEncoder.
Q_DECLARE_METATYPE(HardwareEncoder)

class TestEncoderProbe : public QObject
{
    Q_OBJECT

private slots:
    void init() { EncoderProbe::forget(); }
    void arguments_data();
    void arguments();
    void decisions_data();
    void decisions();
    void probedOncePerProgram();
    void choice_data();
    void choice();
    void failingEncoderFallsBackToSoftware();

private:
    // Holds the ffmpeg script and the call logs, shared by all tests.
    QTemporaryDir folder;
};

void TestEncoderProbe::arguments_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("test");
    // The burn column flattens the arguments before the input, the graph and the encoder
    // arguments, with "|" between them.
    QTest::addColumn<QStringList>("burn");

    const QString graph = QStringLiteral("movie=a.png [watermark];[in] [watermark] overlay=4:5[out]");
    // VA-API names the render node before the input and appends format=nv12,hwupload to the graph;
    // the test encode is one 256 x 256 black frame sent to the null muxer.
    QTest::newRow("vaapi")
        << int(EncoderMethod::Vaapi) << "/dev/dri/renderD128"
        << QStringList{"-v",
                       "error",
                       "-nostdin",
                       "-vaapi_device",
                       "/dev/dri/renderD128",
                       "-f",
                       "lavfi",
                       "-i",
                       "color=black:s=256x256",
                       "-frames:v",
                       "1",
                       "-vf",
                       "format=nv12,hwupload",
                       "-c:v",
                       "h264_vaapi",
                       "-f",
                       "null",
                       "-"}
        << QStringList{"-vaapi_device", "/dev/dri/renderD128", "|", graph + ",format=nv12,hwupload", "|",
                       "-c:v",          "h264_vaapi"};
    QTest::newRow("nvenc") << int(EncoderMethod::Nvenc) << QString() << QStringList{"-v",
                                                                                    "error",
                                                                                    "-nostdin",
                                                                                    "-f",
                                                                                    "lavfi",
                                                                                    "-i",
                                                                                    "color=black:s=256x256",
                                                                                    "-frames:v",
                                                                                    "1",
                                                                                    "-vf",
                                                                                    "format=nv12",
                                                                                    "-c:v",
                                                                                    "h264_nvenc",
                                                                                    "-f",
                                                                                    "null",
                                                                                    "-"}
                           << QStringList{"|", graph + ",format=nv12", "|", "-c:v", "h264_nvenc"};
    // QSV sets up a named device for the filters and uploads with 64 extra frames.
    QTest::newRow("qsv") << int(EncoderMethod::Qsv) << QString()
                         << QStringList{"-v",
                                        "error",
                                        "-nostdin",
                                        "-init_hw_device",
                                        "qsv=hw",
                                        "-filter_hw_device",
                                        "hw",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "color=black:s=256x256",
                                        "-frames:v",
                                        "1",
                                        "-vf",
                                        "format=nv12,hwupload=extra_hw_frames=64",
                                        "-c:v",
                                        "h264_qsv",
                                        "-f",
                                        "null",
                                        "-"}
                         << QStringList{"-init_hw_device",
                                        "qsv=hw",
                                        "-filter_hw_device",
                                        "hw",
                                        "|",
                                        graph + ",format=nv12,hwupload=extra_hw_frames=64",
                                        "|",
                                        "-c:v",
                                        "h264_qsv"};
    // Software has no test encode (empty list), and its burn uses the graph unchanged with no
    // extra arguments.
    QTest::newRow("software") << int(EncoderMethod::Software) << QString() << QStringList()
                              << QStringList{"|", graph, "|"};
}

void TestEncoderProbe::arguments()
{
    QFETCH(int, method);
    QFETCH(QString, device);
    QFETCH(QStringList, test);
    QFETCH(QStringList, burn);
    const HardwareEncoder encoder{EncoderMethod(method), device};
    // Rows with no test encode skip this check.
    if (!test.isEmpty())
        QCOMPARE(encoderTestArguments(encoder), test);
    const EncoderArguments use = hardwareEncoderArguments(
        encoder, QStringLiteral("movie=a.png [watermark];[in] [watermark] overlay=4:5[out]"));
    // The "|" markers make one comparison check all three parts and where each one ends.
    QCOMPARE(use.beforeInput + QStringList({"|", use.graph, "|"}) + use.encoder, burn);
}

void TestEncoderProbe::decisions_data()
{
    // The stand-in's answer to each test encode, by what its arguments hold.
    QTest::addColumn<QByteArray>("script");
    // The render nodes given to encoderCandidates, the "method device" strings the probe should
    // report, and how many times ffmpeg should run.
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QStringList>("working");
    QTest::addColumn<int>("runs");

    const QStringList two{"/dev/dri/renderD128", "/dev/dri/renderD129"};
    // Two VA-API nodes plus nvenc and qsv give 4 test encodes, and none works.
    QTest::newRow("nothing works") << QByteArray("exit 1\n") << two << QStringList() << 4;
    // The script exits 0 only when the arguments name renderD129, so only that node counts.
    QTest::newRow("vaapi on the second card")
        << QByteArray("case \"$*\" in *renderD129*) exit 0;; esac\nexit 1\n") << two
        << QStringList{"vaapi /dev/dri/renderD129"} << 4;
    QTest::newRow("every method") << QByteArray("exit 0\n") << two
                                  << QStringList{"vaapi /dev/dri/renderD128", "vaapi /dev/dri/renderD129",
                                                 "nvenc ", "qsv "}
                                  << 4;
    // No render node: VA-API is not even tried.
    QTest::newRow("no device") << QByteArray("exit 0\n") << QStringList() << QStringList{"nvenc ", "qsv "}
                               << 2;
    // A driver that never answers: counted as failing, and the others are still tried.
    QTest::newRow("qsv hangs") << QByteArray("case \"$*\" in *qsv*) exec sleep 60;; esac\nexit 0\n")
                               << QStringList{"/dev/dri/renderD128"}
                               << QStringList{"vaapi /dev/dri/renderD128", "nvenc "} << 3;
}

void TestEncoderProbe::decisions()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, working);
    QFETCH(int, runs);

    const QString calls = folder.filePath(QStringLiteral("calls"));
    // The log is cleared so `runs` counts only this row's calls.
    QFile::remove(calls);
    // Each call logs "$*" as one line, then runs the row's answer.
    StubTool ffmpeg(folder.path(), QStringLiteral("ffmpeg"),
                    "echo \"$*\" >> '" + calls.toLocal8Bit() + "'\n" + script);
    EncoderProbe probe;
    probe.setCandidates(encoderCandidates(nodes));
    // 500 ms per test encode lets the hanging row end quickly; the 10 s bound below checks that
    // the sleep was cut short.
    probe.setTimeLimit(500);
    QSignalSpy finished(&probe, &EncoderProbe::finished);
    QElapsedTimer clock;
    clock.start();
    probe.start(folder.filePath(QStringLiteral("ffmpeg")));
    // start() returns while the probe is still running, so the result can only come through
    // `finished`.
    QVERIFY(probe.isRunning()); // in the background
    QVERIFY(finished.wait(20000));
    QVERIFY(clock.elapsed() < 10000);
    QStringList found;
    // The signal's first argument holds the working encoders; encoders with no device come out as
    // "nvenc " with a trailing space.
    for (const HardwareEncoder &encoder : finished.first().first().value<QList<HardwareEncoder>>())
        found << encoderMethodName(encoder.method) + QLatin1Char(' ') + encoder.device;
    QCOMPARE(found, working);
    // One log line per ffmpeg run.
    QCOMPARE(readAll(calls).count('\n'), runs);
}

void TestEncoderProbe::probedOncePerProgram()
{
    const QString calls = folder.filePath(QStringLiteral("once"));
    StubTool ffmpeg(folder.path(), QStringLiteral("ffmpeg"),
                    "echo x >> '" + calls.toLocal8Bit() + "'\nexit 0\n");
    const QString program = folder.filePath(QStringLiteral("ffmpeg"));
    // The first round runs 2 test encodes; the log then holds only "x\nx\n", so the second round
    // reuses the result without running ffmpeg.
    for (int round = 0; round < 2; ++round) {
        EncoderProbe probe;
        probe.setCandidates(encoderCandidates({}));
        QSignalSpy finished(&probe, &EncoderProbe::finished);
        probe.start(program);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().value<QList<HardwareEncoder>>().size(), 2);
    }
    QCOMPARE(readAll(calls), QByteArray("x\nx\n"));
    bool probed = false;
    // The remembered list is tied to the program path: this path reports probed, another reports
    // not probed.
    QCOMPARE(EncoderProbe::known(program, &probed).size(), 2);
    QVERIFY(probed);
    EncoderProbe::known(QStringLiteral("/elsewhere/ffmpeg"), &probed);
    QVERIFY(!probed);
}

void TestEncoderProbe::choice_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("told");

    // With nvenc and qsv working, "auto" takes nvenc, the first; asking for vaapi, which did not
    // work, gives software and a message in `said`.
    QTest::newRow("auto takes the first that worked") << "auto"
                                                      << "nvenc" << false;
    QTest::newRow("software") << "software"
                              << "software" << false;
    QTest::newRow("one that worked") << "qsv"
                                     << "qsv" << false;
    QTest::newRow("one that did not: software, and said") << "vaapi"
                                                          << "software" << true;
}

void TestEncoderProbe::choice()
{
    QFETCH(QString, wanted);
    QFETCH(QString, chosen);
    QFETCH(bool, told);
    const QList<HardwareEncoder> working{{EncoderMethod::Nvenc, QString()}, {EncoderMethod::Qsv, QString()}};
    QString said;
    QCOMPARE(encoderMethodName(chooseEncoder(wanted, working, &said).method), chosen);
    QCOMPARE(!said.isEmpty(), told);
    // With nothing working, "auto" falls back to software; no message pointer is given here.
    QCOMPARE(encoderMethodName(chooseEncoder(QStringLiteral("auto"), {}).method), QStringLiteral("software"));
}

void TestEncoderProbe::failingEncoderFallsBackToSoftware()
{
    // The real ffmpeg with a card that is not there: the burn cannot open the encoder, so the
    // videos are encoded in software and the user is told once.
    TestHome home;
    QVERIFY(setUpDataFolders().ok);
    QStringList outputs;
    QList<BurnJob> jobs;
    // Two one-second clips, each with its own .mp4 output under out/.
    for (const QString &name : {QStringLiteral("one"), QStringLiteral("two")}) {
        const QString clip = home.path() + QStringLiteral("/") + name + QStringLiteral(".avi");
        QVERIFY(makeTestClip(clip, 1));
        outputs << home.path() + QStringLiteral("/out/") + name + QStringLiteral(".mp4");
        jobs << BurnJob{clip, outputs.last()};
    }
    QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/out")));
    // A project with no designs, so the burn tests the encoder alone.
    BurnBatch batch(WatermarkProject{QSize(320, 240), {}});
    // A render node that the burn cannot open, so the VA-API encoder fails on the real ffmpeg.
    batch.setEncoder({EncoderMethod::Vaapi, QStringLiteral("/dev/dri/renderD999")});
    QSignalSpy notices(&batch, &BurnBatch::notice);
    QSignalSpy ended(&batch, &BurnBatch::jobFinished);
    QSignalSpy finished(&batch, &BurnBatch::finished);
    batch.start(jobs);
    QVERIFY(finished.wait(120000));
    QCOMPARE(ended.size(), 2);
    for (const QList<QVariant> &job : std::as_const(ended))
        QVERIFY2(job.at(1).toBool(), qPrintable(job.at(2).toString()));
    // Two jobs fall back, but only one notice is sent.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().first().toString().startsWith(QStringLiteral("the vaapi encoder failed")),
             qPrintable(notices.first().first().toString()));
    // In software each keeps its source's codec family ("Same as source").
    for (const QString &output : std::as_const(outputs))
        QCOMPARE(firstStream(probeVideo(output), QStringLiteral("video"))
                     .value(QStringLiteral("codec_name"))
                     .toString(),
                 QStringLiteral("mpeg4"));
}

QTEST_MAIN(TestEncoderProbe)
#include "tst_encoderprobe.moc"
