/*
 * Tests the two message-box helpers by catching the box each call opens while it waits for an
 * answer, recording its window properties, then answering or closing it. whenBoxOpens must be
 * called before the helper, because its timer only fires once the helper's box is running its own
 * event loop. askYesNo is checked for its return value under four ways of closing and for its
 * look. showNotice is checked for its look, modality and stacking.
 */
#include "core/messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Everything read off the open box before it is acted on, so the test can compare it after the
// helper returns.
struct SeenBox
{
    QString title, objectName, styleSheet, text;
    QList<QMessageBox::StandardButton> buttons;
    bool hasIcon = false;
    QWidget *parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool staysOnTop = false;
};

// Waits for the box that the call under test opens, records how it looks, then acts on it.
void whenBoxOpens(SeenBox &seen, std::function<void(QMessageBox *)> act)
{
    // A zero-delay single shot runs at the first event-loop pass, which is inside the modal box's
    // loop. The lambda holds `seen` by reference, so the SeenBox must outlive the helper call.
    QTimer::singleShot(0, [&seen, act] {
        // The box is found as the active modal widget. A box that is not modal, or none at all,
        // fails the test here.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QFAIL("no message box is open");
            return;
        }
        seen.title = box->windowTitle();
        seen.objectName = box->objectName();
        seen.styleSheet = box->styleSheet();
        seen.text = box->text();
        // Buttons are recorded in the order the box reports them, so the presentation tests
        // compare order as well as membership.
        for (QAbstractButton *button : box->buttons())
            seen.buttons << box->standardButton(button);
        seen.hasIcon = !box->iconPixmap().isNull();
        seen.parent = box->parentWidget();
        seen.modality = box->windowModality();
        seen.staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        act(box);
    });
}

} // namespace

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void askYesNoAnswers_data();
    void askYesNoAnswers();
    void askYesNoPresentation();
    void showNoticePresentation();
};

// askYesNo is expected to return 3 only when Yes is clicked, and 0 for No, Escape, or a plain
// close.
void TestMessageBoxes::askYesNoAnswers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");

    QTest::newRow("Yes") << "yes" << 3;
    QTest::newRow("No") << "no" << 0;
    QTest::newRow("Escape") << "escape" << 0;
    QTest::newRow("close button") << "close" << 0;
}

void TestMessageBoxes::askYesNoAnswers()
{
    QFETCH(QString, action);
    QFETCH(int, expected);

    SeenBox seen;
    whenBoxOpens(seen, [action](QMessageBox *box) {
        if (action == QLatin1String("yes"))
            box->button(QMessageBox::Yes)->click();
        else if (action == QLatin1String("no"))
            box->button(QMessageBox::No)->click();
        else if (action == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    // A null parent is passed here, so these rows test answers only, not placement over a window.
    QCOMPARE(askYesNo(nullptr, QStringLiteral("Delete it?")), expected);
}

void TestMessageBoxes::askYesNoPresentation()
{
    QWidget parent;
    SeenBox seen;
    // No is clicked only to close the box; the answer itself is not checked in this test.
    whenBoxOpens(seen, [](QMessageBox *box) { box->button(QMessageBox::No)->click(); });
    askYesNo(&parent, QStringLiteral("Remove the watermarks?"));

    QCOMPARE(seen.title, QStringLiteral("Orvantis"));
    QCOMPARE(seen.objectName, QStringLiteral("msgBox"));
    QCOMPARE(seen.styleSheet, QStringLiteral("QMessageBox#msgBox{background-color: rgb(76, 76, 76);} "
                                             "QMessageBox#msgBox QLabel{color: #ebebeb;}"));
    QCOMPARE(seen.text, QStringLiteral("Remove the watermarks?"));
    QCOMPARE(seen.buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    QVERIFY2(seen.hasIcon, "the program icon is compiled in");
    // The parent passed to askYesNo becomes the box's parent widget.
    QCOMPARE(seen.parent, &parent);
}

void TestMessageBoxes::showNoticePresentation()
{
    SeenBox seen;
    whenBoxOpens(seen, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
    showNotice(QStringLiteral("Video not found"));

    QCOMPARE(seen.title, QStringLiteral("Orvantis"));
    QCOMPARE(seen.objectName, QStringLiteral("msgBox"));
    QCOMPARE(seen.styleSheet, QStringLiteral("QMessageBox#msgBox{background-color: rgb(76, 76, 76);} "
                                             "QMessageBox#msgBox QLabel{color: #ebebeb;}"));
    QCOMPARE(seen.text, QStringLiteral("Video not found"));
    QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QVERIFY(seen.hasIcon);
    // showNotice takes no parent, so it is expected to be application modal and stay on top
    // instead.
    QCOMPARE(seen.parent, nullptr);
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QVERIFY(seen.staysOnTop);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
