/*
 * Data-driven tests for the free functions that build the player's command line and the slave-mode
 * commands written to it, read its position answers, format the elapsed-time label, parse tile
 * durations and advance the looping clock. Each *_data slot fills a table whose columns are read
 * back by name with QFETCH, and QtTest runs the matching slot once per row. The slots share no
 * state, so they run in any order.
 */
#include "media/playercommand.h"

#include <QtTest>

class TestPlayer : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void commands_data();
    void commands();
    void positionAnswers_data();
    void positionAnswers();
    void elapsedLabel_data();
    void elapsedLabel();
    void tileDuration_data();
    void tileDuration();
    void clockLoopsWithTheVideo_data();
    void clockLoopsWithTheVideo();
};

void TestPlayer::arguments_data()
{
    QTest::addColumn<QString>("video");

    QTest::newRow("plain") << "/home/ann/.local/share/Orvantis/Import/Untitled/clip.avi";
    // Blanks and double quotes must reach the player untouched as a single list element, because
    // the arguments travel as a list and not as one shell string.
    QTest::newRow("spaces and quote") << "/home/ann/My \"best\" clip.avi";
    // A name starting with a dash stays after "--", so it is read as the file and not as an
    // option.
    QTest::newRow("leading dash") << "-vo null.avi";
}

void TestPlayer::arguments()
{
    QFETCH(QString, video);
    // The window id given to playerArguments appears right after -wid as decimal text, and the
    // video is always the last element, after "--".
    const QStringList expected{"-vo",     "xv,x11,",   "-zoom",      "-fs",    "-loop",
                               "0",       "-vf",       "screenshot", "-slave", "-wid",
                               "4194311", "-osdlevel", "0",          "--",     video};
    QCOMPARE(playerArguments(video, 4194311), expected);
}

void TestPlayer::commands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("screenshot") << screenshotCommand() << QByteArray("screenshot 0\n");
    QTest::newRow("pause") << pauseCommand() << QByteArray("pause\n");
    // Every seek ends with the fixed mode 2 after the number of seconds, whatever that number is.
    QTest::newRow("seek start") << seekCommand(0) << QByteArray("seek 0 2\n");
    QTest::newRow("seek past an hour") << seekCommand(3725) << QByteArray("seek 3725 2\n");
    // With the second argument true, the same seek gains a leading "pausing" word.
    QTest::newRow("seek while paused") << seekCommand(12, true) << QByteArray("pausing seek 12 2\n");
    QTest::newRow("screenshot while paused")
        << pausedScreenshotCommand() << QByteArray("pausing_keep_force screenshot 0\n");
    QTest::newRow("where is the video") << positionQuery() << QByteArray("pausing_keep_force get_time_pos\n");
    // Unlike every other command here, quit ends in "\r\n" rather than "\n".
    QTest::newRow("quit") << quitCommand() << QByteArray("quit\r\n");
}

void TestPlayer::commands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, bytes);
    QCOMPARE(command, bytes);
}

void TestPlayer::elapsedLabel_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("start") << 0 << "00:00:00";
    QTest::newRow("one minute one") << 61 << "00:01:01";
    QTest::newRow("last second of the hour") << 3599 << "00:59:59";
    // The hours field is always 00 because the seconds wrap every 3600: 3725 becomes 125, which is
    // 00:02:05, and 7322 becomes 122, which is 00:02:02.
    QTest::newRow("an hour wraps") << 3600 << "00:00:00";
    QTest::newRow("over an hour") << 3725 << "00:02:05";
    QTest::newRow("over two hours") << 7322 << "00:02:02";
    // Negative input is clamped to zero rather than shown with a sign.
    QTest::newRow("negative") << -5 << "00:00:00";
}

void TestPlayer::elapsedLabel()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(elapsedText(seconds), text);
}

void TestPlayer::tileDuration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");

    QTest::newRow("tile label") << "Duration: 00:00:06" << 6;
    // Hours count in full: 01:02:03 gives 3600 + 120 + 3 = 3723.
    QTest::newRow("over an hour") << "Duration: 01:02:03" << 3723;
    // Blanks around the time, and no "Duration:" prefix, still parse: 00:10:00 gives 600.
    QTest::newRow("padded time label") << " 00:10:00 " << 600;
    // Empty or unparseable text gives 0, the same as a zero-length video.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("not a time") << "Duration: unknown" << 0;
}

void TestPlayer::tileDuration()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(durationSeconds(text), seconds);
}

void TestPlayer::positionAnswers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("seconds");
    QTest::newRow("an answer") << QByteArray("ANS_TIME_POSITION=12.3") << 12.3;
    // Status lines joined by carriage returns may come before the answer in the same chunk, and
    // the answer is still found.
    QTest::newRow("after status lines")
        << QByteArray("A:   1.0 V:   1.0 A-V:  0.000\rA:   1.1 V:   1.1\rANS_TIME_POSITION=1.1") << 1.1;
    // Only ANS_TIME_POSITION counts. Other answers, text around the key without a number, negative
    // values, values too large for any video and nan all give -1.0, meaning no position.
    QTest::newRow("another answer") << QByteArray("ANS_LENGTH=6.00") << -1.0;
    QTest::newRow("a file name") << QByteArray("Playing ANS_TIME_POSITION=x.avi.") << -1.0;
    QTest::newRow("negative") << QByteArray("ANS_TIME_POSITION=-4") << -1.0;
    QTest::newRow("beyond any video") << QByteArray("ANS_TIME_POSITION=1e300") << -1.0;
    QTest::newRow("not a number") << QByteArray("ANS_TIME_POSITION=nan") << -1.0;
}

void TestPlayer::positionAnswers()
{
    QFETCH(QByteArray, line);
    QFETCH(double, seconds);
    // QCOMPARE on doubles compares fuzzily, so 12.3 parsed from text matches the literal.
    QCOMPARE(positionAnswer(line), seconds);
}

void TestPlayer::clockLoopsWithTheVideo_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("shown");

    // clockTick returns the value to show and then advances elapsed by one. Once elapsed passes
    // total it shows 0 again: with total 2 the clock shows 0, 1, 2, 0.
    QTest::newRow("loops after the total") << 0 << 2 << QList<int>{0, 1, 2, 0, 1, 2, 0};
    // A total of 0 keeps showing 0.
    QTest::newRow("no tile") << 0 << 0 << QList<int>{0, 0, 0};
    QTest::newRow("after a seek") << 5 << 6 << QList<int>{5, 6, 0, 1};
    // A start already past the total shows 0 on the first tick.
    QTest::newRow("seek past the end") << 9 << 6 << QList<int>{0, 1};
    // The clock does not wrap at an hour, unlike elapsedText.
    QTest::newRow("over an hour keeps counting") << 3599 << 7200 << QList<int>{3599, 3600, 3601};
}

void TestPlayer::clockLoopsWithTheVideo()
{
    QFETCH(int, start);
    QFETCH(int, total);
    QFETCH(QList<int>, shown);

    // elapsed is passed by reference across the loop, so each call sees what the previous call
    // left in it.
    int elapsed = start;
    QList<int> ticks;
    for (int i = 0; i < shown.size(); ++i)
        ticks << clockTick(elapsed, total);
    QCOMPARE(ticks, shown);
    // After the last tick elapsed sits one past the value shown. For example, in the "no tile" row
    // it shows 0 and ends at 1.
    QCOMPARE(elapsed, shown.last() + 1);
}

QTEST_GUILESS_MAIN(TestPlayer)
#include "tst_player.moc"
