/*
 * Tests the three windows around startup: the Getting Started guide (Wizard), the splash and the
 * about box. Helpers in the anonymous namespace find named children, strip the hints Qt adds to a
 * title bar, and tell which of five resource pictures the guide shows by comparing pixels. One
 * TestHome lasts the whole run, and init clears the guide's settings before each test so a choice
 * stored by one test is never read by another. Most tests build a window, drive it with clicks and
 * keys, and check what it shows; the modal test reaches into the running guide with zero-time
 * timers fired inside its event loop.
 */
#include "shell/caboutwidget.h"
#include "shell/csplashwidget.h"
#include "shell/wizard.h"
#include "testutils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// The step pictures in the order the guide shows them; the letter case is part of the names.
const QStringList stepPictures{
    QStringLiteral(":/image/watermarkimages/ButtonIcons/Orvantis_Step 1_New.png"),
    QStringLiteral(":/image/watermarkimages/ButtonIcons/Orvantis_step 2_New.png"),
    QStringLiteral(":/image/watermarkimages/ButtonIcons/Orvantis_step 3_New.png"),
    QStringLiteral(":/image/watermarkimages/ButtonIcons/Orvantis_step 4_New.png"),
    QStringLiteral(":/image/watermarkimages/ButtonIcons/Orvantis_Step 5_New.png"),
};

// Compared text for text, so every space and line break must match the windows' own style sheet;
// the QWidget#this selector matches the objectName "this" both windows carry.
const QString darkStyleSheet = QStringLiteral(
    "QWidget#this {\n background-color: rgb(76, 76, 76);\n}\nQRadioButton {\n color: #ebebeb;\n}\n\n"
    "QCheckBox { \n color: #ebebeb;\n}\n\nQGroupBox { \n color: #ebebeb;\n}\n");

// Warns instead of failing, so the log names the child that was not found.
template <typename T> T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// The title-bar hints of a window, less the title and system menu that Qt itself adds to any
// window with a close button.
Qt::WindowFlags titleBarHints(const QWidget &window)
{
    // WindowType_Mask removes the type bits such as Dialog, so only hint flags are left to
    // compare.
    return window.windowFlags() & ~(Qt::WindowType_Mask | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
}

QImage shown(QLabel *label)
{
    // A null label gives a null image, which never equals a loaded picture.
    return label ? label->pixmap().toImage() : QImage();
}

QImage resourcePicture(const QString &name)
{
    // Loaded through QPixmap, as a label holds it, so both sides of a comparison are converted the
    // same way; a missing resource gives a null image.
    return QPixmap(name).toImage();
}

// Which step picture the guide shows: 1 to 5, 0 for none of them.
int shownStep(Wizard &wizard)
{
    // Compares pixel content with each step picture in turn; the null check keeps a label with no
    // pixmap from matching a resource that failed to load.
    const QImage picture = shown(child<QLabel>(wizard, "txtLbl"));
    for (int i = 0; i < stepPictures.size(); ++i)
        if (!picture.isNull() && picture == resourcePicture(stepPictures.at(i)))
            return i + 1;
    return 0;
}

QList<Wizard *> visibleWizards()
{
    QList<Wizard *> wizards;
    // Only visible top-level widgets count, so a guide that has been closed but not yet deleted is
    // not counted.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *wizard = qobject_cast<Wizard *>(widget); wizard && wizard->isVisible())
            wizards << wizard;
    return wizards;
}

} // namespace

// Data functions feed their rows to the slot of the same name; init runs before every one of those
// runs.
class TestStartWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void stepPicturesAreCompiledIn();
    void wizardOpensAtStepOne();
    void nextWalksThroughTheStepsAndCloses();
    void backReturnsToEarlierSteps();
    void everyEndingRestartsAtStepOne_data();
    void everyEndingRestartsAtStepOne();
    void switchedOffFollowsTheSetting_data();
    void switchedOffFollowsTheSetting();
    void dontShowAgainIsWrittenAtTheClick();
    void quickStartGuideRunsModallyAndAlone();

    void splashShowsItsPicture();

    void aboutShowsNameVersionAndNotice();
    void aboutHidesAndShowsAgain_data();
    void aboutHidesAndShowsAgain();

