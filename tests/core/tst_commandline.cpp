#include "core/commandline.h"

#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void answerGoesToTheRightStream();
};

namespace {

ProgramUsage takingVideos()
{
    return {QStringLiteral("Studio"), QStringLiteral("2.3.4"), QStringLiteral("Does things to videos."),
            QStringLiteral("VIDEO"), QStringLiteral("A video to take.")};
}

ProgramUsage takingNothing()
{
    return {QStringLiteral("Recorder"), QStringLiteral("2.3.4"), QStringLiteral("Records."), QString(),
            QString()};
}

} // namespace

void TestCommandLine::read_data()
{
    QTest::addColumn<bool>("operands");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expectedOperands");
    // Pieces the text must hold, in this order.
    QTest::addColumn<QStringList>("text");

    const int run = CommandLineRequest::Run;
    const int help = CommandLineRequest::ShowHelp;
    const int version = CommandLineRequest::ShowVersion;
    const int refuse = CommandLineRequest::Refuse;
    const QStringList none;

    QTest::newRow("nothing") << true << QStringList{"/usr/bin/Studio"} << run << none << none;
    QTest::newRow("videos") << true << QStringList{"Studio", "a.avi", "My Videos/b c.mp4"} << run
                            << QStringList{"a.avi", "My Videos/b c.mp4"} << none;
    QTest::newRow("a name like an option, after --")
        << true << QStringList{"Studio", "--", "--help", "-v.avi"} << run << QStringList{"--help", "-v.avi"}
        << none;
    QTest::newRow("--help") << true << QStringList{"./build/bin/Studio", "--help"} << help << none
                            << QStringList{"Usage: Studio [options] [VIDEO...]",
                                           "Does things to videos.",
                                           "-h, --help",
                                           "-v, --version",
                                           "VIDEO",
                                           "A video to take."};
    QTest::newRow("-h among videos") << true << QStringList{"Studio", "a.avi", "-h"} << help << none
                                     << QStringList{"Usage: Studio [options] [VIDEO...]"};
    QTest::newRow("help without operands")
        << false << QStringList{"Recorder", "-h"} << help << none
        << QStringList{"Usage: Recorder [options]\n", "Records.", "-v, --version"};
    QTest::newRow("--version") << true << QStringList{"Studio", "--version"} << version << none
                               << QStringList{"Studio 2.3.4\n"};
    QTest::newRow("-v") << false << QStringList{"Recorder", "-v"} << version << none
                        << QStringList{"Recorder 2.3.4\n"};
    QTest::newRow("unknown option") << true << QStringList{"Studio", "--bogus", "a.avi"} << refuse << none
                                    << QStringList{"Studio: ", "bogus", "Try 'Studio --help'"};
    QTest::newRow("option left after Qt took its own")
        << true << QStringList{"Studio", "-platform"} << refuse << none << QStringList{"Studio: "};
    QTest::newRow("operand for a program without any")
        << false << QStringList{"Recorder", "clip.avi"} << refuse << none
        << QStringList{"Recorder: ", "'clip.avi'", "Try 'Recorder --help'"};
    QTest::newRow("a wrong option wins over help")
        << true << QStringList{"Studio", "--bogus", "--help"} << refuse << none << QStringList{"bogus"};
}

void TestCommandLine::read()
{
    QFETCH(bool, operands);
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(QStringList, expectedOperands);
    QFETCH(QStringList, text);

    const CommandLineRequest request =
        readCommandLine(operands ? takingVideos() : takingNothing(), arguments);
    QCOMPARE(int(request.kind), kind);
    QCOMPARE(request.operands, expectedOperands);
    qsizetype from = 0;
    for (const QString &piece : text) {
        const qsizetype at = request.text.indexOf(piece, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("\"%1\" not in:\n%2").arg(piece, request.text)));
        from = at + piece.size();
    }
    if (kind == CommandLineRequest::Run)
        QVERIFY(request.text.isEmpty());
    if (kind != CommandLineRequest::Run)
        QVERIFY(request.text.endsWith(QLatin1Char('\n')));
}

void TestCommandLine::answerGoesToTheRightStream()
{
    // A child process of this test prints the answer; its streams show where each went.
    if (qEnvironmentVariableIsSet("ORVANTIS_ANSWER")) {
        const QStringList arguments{QStringLiteral("Studio"), qEnvironmentVariable("ORVANTIS_ANSWER")};
        std::exit(answerCommandLine(readCommandLine(takingVideos(), arguments)).value_or(99));
    }

    struct Case
    {
        const char *argument;
        int status;
        bool onStandardOutput;
    };
    for (const Case &c : {Case{"--help", 0, true}, Case{"--version", 0, true}, Case{"--bogus", 2, false},
                          Case{"a.avi", 99, false}}) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANTIS_ANSWER"), QString::fromLatin1(c.argument));
        child.setProcessEnvironment(environment);
        // QtTest's own report goes elsewhere, so that the streams hold the answer alone.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("answerGoesToTheRightStream"), QStringLiteral("-o"),
                     QStringLiteral("/dev/null,txt")});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), c.status);
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        if (c.status == 99) {
            QVERIFY2(!out.contains("Studio") && !err.contains("Studio"), c.argument);
        } else if (c.onStandardOutput) {
            QVERIFY2(out.startsWith("Studio 2.3.4\n") || out.startsWith("Usage: Studio"), out.constData());
            QVERIFY(err.isEmpty());
        } else {
            QVERIFY2(err.startsWith("Studio: "), err.constData());
            QVERIFY(!out.contains("Studio"));
        }
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
