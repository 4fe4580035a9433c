// A new user's first session with the real studio on a real desktop: Xvfb with openbox, the
// real program, mplayer and ffmpeg, driven by xdotool clicks and keys. Every check looks at
// the screen (a grab of the root window), never at a widget's own picture, so what mplayer
// draws over the studio's windows and where the window manager puts them counts.
//
// Positions inside the studio's dialogs come from instances of the same dialog classes laid
// out in this process; the toolbar buttons are found on the screen by their pictures.

#include "library/cimportwidget.h"
#include "library/xmlparser.h"
#include "libraryfixture.h"
#include "media/cexportimages.h"
#include "testutils.h"
#include "ui_imagewatermarkdlg.h"
#include "ui_textwatermarkdlg.h"
#include "watermark/imagewatermarkdlg.h"
#include "watermark/textrender.h"
#include "watermark/textwatermarkdlg.h"

#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QRgb viewBackground = qRgb(12, 12, 12);
const QRgb toolbarBackground = qRgb(137, 137, 137);
const QString mainTitle = QStringLiteral("Orvantis");
const QString typedText = QStringLiteral("Orvantis 30");

// Runs a tool to its end and returns what it printed; empty when it failed or took too long.
QByteArray tool(const QString &program, const QStringList &arguments, int timeoutMs = 15000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput().trimmed() : QByteArray();
}

QByteArray xdotool(const QStringList &arguments)
{
    return tool(QStringLiteral("xdotool"), arguments);
}

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// With ORVANTIS_SESSION_SHOTS naming a folder, `area` of the screen at the moments worth seeing
// is saved there as `name`.png (scripts/screenshots uses this).
void keepShot(const QString &name, const QRect &area)
{
    const QString folder = qEnvironmentVariable("ORVANTIS_SESSION_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QImage screen = grabScreen();
    screen.copy(area & screen.rect()).save(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
}

// The visible top-level window with exactly this title; empty while there is none.
QString windowTitled(const QString &title)
{
    const QByteArray found = xdotool(
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
         QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return QString::fromLatin1(found).section(QLatin1Char('\n'), 0, 0);
}

// The inner rectangle of a window on the screen, as the X server has it.
QRect innerRect(const QString &window)
{
    const QString info = QString::fromLatin1(tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}));
    const auto number = [&info](const char *label) {
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(label)));
        return line.match(info).captured(1).toInt();
    };
    return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")};
}