private:
    // One HOME for the whole run: QSettings fixes its folder at first use in a process.
    std::unique_ptr<TestHome> home;
    // Where QSettings is expected to keep the guide's settings under the test home; tests read
    // this file directly to see what reached disk.
    QString settingsFile;
};

void TestStartWindows::initTestCase()
{
    home = std::make_unique<TestHome>();
    settingsFile = home->path() + QStringLiteral("/.config/Orvantis/wizard.conf");
    // Checked before any test writes a setting, so a home that did not take effect fails here
    // instead of writing into the real user's settings.
    QCOMPARE(QSettings(QStringLiteral("Orvantis"), QStringLiteral("wizard")).fileName(), settingsFile);
}

void TestStartWindows::init()
{
    QSettings settings(QStringLiteral("Orvantis"), QStringLiteral("wizard"));
    settings.clear();
    // sync puts the cleared state on disk, so tests that read the file itself see only what they
    // wrote.
    settings.sync();
}

void TestStartWindows::cleanupTestCase()
{
    home.reset();
}

void TestStartWindows::stepPicturesAreCompiledIn()
{
    QList<QImage> pictures;
    for (const QString &name : stepPictures) {
        const QImage picture = resourcePicture(name);
        QVERIFY2(!picture.isNull(), qPrintable(name));
        // QImage equality compares pixels, so two steps sharing one picture would leave shownStep
        // unable to tell them apart.
        QVERIFY2(!pictures.contains(picture), "each step has a picture of its own");
        pictures << picture;
    }
}

