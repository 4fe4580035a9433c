/*
 * Checks three pure geometry functions: where an editor frame goes beside a main window's video
 * preview, where a question goes relative to an owning dialog, and how a frame is pushed back onto
 * a screen. Every case checks exact corners, and most also check that the result stays inside the
 * screen.
 */
#include "core/windowplacement.h"

#include <QtTest>

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void editorPlaces_data();
    void editorPlaces();
    void questionPlaces_data();
    void questionPlaces();
    void keptInsideTheScreen_data();
    void keptInsideTheScreen();
};

void TestWindowPlacement::editorPlaces_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("preview");
    QTest::addColumn<QPoint>("corner");

    // A 342 x 581 editor frame; the main window's frame and its 500 x 420 video area.
    QTest::newRow("over the library panel") << QRect(0, 0, 1280, 800) << QRect(128, 80, 1025, 700)
                                            << QRect(406, 122, 500, 420) << QPoint(64, 122);
    // Left of the preview would start at 278 - 342 = -64, which is off screen, so the frame is
    // placed at the preview's right edge, 278 + 500 = 778.
    QTest::newRow("window at the left edge: right of the preview")
        << QRect(0, 0, 1280, 800) << QRect(0, 0, 1025, 700) << QRect(278, 42, 500, 420) << QPoint(778, 42);
    // On a wider screen, the right of the window, 1025, is expected even though the right of the
    // preview, 778, would also fit. In the previous row, 1025 + 342 = 1367 exceeds 1280.
    QTest::newRow("beside the window on its right")
        << QRect(0, 0, 1920, 1080) << QRect(0, 300, 1025, 700) << QRect(278, 342, 500, 420) << QPoint(1025, 342);
    // The top is kept at the preview's top, 400, but 400 + 581 = 981 exceeds 900, so the frame is
    // lifted to 900 - 581 = 319.
    QTest::newRow("moved up from the screen's bottom")
        << QRect(0, 0, 1280, 900) << QRect(128, 300, 1025, 700) << QRect(406, 400, 500, 420) << QPoint(64, 319);
    // No side fits. At x = 0 the frame covers 342 - 278 = 64 pixels of the preview. The other
    // screen edge, x = 682, would cover 778 - 682 = 96 pixels.
    QTest::newRow("no room anywhere: covers the least")
        << QRect(0, 0, 1024, 768) << QRect(0, 0, 1025, 700) << QRect(278, 42, 500, 420) << QPoint(0, 42);
    // The first row shifted right by 1280, so screen origins must be honoured.
    QTest::newRow("screen not at the origin")
        << QRect(1280, 0, 1280, 800) << QRect(1408, 80, 1025, 700) << QRect(1686, 122, 500, 420) << QPoint(1344, 122);
}

void TestWindowPlacement::editorPlaces()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, window);
    QFETCH(QRect, preview);
    QFETCH(QPoint, corner);
    // The editor's size is fixed for all rows, and its size must come back unchanged.
    const QRect placed = editorPlace(QSize(342, 581), preview, window, screen);
    QCOMPARE(placed.topLeft(), corner);
    QCOMPARE(placed.size(), QSize(342, 581));
    QVERIFY(screen.contains(placed));
}

void TestWindowPlacement::questionPlaces_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QPoint>("corner");

    // A 400 x 150 question about a 611 x 520 dialog whose top 360 pixels must stay in sight.
    QTest::newRow("below") << QRect(0, 0, 1280, 1024) << QRect(333, 169, 611, 520) << QPoint(438, 689);
    // Below would end at 689 + 150 = 839, which is past 800, so the question goes above: 169 - 150
    // = 19.
    QTest::newRow("above") << QRect(0, 0, 1280, 800) << QRect(333, 169, 611, 520) << QPoint(438, 19);
    // Neither below nor above fits, so the question lies under the kept strip (60 + 360 = 420) and
    // still ends inside the screen (430 + 150 = 580).
    QTest::newRow("over the lower part") << QRect(0, 0, 1280, 700) << QRect(333, 60, 611, 520) << QPoint(438, 430);
    // The centred x would be 900 + (611 - 400) / 2 = 1005, which runs to 1405, so it is clamped to
    // 1280 - 400 = 880.
    QTest::newRow("dialog at the screen's right edge")
        << QRect(0, 0, 1280, 1024) << QRect(900, 169, 611, 520) << QPoint(880, 689);
}

void TestWindowPlacement::questionPlaces()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, owner);
    QFETCH(QPoint, corner);
    const QRect placed = questionPlace(QSize(400, 150), owner, 360, screen);
    QCOMPARE(placed.topLeft(), corner);
    QVERIFY(screen.contains(placed));
    // The strip that must stay in sight is the owner's full width and its top 360 pixels.
    QVERIFY(!placed.intersects(QRect(owner.topLeft(), QSize(owner.width(), 360))));
}

void TestWindowPlacement::keptInsideTheScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("kept");
    // On a screen of 800 x 600.
    QTest::newRow("inside") << QRect(10, 10, 100, 100) << QRect(10, 10, 100, 100);
    // Right and bottom overflow by 50 each, and the frame is moved back by that amount with its
    // size kept.
    QTest::newRow("past the right and bottom") << QRect(750, 550, 100, 100) << QRect(700, 500, 100, 100);
    QTest::newRow("past the left and top") << QRect(-20, -5, 100, 100) << QRect(0, 0, 100, 100);
    // Its title bar stays reachable.
    QTest::newRow("larger than the screen") << QRect(100, 100, 900, 700) << QRect(0, 0, 900, 700);
}

void TestWindowPlacement::keptInsideTheScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, kept);
    QCOMPARE(keptInside(frame, QRect(0, 0, 800, 600)), kept);
}

// No application object is made, because these functions only do geometry.
QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