void clickAt(const QPoint &onScreen)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(onScreen.x()),
             QString::number(onScreen.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// A click at `inside`, in the coordinates of `widget` of a dialog laid out like `window`.
void clickIn(const QString &window, const QWidget *widget, const QPoint &inside)
{
    const QPoint at = widget->mapTo(widget->window(), inside);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void clickOn(const QString &window, const QWidget *widget)
{
    clickIn(window, widget, widget->rect().center());
}

void keys(const QStringList &names)
{
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + names);
}

void type(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

// The rectangle of the video area: the only wide place painted in its dark colour while
// nothing is loaded (rows with a long run of it).
QRect findView(const QImage &screen)
{
    QRect found;
    for (int y = 0; y < screen.height(); ++y) {
        int run = 0;
        for (int x = 0; x < screen.width(); ++x) {
            run = screen.pixel(x, y) == viewBackground ? run + 1 : 0;
            if (run >= 400 && (x + 1 == screen.width() || screen.pixel(x + 1, y) != viewBackground))
                found |= QRect(x - run + 1, y, run, 1);
        }
    }
    return found;
}

int channelDifference(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// Mean difference per channel between two pictures of the same size.
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += channelDifference(a.pixel(x, y), b.pixel(x, y));
    return double(sum) / (3.0 * a.width() * a.height());
}

// How many pixels two pictures of the same size show clearly differently.
int pixelsApart(const QImage &a, const QImage &b)
{
    int apart = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            apart += channelDifference(a.pixel(x, y), b.pixel(x, y)) > 90;
    return apart;
}

double meanBrightness(const QImage &image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qRed(image.pixel(x, y)) + qGreen(image.pixel(x, y)) + qBlue(image.pixel(x, y));
    return image.isNull() ? 0.0 : double(sum) / (3.0 * image.width() * image.height());
}

// The box of the pixels of `inside` where two pictures differ strongly.
QRect changedBox(const QImage &before, const QImage &after, const QRect &inside)
{
    QRect box;
    const QRect area = inside & before.rect() & after.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (channelDifference(before.pixel(x, y), after.pixel(x, y)) > 120)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The share of pixels that look like an editor's grey background and labels.
double editorGreyShare(const QImage &image)
{
    qint64 grey = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            grey += qAbs(qRed(p) - qGreen(p)) < 6 && qAbs(qGreen(p) - qBlue(p)) < 6 && qRed(p) > 60 && qRed(p) < 140;
        }
    return double(grey) / (double(image.width()) * image.height());
}

// The share of strongly coloured pixels: a video picture has many, the grey tiles none.
double colourShare(const QImage &image)
{
    qint64 coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            coloured += qMax(qRed(p), qMax(qGreen(p), qBlue(p))) - qMin(qRed(p), qMin(qGreen(p), qBlue(p))) > 80;
        }
    return image.isNull() ? 0.0 : double(coloured) / (double(image.width()) * image.height());
}

// An icon of the toolbar as the screen shows it: its picture over the toolbar's grey.
QImage toolbarIcon(const QString &name)
{
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(toolbarBackground);
    QPainter painter(&icon);
    painter.drawImage(0, 0, QImage(QStringLiteral(":/image/watermarkimages/ButtonIcons/") + name));
    return icon;
}

// Where on the screen, below `view`, a toolbar icon shows (the centre of the best match), and
// how far off that match is.
std::pair<QPoint, double> findIcon(const QImage &screen, const QRect &view, const QString &name)
{
    const QImage icon = toolbarIcon(name);
    const QRect band = QRect(0, view.bottom(), screen.width(), 260) & screen.rect();
    QPoint best;
    qint64 bestScore = -1;
    for (int y = band.top(); y + 32 <= band.bottom(); ++y) {
        for (int x = band.left(); x + 32 <= band.right(); ++x) {
            qint64 score = 0;
            for (int dy = 0; dy < 32 && (bestScore < 0 || score < bestScore); dy += 2)
                for (int dx = 0; dx < 32; dx += 2)
                    score += channelDifference(screen.pixel(x + dx, y + dy), icon.pixel(dx, dy));
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                best = QPoint(x, y);
            }
        }
    }
    const QImage found = screen.copy(QRect(best, QSize(32, 32)));
    return {best + QPoint(16, 16), meanDifference(found, icon)};
}

QImage iconAt(const QImage &screen, const QPoint &centre)
{
    return screen.copy(QRect(centre - QPoint(16, 16), QSize(32, 32)));
}

// The selected tile of a panel is framed in blue; its thumbnail is the 50 x 50 picture at the
// left. Null when no tile is selected on the screen. (Thumbnails hold blue too: the frame is
// found by its long top and bottom edges.)
QImage selectedTileThumbnail(const QImage &screen, const QRect &panels)
{
    QList<int> edges;
    int left = panels.right();
    for (int y = panels.top(); y <= panels.bottom(); ++y) {
        int blue = 0;
        int first = panels.right();
        for (int x = panels.left(); x <= panels.right(); ++x) {
            if (channelDifference(screen.pixel(x, y), qRgb(0, 158, 255)) < 30) {
                ++blue;
                first = qMin(first, x);
            }
        }
        if (blue > 200) {
            edges << y;
            left = qMin(left, first);
        }
    }
    if (edges.isEmpty() || edges.last() - edges.first() < 60 || edges.last() - edges.first() > 80)
        return {};
    const int middle = (edges.first() + edges.last()) / 2;
    return screen.copy(QRect(left + 8, middle - 20, 40, 40));
}

template <typename Dialog> std::unique_ptr<Dialog> laidOut(std::unique_ptr<Dialog> dialog)
{
    // Laid out as the studio's own copy, never shown.
    dialog->setAttribute(Qt::WA_DontShowOnScreen);
    dialog->show();
    QCoreApplication::processEvents();
    return dialog;
}

} // namespace

class TestDesktopSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstSession();