void TestStartWindows::wizardOpensAtStepOne()
{
    Wizard wizard;
    QCOMPARE(wizard.objectName(), QStringLiteral("this"));
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Getting Started"));
    QCOMPARE(wizard.styleSheet(), darkStyleSheet);
    QCOMPARE(wizard.minimumSize(), QSize(650, 415));
    QCOMPARE(wizard.maximumSize(), QSize(650, 415));
    // windowType reads only the type bits; the title-bar hints are checked on the next line.
    QCOMPARE(wizard.windowType(), Qt::Dialog);
    QCOMPARE(titleBarHints(wizard), Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // No parent: the guide is a top-level window of its own.
    QCOMPARE(wizard.parentWidget(), nullptr);

    auto *picture = child<QLabel>(wizard, "txtLbl");
    QVERIFY(picture);
    QCOMPARE(picture->palette().color(QPalette::Active, QPalette::Window), QColor(Qt::black));
    QCOMPARE(picture->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
    // A fresh guide shows the first picture with Back disabled, Next labelled "Next" and the box
    // unticked.
    QCOMPARE(shownStep(wizard), 1);
    QVERIFY(!child<QPushButton>(wizard, "backBtn")->isEnabled());
    QCOMPARE(child<QPushButton>(wizard, "contiBtn")->text(), QStringLiteral("Next"));
    QCOMPARE(child<QCheckBox>(wizard, "statucChkbox")->text(), QStringLiteral("Don't show again"));
    QVERIFY(!child<QCheckBox>(wizard, "statucChkbox")->isChecked());
}

void TestStartWindows::nextWalksThroughTheStepsAndCloses()
{
    Wizard wizard;
    wizard.show();
    auto *next = child<QPushButton>(wizard, "contiBtn");
    auto *back = child<QPushButton>(wizard, "backBtn");
    QVERIFY(next && back);

    // Starts from 2 because the guide opens on step 1; the fifth step turns the button into
    // "Close".
    for (int step = 2; step <= 5; ++step) {
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(shownStep(wizard), step);
        QCOMPARE(next->text(), step == 5 ? QStringLiteral("Close") : QStringLiteral("Next"));
        QVERIFY(back->isEnabled());
        QVERIFY(wizard.isVisible());
    }
    // The click on "Close" at step 5 hides the guide rather than moving on.
    QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(!wizard.isVisible());
}

void TestStartWindows::backReturnsToEarlierSteps()
{
    Wizard wizard;
    wizard.show();
    auto *next = child<QPushButton>(wizard, "contiBtn");
    auto *back = child<QPushButton>(wizard, "backBtn");
    QVERIFY(next && back);
    // Four clicks take the guide from step 1 to step 5.
    for (int i = 0; i < 4; ++i)
        next->click();
    QCOMPARE(next->text(), QStringLiteral("Close"));

    for (int step = 4; step >= 1; --step) {
        back->click();
        QCOMPARE(shownStep(wizard), step);
        QCOMPARE(next->text(), QStringLiteral("Next"));
        // Back stays enabled down to step 2 and is disabled only on step 1.
        QCOMPARE(back->isEnabled(), step > 1);
    }
    // From step 1 the guide goes forward again as from a fresh start.
    next->click();
    QCOMPARE(shownStep(wizard), 2);
}

void TestStartWindows::everyEndingRestartsAtStepOne_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("Close on the last step") << QStringLiteral("last");
    QTest::newRow("close button midway") << QStringLiteral("close");
    QTest::newRow("Escape midway") << QStringLiteral("escape");
}

void TestStartWindows::everyEndingRestartsAtStepOne()
{
    QFETCH(QString, ending);
    {
        Wizard wizard;
        wizard.show();
        auto *next = child<QPushButton>(wizard, "contiBtn");
        QVERIFY(next);
        // "last" needs five clicks, four to reach step 5 and one on Close; the other endings stop
        // at step 3 after two clicks.
        const int clicks = ending == QLatin1String("last") ? 5 : 2;
        for (int i = 0; i < clicks; ++i)
            next->click();
        if (ending == QLatin1String("close"))
            wizard.close();
        else if (ending == QLatin1String("escape"))
            QTest::keyClick(&wizard, Qt::Key_Escape);
        // Every ending must hide the guide before the next one is built.
        QVERIFY(!wizard.isVisible());
    }
    // The step counter is shared by all guides: the next one must find it back at the start.
    Wizard again;
    again.show();
    QCOMPARE(shownStep(again), 1);
    QVERIFY(!child<QPushButton>(again, "backBtn")->isEnabled());
    child<QPushButton>(again, "contiBtn")->click();
    QCOMPARE(shownStep(again), 2);
}

void TestStartWindows::switchedOffFollowsTheSetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("switchedOff");
    // Stored values follow Qt::CheckState, where 2 is Checked and 0 is Unchecked; anything that is
    // not 2, including a string that is not a number, reads as not switched off.
    QTest::newRow("never set") << QVariant() << false;
    QTest::newRow("unticked") << QVariant(0) << false;
    QTest::newRow("ticked") << QVariant(2) << true;
    QTest::newRow("not a number") << QVariant(QStringLiteral("yes")) << false;
}

void TestStartWindows::switchedOffFollowsTheSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, switchedOff);
    // An invalid variant stands for "never set": the key is left absent instead of being written.
    if (stored.isValid()) {
        QSettings settings(QStringLiteral("Orvantis"), QStringLiteral("wizard"));
        settings.setValue(QStringLiteral("wizard/CheckState"), stored);
    }
    // The static check and a new guide's tick box must agree with what is stored.
    QCOMPARE(Wizard::isWizardSwitchedOff(), switchedOff);
    Wizard wizard;
    QCOMPARE(child<QCheckBox>(wizard, "statucChkbox")->isChecked(), switchedOff);
}

