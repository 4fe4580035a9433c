/*
 * Tests the help window and the guide helpers it is built from: cutting the user guide out of a
 * readme between help markers, listing level-two section titles, and turning headings into anchor
 * slugs. The GUI tests open a CHelpWindow on the shipped guide or on made-up markdown. They drive
 * it with mouse clicks on its contents list and on link text, then read back scroll positions and
 * which URLs reached the system. A SystemOpener must live for the whole of each such test, because
 * it takes over the desktop URL handlers in its constructor and unsets them only in its
 * destructor.
 */
#include "core/appfolders.h"
#include "library/xmlparser.h"
#include "libraryfixture.h"
#include "shell/chelpwindow.h"
#include "shell/mainwindow.h"
#include "shell/userguide.h"
#include "testutils.h"

#include <QAction>
#include <QDesktopServices>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

// Stands in for the system's browser and mail program: notes what they would be given.
class SystemOpener : public QObject
{
    Q_OBJECT

public:
    // Registers itself for web, mail and file schemes, so any URL the window passes to
    // QDesktopServices lands in opened instead of a real program; the handler is looked up by
    // name, so "open" must stay a slot taking a QUrl.
    SystemOpener()
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Unsets the handlers for the same schemes so no handler is left pointing at this object once
    // it is gone.
    ~SystemOpener() override
    {
        for (const char *scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Every URL received, in order; an empty list means nothing left the window.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// Where the heading `title` of the window's text stands in its view; -1 when there is none.
int headingTop(CHelpWindow &window, const QString &title)
{
    QTextDocument *document = window.browser()->document();
    // Only a level-two heading whose text equals title exactly counts; the top is in viewport
    // coordinates, so a value above the viewport height means the heading is below the visible
    // part and a value near 0 means it is scrolled to the top.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 2 && block.text() == title)
            return window.browser()->cursorRect(QTextCursor(block)).top();
    }
    return -1;
}

// Clicks the link whose words are `words`.
bool clickLink(CHelpWindow &window, const QString &words)
{
    QTextBrowser *browser = window.browser();
    QTextCursor found = browser->document()->find(words);
    // A null cursor means the words are absent, so the caller's QVERIFY fails instead of a click
    // landing elsewhere.
    if (found.isNull())
        return false;
    // Moves one character inside the match so the click lands within the link text rather than on
    // its left edge beside the preceding character.
    found.setPosition(found.selectionStart() + 1);
    const QRect at = browser->cursorRect(found);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at.center());
    return true;
}

} // namespace

class TestHelpWindow : public QObject
{
    Q_OBJECT

private slots:
    void guideOf_data();
    void guideOf();
    void sectionTitles();
    void shippedGuide();
    void menuOpensTheGuide();
    void sectionComesToTop();
    void links_data();
    void links();
    void headingSlugs_data();
    void headingSlugs();
};

// Each row pairs a readme with the guide expected from it: only the text between the begin and end
// markers when both appear in that order, otherwise the whole readme unchanged, markers included.
void TestHelpWindow::guideOf_data()
{
    QTest::addColumn<QString>("readme");
    QTest::addColumn<QString>("guide");
    QTest::newRow("between the markers") << "# Orvantis\nBuild it.\n<!-- help:begin -->\n## Using\nPress "
                                            "Play.\n<!-- help:end -->\n## For developers\n"
                                         << "## Using\nPress Play.\n";
    QTest::newRow("no markers: all of it") << "## Using\nPress Play.\n"
                                           << "## Using\nPress Play.\n";
    QTest::newRow("no end marker: all of it") << "<!-- help:begin -->\n## Using\n"
                                              << "<!-- help:begin -->\n## Using\n";
    QTest::newRow("end before begin: all of it") << "<!-- help:end -->\n## A\n<!-- help:begin -->\n## B\n"
                                                 << "<!-- help:end -->\n## A\n<!-- help:begin -->\n## B\n";
}

void TestHelpWindow::guideOf()
{
    QFETCH(QString, readme);
    QFETCH(QString, guide);
    QCOMPARE(userGuideOf(readme), guide);
}

void TestHelpWindow::sectionTitles()
{
    // Only "## " lines outside fenced code count: the fenced line, the level-three and level-four
    // headings and the four-space indented line are left out, and the trailing space after "First
    // one" is trimmed.
    const QString markdown =
        QStringLiteral("Intro\n## First one \ntext\n```\n## not a title\n```\n### A part\n"
                       "#### deeper\n## Second\n    ## indented code\n");
    QCOMPARE(guideSectionTitles(markdown), (QStringList{"First one", "Second"}));
}

void TestHelpWindow::shippedGuide()
{
    // The shipped guide must have at least five sections, start with "Using the studio", leave out
    // the developer sections and carry no leftover markers.
    const QString guide = userGuide();
    const QStringList titles = guideSectionTitles(guide);
    QVERIFY2(titles.size() >= 5, qPrintable(titles.join(QLatin1Char('|'))));
    QCOMPARE(titles.first(), QStringLiteral("Using the studio"));
    for (const char *title : {"Recording from a webcam", "When something goes wrong", "Where things are"})
        QVERIFY2(titles.contains(QLatin1String(title)), title);
    // Building and developing are not for the help window.
    for (const char *title : {"Two commands", "For developers"})
        QVERIFY2(!titles.contains(QLatin1String(title)), title);
    QVERIFY(!guide.contains(QStringLiteral("help:begin")) && !guide.contains(QStringLiteral("help:end")));
}

