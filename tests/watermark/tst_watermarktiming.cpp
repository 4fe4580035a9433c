// A watermark's timing read at a moment: whether and how much it shows, where a moving mark
// is, the few characters the list shows, and the times the editors take as typed.

#include "watermark/watermarktiming.h"

#include <QtTest>

// Table-driven checks of the timing helpers. Each test's _data method builds rows from the three
// local builders, and its twin fetches a row and compares a helper's result with the expected one.
// WatermarkTiming holds milliseconds while the helpers take seconds as a double. A -1 end or video
// length stands for an open end or an unknown length. The metatype declaration lets
// WatermarkTiming travel in QTest columns.
Q_DECLARE_METATYPE(WatermarkTiming)

namespace {

// Builds a timing shown from `from` to `to` ms with the given fades. Passing -1 for `to`, as
// repeating() and the open-ended rows do, leaves the end open.
WatermarkTiming ranged(int from, int to, int fadeIn = 0, int fadeOut = 0)
{
    WatermarkTiming timing;
    timing.fromMs = from;
    timing.toMs = to;
    timing.fadeInMs = fadeIn;
    timing.fadeOutMs = fadeOut;
    return timing;
}

// Open-ended from `from`, shown for showMs out of each everyMs. With 1000, 2000 and 5000, the rows
// expect it shown at 7.5 s, which is 6500 ms past the start and so 1500 ms into a period. They
// expect it hidden at 9.0 s, which is 3000 ms into a period.
WatermarkTiming repeating(int from, int show, int every)
{
    WatermarkTiming timing = ranged(from, -1);
    timing.showMs = show;
    timing.everyMs = every;
    return timing;
}

// Leaves the range at its defaults. Empty places stand for the corners in placeAt_data.
WatermarkTiming moving(int every, const QList<int> &places, bool random = false, quint32 seed = 0)
{
    WatermarkTiming timing;
    timing.moveEveryMs = every;
    timing.movePlaces = places;
    timing.randomOrder = random;
    timing.seed = seed;
    return timing;
}

} // namespace

class TestWatermarkTiming : public QObject
{
    Q_OBJECT

private slots:
    void alphaAt_data();
    void alphaAt();
    void placeAt_data();
    void placeAt();
    void randomOrderIsReproducible();
    void summary_data();
    void summary();
    void clockTyped_data();
    void clockTyped();
};

void TestWatermarkTiming::alphaAt_data()
{
    QTest::addColumn<WatermarkTiming>("timing");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("videoSeconds");
    QTest::addColumn<double>("alpha");

    QTest::newRow("plain, at the start") << WatermarkTiming() << 0.0 << 10.0 << 1.0;
    QTest::newRow("before its start") << ranged(5000, 20000) << 4.99 << 30.0 << 0.0;
    QTest::newRow("at its start") << ranged(5000, 20000) << 5.0 << 30.0 << 1.0;
    QTest::newRow("at its end (not shown)") << ranged(5000, 20000) << 20.0 << 30.0 << 0.0;
    QTest::newRow("after its end") << ranged(5000, 20000) << 25.0 << 30.0 << 0.0;
    // One second into a 2 s fade that starts at 1 s gives 0.5. The fade-out row mirrors this, 1 s
    // before the 5 s end.
    QTest::newRow("mid fade in") << ranged(1000, 5000, 2000, 0) << 2.0 << 10.0 << 0.5;
    QTest::newRow("mid fade out") << ranged(1000, 5000, 0, 2000) << 4.0 << 10.0 << 0.5;
    // With an open end, the fade-out runs up to the video's length: 0.5 s left of a 2 s fade gives
    // 0.25. With the length unknown (-1), the next row expects no fade at all.
    QTest::newRow("fade out at the video's end") << ranged(0, -1, 0, 2000) << 9.5 << 10.0 << 0.25;
    QTest::newRow("fade out, length unknown") << ranged(0, -1, 0, 2000) << 9.5 << -1.0 << 1.0;
    QTest::newRow("repeat, in a showing") << repeating(1000, 2000, 5000) << 7.5 << 30.0 << 1.0;
    QTest::newRow("repeat, between showings") << repeating(1000, 2000, 5000) << 9.0 << 30.0 << 0.0;
    QTest::newRow("repeat, before the start") << repeating(1000, 2000, 5000) << 0.5 << 30.0 << 0.0;
}

void TestWatermarkTiming::alphaAt()
{
    QFETCH(WatermarkTiming, timing);
    QFETCH(double, seconds);
    QFETCH(double, videoSeconds);
    QFETCH(double, alpha);
    // Every alpha row must first be a timing that timingProblem accepts.
    QVERIFY(!timingProblem(timing));
    QCOMPARE(timingAlpha(timing, seconds, videoSeconds), alpha);
}