private:
    void startStudio();
    // Passes a window of this process over the video area and takes it away again, as any
    // window the user moves across the studio does: the area is exposed and drawn anew.
    void coverView();
    // The paused frame with its watermarks stays on top of mplayer's picture, also when the
    // area is drawn anew: looked at `looks` times, covered and uncovered every other time.
    void watchPreview(int looks, const std::function<bool(const QImage &view)> &watermarksShown);
    QString awaitWindow(const QString &title);
    void awaitGone(const QString &title);
    QImage viewOf(const QImage &screen) const { return screen.copy(view); }
    // The paused frame and every visible watermark, not mplayer's picture: both are
    // letterboxed alike, but the preview's bars are the area's own dark colour where mplayer's
    // are black, and the frame shows between them.
    bool previewOnTop(const QImage &screen) const
    {
        const QImage bar = viewOf(screen).copy(0, 0, view.width(), 40);
        int own = 0;
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 0; x < bar.width(); ++x)
                own += bar.pixel(x, y) == viewBackground;
        return own > bar.width() * bar.height() * 95 / 100 &&
               meanBrightness(viewOf(screen).copy(0, 200, view.width(), 20)) > 60;
    }

    std::unique_ptr<TestHome> home;
    QProcess openbox;
    QProcess studio;
    QString clip;
    QRect view;
};