void TestHelpWindow::menuOpensTheGuide()
{
    // Data folders and the XML document are set up and the getting-started guide switched off
    // before MainWindow is built.
    TestHome home;
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    switchOffGettingStartedGuide();
    SystemOpener browser;
    MainWindow window;
    auto *action = window.findChild<QAction *>(QStringLiteral("actionONline_Tutorials"));
    action->trigger();

    // The help window is a child of the main window yet a top-level window of its own, and exactly
    // one exists after the first trigger.
    QList<CHelpWindow *> shown = window.findChildren<CHelpWindow *>();
    QCOMPARE(shown.size(), 1);
    CHelpWindow *help = shown.first();
    QVERIFY(help->isVisible());
    QVERIFY(help->isWindow());
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // The guide itself, sections listed beside it, and nothing sent to a web page.
    QStringList listed;
    for (int row = 0; row < help->contents()->count(); ++row)
        listed << help->contents()->item(row)->text();
    QCOMPARE(listed, guideSectionTitles(userGuide()));
    const QString text = help->browser()->toPlainText();
    for (const char *words : {"Using the studio", "Start Recording", "Import from Device", "No camera found"})
        QVERIFY2(text.contains(QLatin1String(words)), words);
    QVERIFY2(!text.contains(QStringLiteral("## ")), "markdown shown as text");
    // The menu shows the guide inside the program; an empty list proves no URL was sent to a
    // browser.
    QCOMPARE(browser.opened, QList<QUrl>());

    // Asked again, the same window comes back.
    help->close();
    // Closing does not destroy the window: the second trigger reuses the same object, so the count
    // stays at one and help is visible again.
    action->trigger();
    QCOMPARE(window.findChildren<CHelpWindow *>().size(), 1);
    QVERIFY(help->isVisible());
}

void TestHelpWindow::sectionComesToTop()
{
    CHelpWindow help(userGuide());
    help.resize(800, 500);
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QString title = QStringLiteral("Recording from a webcam");
    // At 800 by 500 the webcam section starts below the visible area, so the later check proves
    // the click on its row scrolled the view.
    QVERIFY(headingTop(help, title) > help.browser()->viewport()->height());

    const QList<QListWidgetItem *> rows = help.contents()->findItems(title, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    QTest::mouseClick(help.contents()->viewport(), Qt::LeftButton, {},
                      help.contents()->visualItemRect(rows.first()).center());
    const int top = headingTop(help, title);
    // Within 20 pixels of the viewport top counts as brought to the top; showSection returns false
    // for a title the guide lacks.
    QVERIFY2(top >= 0 && top < 20, qPrintable(QString::number(top)));
    QVERIFY(!help.showSection(QStringLiteral("No such section")));
}

void TestHelpWindow::links_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("scrolls");
    // Web and mail links expect that exact URL to reach the system; the relative source-tree path,
    // the file URL and the in-guide anchor expect nothing opened, and only the anchor expects a
    // scroll.
    QTest::newRow("web page") << "the project site"
                              << "https://example.org/orvantis/guide" << false;
    QTest::newRow("mail") << "write to us"
                          << "mailto:help@example.org" << false;
    QTest::newRow("file of the source tree") << "the setup script"
                                             << "" << false;
    QTest::newRow("local file") << "a local file"
                                << "" << false;
    QTest::newRow("place in the guide") << "the last part"
                                        << "" << true;
}

void TestHelpWindow::links()
{
    QFETCH(QString, words);
    QFETCH(QString, opened);
    QFETCH(bool, scrolls);
    QString markdown =
        QStringLiteral("## Links\n\nSee [the project site](https://example.org/orvantis/guide), [write to "
                       "us](mailto:help@example.org), "
                       "[the setup script](scripts/setup), [a local file](file:///etc/passwd) or [the last "
                       "part](#the-last-part).\n\n");
    // Eighty paragraphs push "The last part" far below a 400-pixel-high window, so following its
    // anchor must move the scroll bar.
    for (int i = 0; i < 80; ++i)
        markdown += QStringLiteral("Line %1 of a long guide.\n\n").arg(i);
    markdown += QStringLiteral("## The last part\n\nThe end.\n");

    SystemOpener browser;
    CHelpWindow help(markdown);
    help.resize(700, 400);
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QString before = help.browser()->toPlainText();
    const int top = help.browser()->verticalScrollBar()->value();

    QVERIFY(clickLink(help, words));
    // An empty opened column stands for an empty list of URLs.
    QCOMPARE(browser.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    // The window stays on the guide.
    QCOMPARE(help.browser()->toPlainText(), before);
    // An empty source shows the browser never navigated away from the text it was given.
    QCOMPARE(help.browser()->source(), QUrl());
    QCOMPARE(help.browser()->verticalScrollBar()->value() > top, scrolls);
}

// Expected slugs are lower case with commas and colons dropped and words joined by single hyphens,
// keeping hyphens already present: "orvantis-burn: a" becomes "orvantis-burn-a".
void TestHelpWindow::headingSlugs_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("slug");
    QTest::newRow("words") << "Recording from a webcam"
                           << "recording-from-a-webcam";
    QTest::newRow("commas") << "Uploading a video to YouTube, MySpace or Twitter"
                            << "uploading-a-video-to-youtube-myspace-or-twitter";
    QTest::newRow("colon and hyphen") << "orvantis-burn: a project onto a folder of videos"
                                      << "orvantis-burn-a-project-onto-a-folder-of-videos";
}

void TestHelpWindow::headingSlugs()
{
    QFETCH(QString, heading);
    QFETCH(QString, slug);
    // headingSlug is static, so no window is needed.
    QCOMPARE(CHelpWindow::headingSlug(heading), slug);
}

QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