void TestStartWindows::dontShowAgainIsWrittenAtTheClick()
{
    Wizard wizard;
    wizard.show();
    auto *box = child<QCheckBox>(wizard, "statucChkbox");
    QVERIFY(box);

    // Clicks eight pixels from the left, on the indicator, at half the box's height, so the click
    // lands on the box whatever its width.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
    // On disk while the guide is still open: ending the program now keeps the choice.
    QVERIFY(wizard.isVisible());
    // Read from the file, not through QSettings, so the value must already be synced to disk; the
    // file is printed if the check fails.
    QVERIFY2(readAll(settingsFile).contains("[wizard]\nCheckState=2"), readAll(settingsFile).constData());
    // Read back from an INI file the value is a string, so it is compared with "2", not with the
    // int 2.
    QCOMPARE(QSettings(QStringLiteral("Orvantis"), QStringLiteral("wizard"))
                 .value(QStringLiteral("wizard/CheckState")),
             QVariant(QStringLiteral("2")));
    QVERIFY(Wizard::isWizardSwitchedOff());
    {
        // A second guide built while the first is still open starts ticked, as the setting now
        // says.
        Wizard fromHelpMenu;
        QVERIFY(child<QCheckBox>(fromHelpMenu, "statucChkbox")->isChecked());
    }

    // The same click clears the box, and 0 must reach disk at once as well.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(!box->isChecked());
    QVERIFY2(readAll(settingsFile).contains("[wizard]\nCheckState=0"), readAll(settingsFile).constData());
    QVERIFY(!Wizard::isWizardSwitchedOff());
}

void TestStartWindows::quickStartGuideRunsModallyAndAlone()
{
    bool sawModalWizard = false;
    bool withoutParent = false;
    int wizardsWhileRunning = -1;
    QPointer<Wizard> ran;
    QObject context; // drops the timers below if the guide never blocks

    // The zero timer fires inside the event loop that runQuickStartGuide blocks in, which is how
    // the test looks at the running guide from outside.
    QTimer::singleShot(0, &context, [&] {
        // activeModalWidget is the guide only if it runs modally.
        ran = qobject_cast<Wizard *>(QApplication::activeModalWidget());
        sawModalWizard = ran && ran->isVisible();
        withoutParent = ran && !ran->parentWidget();
        // Queued from inside the first timer, so it runs on a later turn of the loop, after the
        // second request below has returned; it counts the visible guides, then closes them, which
        // ends the outer run.
        QTimer::singleShot(0, &context, [&] {
            wizardsWhileRunning = visibleWizards().size();
            for (Wizard *wizard : visibleWizards())
                wizard->close();
        });
        // A second request while the guide runs (the automatic run meeting Help's) must not
        // stack another guide: it returns at once.
        Wizard::runQuickStartGuide();
    });
    // Blocks until the guide is closed; every check after this line runs once the run has ended.
    Wizard::runQuickStartGuide();

    QVERIFY(sawModalWizard);
    QVERIFY(withoutParent);
    QCOMPARE(wizardsWhileRunning, 1);
    // A QPointer turns null when its object is deleted; since sawModalWizard proves it was set,
    // null here means the guide was destroyed.
    QVERIFY2(ran.isNull(), "the guide is destroyed when its run ends");
    QVERIFY(visibleWizards().isEmpty());
}

void TestStartWindows::splashShowsItsPicture()
{
    CSplashWidget splash;
    QCOMPARE(splash.objectName(), QStringLiteral("CSplashWidget"));
    QCOMPARE(splash.windowTitle(), QStringLiteral("Form"));
    // windowType reads only the type bits, and SplashScreen gives a frameless window.
    QCOMPARE(splash.windowType(), Qt::SplashScreen);
    QVERIFY(splash.testAttribute(Qt::WA_TranslucentBackground));

    auto *picture = child<QLabel>(splash, "lblSplash");
    QVERIFY(picture);
    const QImage expected =
        resourcePicture(QStringLiteral(":/image/watermarkimages/MainWindow/splash_01_400x200.png"));
    QVERIFY(!expected.isNull());
    QCOMPARE(shown(picture), expected);
    auto *grid = child<QGridLayout>(splash, "gridLayout");
    QVERIFY(grid);
    // The picture must sit at row 0, column 0 of the grid.
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), picture);

    splash.show();
    // Checked after show, once the layout has set the window's size.
    QCOMPARE(splash.size(), QSize(400, 200));
    // No margins: the picture covers the whole window.
    QCOMPARE(picture->geometry(), splash.rect());
}