void TestWatermarkTiming::placeAt_data()
{
    QTest::addColumn<WatermarkTiming>("timing");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("placement");

    // A mark that does not move gives back the placement passed as placementAt's third argument, 5
    // here.
    QTest::newRow("not moving") << WatermarkTiming() << 100.0 << 5;
    // With no ticked places, the mark steps through corners every 2 s. It shows 1 in slot 0 and 3
    // from 2 s. At 7 s it is in slot 3 and shows 7, and at 8.5 s it reaches slot 4 and wraps back
    // to 1.
    QTest::newRow("corners, first") << moving(2000, {}) << 1.9 << 1;
    QTest::newRow("corners, second") << moving(2000, {}) << 2.0 << 3;
    QTest::newRow("corners, fourth") << moving(2000, {}) << 7.0 << 7;
    QTest::newRow("corners, round again") << moving(2000, {}) << 8.5 << 1;
    // At 3.2 s the mark is in slot 3, which wraps over the two places to land on 8.
    QTest::newRow("ticked places") << moving(1000, {2, 8}) << 3.2 << 8;
    WatermarkTiming late = moving(1000, {4, 6});
    late.fromMs = 10000;
    // Slots count from fromMs, not from zero: 10.5 s is slot 0, giving 4, and 11.5 s is slot 1,
    // giving 6.
    QTest::newRow("counted from the start") << late << 10.5 << 4;
    QTest::newRow("counted from the start, later") << late << 11.5 << 6;
}

void TestWatermarkTiming::placeAt()
{
    QFETCH(WatermarkTiming, timing);
    QFETCH(double, seconds);
    QFETCH(int, placement);
    QCOMPARE(placementAt(timing, seconds, 5), placement);
}

void TestWatermarkTiming::randomOrderIsReproducible()
{
    const QList<int> places{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The same seed must give the same order each time.
    const QList<int> first = movingOrder(moving(1000, places, true, 42));
    QCOMPARE(movingOrder(moving(1000, places, true, 42)), first);
    // Every ticked place once, in another order than ticked.
    QList<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, places);
    QVERIFY(first != places);
    // Another seed, another order: not all of a few seeds may give this one.
    int same = 0;
    for (quint32 seed = 1; seed <= 5; ++seed)
        same += movingOrder(moving(1000, places, true, seed)) == first;
    QVERIFY(same < 5);
}

void TestWatermarkTiming::summary_data()
{
    QTest::addColumn<WatermarkTiming>("timing");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << WatermarkTiming() << "";
    QTest::newRow("range with fades") << ranged(5000, 20000, 1000, 1000) << "0:05-0:20, fades";
    QTest::newRow("from, fade in") << ranged(65500, -1, 500) << "from 1:05.5, fade in";
    // Past an hour the clock shows hours, so 3723000 ms becomes 1:02:03. A fraction appears only
    // when there is one, as in 1:05.5 for 65500 ms.
    QTest::newRow("to an hour") << ranged(0, 3723000, 0, 400) << "to 1:02:03, fade out";
    QTest::newRow("repeat and moving") << [] {
        WatermarkTiming timing = repeating(0, 3000, 10000);
        timing.moveEveryMs = 5000;
        return timing;
    }() << "0:03 every 0:10, moves";
}

void TestWatermarkTiming::summary()
{
    QFETCH(WatermarkTiming, timing);
    QFETCH(QString, text);
    QCOMPARE(timingSummary(timing), text);
}

void TestWatermarkTiming::clockTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("ms"); // -1: refused

    QTest::newRow("seconds") << "75" << 75000;
    QTest::newRow("seconds with a fraction") << "2.5" << 2500;
    QTest::newRow("minutes") << "1:05" << 65000;
    // Surrounding spaces are tolerated; 1 h 2 min 3.25 s is 3723250 ms.
    QTest::newRow("hours") << " 1:02:03.25 " << 3723250;
    // From here on every row expects refusal. The cases are seconds over 59 after a colon, more
    // than a day, a sign, commas, an expression, more than three decimals and an empty text.
    QTest::newRow("seconds past 59 under minutes") << "1:75" << -1;
    QTest::newRow("more than a day") << "25:00:00" << -1;
    QTest::newRow("negative") << "-3" << -1;
    QTest::newRow("a graph's separators") << "1,2" << -1;
    QTest::newRow("an expression") << "5+t" << -1;
    QTest::newRow("too fine") << "1.2345" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestWatermarkTiming::clockTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, ms);
    const std::optional<int> parsed = parseClock(typed);
    QCOMPARE(parsed.value_or(-1), ms);
    if (parsed)
        QCOMPARE(parseClock(clockText(*parsed)).value_or(-1), ms);
}

// Builds the test runner without an application object, since only plain values are tested.
QTEST_APPLESS_MAIN(TestWatermarkTiming)
#include "tst_watermarktiming.moc"