void TestDesktopSession::initTestCase()
{
    for (const char *program : {"openbox", "xdotool", "xwininfo", "xprop"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: ./scripts/setup --tests installs it").arg(QLatin1String(program))));
    home = std::make_unique<TestHome>();
    switchOffGettingStartedGuide();
    // A wide clip where the import dialog starts, the user's Pictures folder.
    clip = home->path() + QStringLiteral("/Pictures/holiday.avi");
    // One colour throughout, so that every frame of it is the same picture: a still taken at
    // any moment can be compared with one taken at another.
    QVERIFY(makeTestClip(clip, 4, QSize(320, 180),
                         {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                          QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("mp2")},
                         QStringLiteral("color=c=0x6080c0")));

    openbox.start(QStringLiteral("openbox"), {});
    QVERIFY(openbox.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                 .contains("window id"),
                             10000);
}

void TestDesktopSession::cleanupTestCase()
{
    for (QProcess *process : {&studio, &openbox}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished();
    }
    if (QTest::currentTestFailed())
        qInfo("studio output:\n%s", studio.readAll().constData());
    home.reset();
}

void TestDesktopSession::startStudio()
{
    studio.setProcessChannelMode(QProcess::MergedChannels);
    studio.start(QStringLiteral(ORVANTIS_PROGRAM), {});
    QVERIFY2(studio.waitForStarted(), qPrintable(studio.errorString()));
}

void TestDesktopSession::coverView()
{
    QWidget cover;
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setGeometry(view);
    cover.setStyleSheet(QStringLiteral("background-color: rgb(200, 40, 200);"));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QTest::qWait(200);
    cover.hide();
}

void TestDesktopSession::watchPreview(int looks, const std::function<bool(const QImage &view)> &watermarksShown)
{
    for (int look = 0; look < looks; ++look) {
        if (look % 2)
            coverView();
        QTest::qWait(300);
        const QImage screen = grabScreen();
        QVERIFY2(previewOnTop(screen), qPrintable(QStringLiteral("look %1: mplayer's picture instead of the preview").arg(look)));
        QVERIFY2(watermarksShown(viewOf(screen)), qPrintable(QStringLiteral("look %1: watermarks missing").arg(look)));
    }
}

QString TestDesktopSession::awaitWindow(const QString &title)
{
    QString window;
    QElapsedTimer waited;
    waited.start();
    while ((window = windowTitled(title)).isEmpty() && waited.elapsed() < 20000)
        QTest::qWait(100);
    return window;
}

void TestDesktopSession::awaitGone(const QString &title)
{
    QTRY_VERIFY_WITH_TIMEOUT(windowTitled(title).isEmpty(), 20000);
}

void TestDesktopSession::firstSession()
{
    QElapsedTimer session;
    session.start();
    startStudio();
    const QString main = awaitWindow(mainTitle);
    QVERIFY2(!main.isEmpty(), "the main window did not appear");
    const QRect mainRect = innerRect(main);

    // An empty library: the video area is dark, the buttons that need a video are disabled
    // and look it.
    QImage screen;
    QTRY_VERIFY_WITH_TIMEOUT((view = findView(screen = grabScreen())).size() == QSize(500, 420), 10000);
    QVERIFY(mainRect.contains(view));
    const auto [importButton, importOff] = findIcon(screen, view, QStringLiteral("icon_import_01_32x32.png"));
    const auto [playButton, playOff] = findIcon(screen, view, QStringLiteral("icon_play_01_disabled_32x32.png"));
    const auto [textButton, textOff] = findIcon(screen, view, QStringLiteral("icon_watermarktext_01_disabled_32x32.png"));
    const auto [imageButton, imageOff] = findIcon(screen, view, QStringLiteral("icon_watermarkvideo_01_disabled_32x32.png"));
    const auto [exportButton, exportOff] = findIcon(screen, view, QStringLiteral("icon_export_01_disabled_32x32.png"));
    qInfo("toolbar pictures off by %.1f %.1f %.1f %.1f %.1f", importOff, playOff, textOff, imageOff, exportOff);
    for (double off : {importOff, playOff, textOff, imageOff, exportOff})
        QVERIFY(off < 8);
    const QImage textDisabled = iconAt(screen, textButton);
    const QImage exportDisabled = iconAt(screen, exportButton);

    // Import through the dialog: focus the folder tree, find the Pictures folder by typing its
    // name, click it, select all and import.
    clickAt(importButton);
    const QString importWindow = awaitWindow(QStringLiteral("Import"));
    QVERIFY2(!importWindow.isEmpty(), "the import dialog did not appear");
    const auto importForm = laidOut(std::make_unique<CImportWidget>());
    auto *tree = importForm->findChild<QTreeView *>(QStringLiteral("treeView"));
    const QRect treeOnScreen(innerRect(importWindow).topLeft() + tree->mapTo(importForm.get(), QPoint(0, 0)),
                             tree->size());
    // A click on the first row gives the tree the keyboard; typing then selects the folder.
    clickIn(importWindow, tree->viewport(), QPoint(150, 8));
    const QRgb highlight = tree->palette().color(QPalette::Highlight).rgb();
    const auto highlightedRow = [&](const QImage &screen) {
        for (int y = treeOnScreen.top(); y <= treeOnScreen.bottom(); ++y) {
            int lit = 0;
            for (int x = treeOnScreen.left(); x <= treeOnScreen.right(); ++x)
                lit += channelDifference(screen.pixel(x, y), highlight) < 20;
            if (lit > treeOnScreen.width() / 2)
                return y + 6;
        }
        return -1;
    };
    int clickedRow = -1;
    QTRY_VERIFY_WITH_TIMEOUT((clickedRow = highlightedRow(grabScreen())) > 0, 5000);
    type(QStringLiteral("Pictures"));
    int foundRow = -1;
    QTRY_VERIFY_WITH_TIMEOUT((foundRow = highlightedRow(grabScreen())) > 0 && foundRow != clickedRow, 5000);
    clickAt(QPoint(treeOnScreen.left() + 150, foundRow));
    const auto *selectAll = importForm->findChild<QPushButton *>(QStringLiteral("selectAllButton"));
    const auto *importNow = importForm->findChild<QPushButton *>(QStringLiteral("importButton"));
    QTest::qWait(500);
    clickOn(importWindow, selectAll);
    clickOn(importWindow, importNow);
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            XMLParser library;
            return library.readList(LibraryList) && library.libraryItems.size() == 1;
        }(),
        20000);
    awaitGone(QStringLiteral("Import"));

    // The new tile shows its thumbnail, written by ffmpeg after the tile was built.
    const QRect panels(mainRect.left(), view.top(), view.left() - mainRect.left(), view.height());
    QTRY_VERIFY_WITH_TIMEOUT(colourShare(selectedTileThumbnail(grabScreen(), panels)) > 0.3, 10000);

    // Play: the wide clip is letterboxed, not stretched over the area.
    clickAt(playButton);
    QTRY_VERIFY_WITH_TIMEOUT(meanBrightness(viewOf(screen = grabScreen()).copy(0, 200, view.width(), 20)) > 60, 15000);
    QVERIFY(meanBrightness(viewOf(screen).copy(0, 0, view.width(), 40)) < 20);
    QVERIFY(meanBrightness(viewOf(screen).copy(0, view.height() - 40, view.width(), 40)) < 20);
    // With a video playing the text button is enabled, and looks different.
    const QImage textEnabled = iconAt(screen, textButton);
    QVERIFY(meanDifference(textEnabled, toolbarIcon(QStringLiteral("icon_watermarktext_01_32x32.png"))) < 8);
    QVERIFY2(pixelsApart(textEnabled, textDisabled) > 40, "disabled and enabled text buttons look the same");

    // The text editor: opens beside the preview, on the screen.
    clickAt(textButton);
    const QString textWindow = awaitWindow(QStringLiteral("Text Watermark"));
    QVERIFY2(!textWindow.isEmpty(), "the text editor did not appear");
    const auto textForm = laidOut(std::make_unique<TextWatermarkDlg>());
    Ui::TextWatermarkDlg *text = textForm->form();
    QRect editor = innerRect(textWindow);
    qInfo("text editor at %d,%d %dx%d; video area at %d,%d", editor.x(), editor.y(), editor.width(), editor.height(),
          view.x(), view.y());
    QVERIFY(!editor.intersects(view));
    QVERIFY(screen.rect().contains(editor));
    QTRY_VERIFY_WITH_TIMEOUT(previewOnTop(screen = grabScreen()), 5000);
    QVERIFY(editorGreyShare(viewOf(screen)) < 0.02);
    const QImage bareFrame = viewOf(screen);

    clickOn(textWindow, text->watermarkTxtBox);
    keys({QStringLiteral("ctrl+a")});
    type(typedText);
    // A size that is not in the list, taken with Enter: the editor stays open.
    clickOn(textWindow, text->cmbSize->lineEdit());
    keys({QStringLiteral("ctrl+a")});
    type(QStringLiteral("30"));
    keys({QStringLiteral("Return")});
    QTest::qWait(300);
    QVERIFY2(!windowTitled(QStringLiteral("Text Watermark")).isEmpty(), "Enter in the size box closed the editor");
    clickOn(textWindow, text->txtP9);

    // The text at 30 points at the bottom right of the preview.
    TextStyle style;
    style.pointSize = 30;
    const int inkWidth = QFontMetrics(styledFont(style)).tightBoundingRect(typedText).width();
    const QRect lowerRight(view.width() / 3, view.height() * 2 / 3, view.width() - view.width() / 3,
                           view.height() - view.height() * 2 / 3);
    QRect textBox;
    QTRY_VERIFY_WITH_TIMEOUT(qAbs((textBox = changedBox(bareFrame, viewOf(grabScreen()), lowerRight)).width() - inkWidth)
                                 <= inkWidth / 10,
                             5000);
    qInfo("text on the preview %d px wide, %d expected", textBox.width(), inkWidth);
    // The window manager's title bars lie above the inner rectangles.
    const QMargins titleBars(4, 30, 4, 4);
    keepShot(QStringLiteral("text-editor"), (mainRect | editor) + titleBars);
    // The 320 x 180 clip fills the preview's width, letterboxed: 500 x 281, centred.
    const QRect shownFrame(0, 69, 500, 281);
    QVERIFY(textBox.right() > shownFrame.right() - 20 && textBox.bottom() > shownFrame.bottom() - 20);
    QVERIFY(shownFrame.contains(textBox));

    clickOn(textWindow, text->txtWatermarkAplyBtn);
    awaitGone(QStringLiteral("Text Watermark"));
    watchPreview(6, [&](const QImage &shown) { return changedBox(bareFrame, shown, lowerRight) == textBox; });
    if (QTest::currentTestFailed())
        return;

    keepShot(QStringLiteral("text-applied"), mainRect + titleBars);

    // The image editor: a stamp at placement 1.
    clickAt(imageButton);
    const QString imageWindow = awaitWindow(QStringLiteral("Image Watermark"));
    QVERIFY2(!imageWindow.isEmpty(), "the image editor did not appear");
    const auto imageForm = laidOut(std::make_unique<ImageWatermarkDlg>());
    editor = innerRect(imageWindow);
    QVERIFY(!editor.intersects(view));
    QVERIFY(screen.rect().contains(editor));
    clickOn(imageWindow, imageForm->form()->imgP1);
    const QRect upperLeft(0, 0, view.width() / 2, view.height() / 3);
    QTRY_VERIFY_WITH_TIMEOUT(changedBox(bareFrame, viewOf(grabScreen()), upperLeft).width() > 50, 5000);
    QVERIFY(editorGreyShare(viewOf(grabScreen())) < 0.02);
    keepShot(QStringLiteral("image-editor"), (mainRect | editor) + titleBars);
    clickOn(imageWindow, imageForm->form()->imgWatermarkAplyBtn);
    awaitGone(QStringLiteral("Image Watermark"));
    watchPreview(4, [&](const QImage &shown) {
        return changedBox(bareFrame, shown, upperLeft).width() > 50 && changedBox(bareFrame, shown, lowerRight) == textBox;
    });
    if (QTest::currentTestFailed())
        return;
    screen = grabScreen();

    keepShot(QStringLiteral("both-applied"), mainRect + titleBars);

    // Export with Create Album.
    QVERIFY(pixelsApart(iconAt(screen, exportButton), exportDisabled) > 40);
    clickAt(exportButton);
    const QString exportWindow = awaitWindow(QStringLiteral("Export"));
    QVERIFY2(!exportWindow.isEmpty(), "the export dialog did not appear");
    const auto exportForm = laidOut(std::make_unique<CExportImages>());
    clickOn(exportWindow, exportForm->findChild<QPushButton *>(QStringLiteral("btnExport")));
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            XMLParser library;
            return library.readList(AlbumList) && library.albumItems.size() == 1;
        }(),
        30000);
    QString exported;
    for (QDirIterator found(home->data() + QStringLiteral("/Export"), {QStringLiteral("*.avi")}, QDir::Files,
                            QDirIterator::Subdirectories);
         found.hasNext();)
        exported = found.next();
    QVERIFY2(!exported.isEmpty(), "no exported video");

    // The exported frame carries both: the stamp at the top left and the text, at the size
    // 30 points on the 500 pixel wide preview give on a 320 pixel wide video.
    const QImage source = frameAt(clip, 1.0, home->path());
    const QImage burnt = frameAt(exported, 1.0, home->path());
    QCOMPARE(burnt.size(), QSize(320, 180));
    const QRect videoStamp = changedBox(source, burnt, QRect(0, 0, 160, 60));
    const QRect videoText = changedBox(source, burnt, QRect(100, 120, 220, 60));
    qInfo("on the video: stamp %dx%d, text %d px wide (%d on the preview)", videoStamp.width(), videoStamp.height(),
          videoText.width(), textBox.width());
    QVERIFY(videoStamp.width() > 40);
    const double scaled = textBox.width() * 320.0 / 500.0;
    QVERIFY(videoText.width() >= scaled * 0.9 && videoText.width() <= scaled * 1.25);

    // The album tile shows its thumbnail.
    QTRY_VERIFY_WITH_TIMEOUT(colourShare(selectedTileThumbnail(grabScreen(), panels)) > 0.3, 10000);

    // The watermarks stay after the export, ready for another, and after Stop (Ctrl+S).
    const auto bothShown = [&](const QImage &shown) {
        return changedBox(bareFrame, shown, upperLeft).width() > 50 &&
               changedBox(bareFrame, shown, lowerRight) == textBox;
    };
    watchPreview(2, bothShown);
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
    keys({QStringLiteral("ctrl+s")});
    QTest::qWait(800);
    watchPreview(2, bothShown);
    if (QTest::currentTestFailed())
        return;

    // The studio dies. At its next start it offers the watermarks back, onto their video.
    studio.kill();
    studio.waitForFinished();
    startStudio();
    QVERIFY2(!awaitWindow(mainTitle).isEmpty(), "the main window did not come back");
    QTRY_VERIFY_WITH_TIMEOUT((view = findView(grabScreen())).size() == QSize(500, 420), 10000);
    // The question is a second window of that title.
    QTRY_VERIFY_WITH_TIMEOUT(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("^%1$").arg(mainTitle)})
                                     .split('\n')
                                     .size() == 2,
                             15000);
    keepShot(QStringLiteral("recovery-question"), mainRect + titleBars);
    keys({QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(previewOnTop(screen = grabScreen()) && bothShown(viewOf(screen)), 20000);
    keepShot(QStringLiteral("recovered"), mainRect + titleBars);
    qInfo("session took %lld ms", session.elapsed());
}

QTEST_MAIN(TestDesktopSession)
#include "tst_desktopsession.moc"