void TestStartWindows::aboutShowsNameVersionAndNotice()
{
    QWidget mainWindow;
    // Given the main window as parent, yet the check below requires it to be a window of its own.
    CAboutWidget about(&mainWindow);
    QCOMPARE(about.parentWidget(), &mainWindow);
    QVERIFY2(about.isWindow(), "a window of its own, not a child drawn inside the main window");
    QCOMPARE(titleBarHints(about), Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    QCOMPARE(about.objectName(), QStringLiteral("this"));
    QCOMPARE(about.styleSheet(), darkStyleSheet);
    QCOMPARE(about.windowTitle(), QStringLiteral("Orvantis"));
    QCOMPARE(about.minimumSize(), QSize(380, 158));
    QCOMPARE(about.maximumSize(), QSize(380, 158));

    auto *name = child<QLabel>(about, "lblApp");
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("Orvantis"));
    QCOMPARE(name->font().pointSize(), 11);
    // ORVANTIS_VERSION is joined to the literal at compile time, so the label must carry the
    // build's own version string.
    QCOMPARE(child<QLabel>(about, "lblBuildDate")->text(), QStringLiteral("Version : " ORVANTIS_VERSION));

    auto *icon = child<QLabel>(about, "lblIcon");
    QVERIFY(icon);
    const QImage expected =
        resourcePicture(QStringLiteral(":/image/watermarkimages/ButtonIcons/orvantis_aboutus.png"));
    QVERIFY(!expected.isNull());
    QCOMPARE(shown(icon), expected);
    // Scaled contents stretch the icon to the label's size, whatever the picture's own size.
    QVERIFY(icon->hasScaledContents());

    // The notice has three lines and no word wrap: each line must fit the label as drawn.
    auto *notice = child<QLabel>(about, "lblCopyRight");
    QVERIFY(notice);
    // Shown before measuring, so the label's width and height are the laid-out ones.
    about.show();
    const QStringList lines = notice->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    // Metrics of the label's own font, so widths are measured as the label draws them.
    const QFontMetrics metrics(notice->font());
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= notice->width(), qPrintable(line));
    // Flags 0 means no wrapping, so the height is that of the three lines as written; the 1000 px
    // rectangle height only leaves room to measure.
    QVERIFY2(metrics.boundingRect(QRect(0, 0, notice->width(), 1000), 0, notice->text()).height() <=
                 notice->height(),
             "the three lines fit the label's height");
    // The name and version labels are single lines and must also fit their width.
    for (const char *labelName : {"lblApp", "lblBuildDate"}) {
        auto *label = child<QLabel>(about, labelName);
        QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(), labelName);
    }

    auto *ok = child<QPushButton>(about, "btnOk");
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    // Default and autoDefault make Return and Enter press OK, which the Return and Enter rows
    // below rely on.
    QVERIFY(ok->isDefault());
    QVERIFY(ok->autoDefault());
}

void TestStartWindows::aboutHidesAndShowsAgain_data()
{
    // Any other value is a key sent to the about box.
    QTest::addColumn<int>("key"); // 0: click OK
    QTest::newRow("OK") << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestStartWindows::aboutHidesAndShowsAgain()
{
    QFETCH(int, key);
    QWidget mainWindow;
    // Made on the heap with the main window as parent, so the main window deletes it; the QPointer
    // shows whether it was deleted earlier.
    QPointer<CAboutWidget> about = new CAboutWidget(&mainWindow);
    about->show();
    QVERIFY(about->isVisible());

    if (key == 0)
        QTest::mouseClick(child<QPushButton>(*about, "btnOk"), Qt::LeftButton);
    else
        QTest::keyClick(about.data(), Qt::Key(key));
    // Each way of closing must hide the box.
    QVERIFY(!about->isVisible());

    // The main window keeps the one about box and shows it again on the next Help › About.
    QCoreApplication::processEvents();
    // processEvents above lets any pending deferred deletion run first, so a box destroyed by
    // closing would make this pointer null here.
    QVERIFY(about);
    about->show();
    QVERIFY(about->isVisible());
}

// QTEST_MAIN builds the application object the widgets need and runs each private slot in turn.
QTEST_MAIN(TestStartWindows)
#include "tst_startwindows.moc"
