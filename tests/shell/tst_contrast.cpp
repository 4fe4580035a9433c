// Every text the user must read stands out from what lies behind it: a contrast of at least
// 4.5 to 1 (the WCAG AA level for ordinary text). The text's colour is what the style sheets
// give it (its palette, or the colour rich text names); what lies behind it is read off the
// window as it is drawn, so backgrounds of parents and pictures count too.

#include "core/messageboxes.h"
#include "library/cimportwidget.h"
#include "libraryfixture.h"
#include "media/cbatchexport.h"
#include "media/cexportimages.h"
#include "media/crotate.h"
#include "share/cfacebook.h"
#include "share/cmail.h"
#include "share/cmyspacewidget.h"
#include "share/ctwitter.h"
#include "share/youtubeuploader.h"
#include "shell/caboutwidget.h"
#include "shell/csplashwidget.h"
#include "shell/mainwindow.h"
#include "shell/wizard.h"
#include "testutils.h"
#include "watermark/calertsheetwidget.h"
#include "watermark/imagewatermarkdlg.h"
#include "watermark/textwatermarkdlg.h"
#include "watermark/watermarklabel.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Each channel is scaled to 0–1 and linearised, then weighted by green most and blue least.
// Examples: white gives 1.0 and black gives 0.
double luminance(const QColor &colour)
{
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

// The lighter luminance plus 0.05, over the darker plus 0.05. Black on white gives 1.05 / 0.05 =
// 21, and equal colours give 1. The order of a and b does not matter.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The colours a text is written in: the ones its rich text names, else its palette's.
QList<QColor> textColours(const QWidget *widget, const QString &text)
{
    const QColor plain = widget->palette().color(widget->foregroundRole());
    // Plain text is drawn in the palette's foreground role colour.
    if (!Qt::mightBeRichText(text))
        return {plain};
    QTextDocument document;
    document.setHtml(text);
    QList<QColor> colours;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            // Fragments of whitespace draw nothing to read, so they are skipped. Rich text made
            // only of whitespace yields no colour at all.
            if (fragment.fragment().text().trimmed().isEmpty())
                continue;
            const QTextCharFormat format = fragment.fragment().charFormat();
            // A fragment without its own foreground falls back to the palette colour.
            colours << (format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                         : plain);
        }
    }
    return colours;
}

// What lies behind a text: the colour of middle brightness in its box of the drawn window.
// The text itself covers a small part of the box; gradients and frames (a button's) do not
// pull the middle the way they pull an average or the commonest colour.
QColor backgroundOf(const QImage &window, const QRect &box)
{
    QList<QRgb> pixels;
    // The box is clipped to the window. A box wholly outside it gives an invalid QColor.
    const QRect area = box & window.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            pixels << window.pixel(x, y);
    if (pixels.isEmpty())
        return {};
    // Picks the pixel of median luminance at index size/2. For 10 pixels that is the sixth
    // darkest. nth_element only partitions, so the rest stay unsorted.
    std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end(),
                     [](QRgb a, QRgb b) { return luminance(QColor(a)) < luminance(QColor(b)); });
    return QColor::fromRgb(pixels.at(pixels.size() / 2));
}

struct Finding
{
    QString where;
    double ratio;
};

// Every enabled, visible text of `window` whose contrast is below 4.5.
QList<Finding> poorTexts(QWidget *window, const QString &name)
{
    // Style sheets must be applied and pending events handled before grab(), or the picture would
    // show unstyled colours.
    window->ensurePolished();
    QCoreApplication::processEvents();
    // Converted to RGB32 so that pixel() returns opaque colours.
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<Finding> poor;
    const auto check = [&](QWidget *widget, const QString &text, const QRect &box) {
        // Empty texts, widgets hidden inside this window and disabled widgets are not checked.
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(window) || !widget->isEnabled())
            return;
        // The box is in widget coordinates and is mapped to where it lies in the grabbed window.
        const QColor behind = backgroundOf(drawn, QRect(widget->mapTo(window, box.topLeft()), box.size()));
        for (const QColor &colour : textColours(widget, text)) {
            const double ratio = contrast(colour, behind);
            // Each colour of a text is judged on its own, so one poor fragment of rich text is
            // enough for a finding.
            if (ratio < 4.5)
                poor << Finding{
                    QStringLiteral("%1 %2 \"%3\": %4 on %5")
                        .arg(name, widget->objectName(), text.left(40), colour.name(), behind.name()),
                    ratio};
        }
    };
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // A label showing a pixmap has no text to read. contentsRect leaves out the label's frame
        // and margins.
        if (label->pixmap().isNull())
            check(label, label->text(), label->contentsRect());
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        check(button, button->text(), button->rect());
    for (QGroupBox *group : window->findChildren<QGroupBox *>())
        check(group, group->title(), QRect(0, 0, group->width(), group->fontMetrics().height()));
    return poor;
}

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windows_data();
    void windows();
    void messageBoxes();

private:
    std::unique_ptr<TestHome> home;
    QTemporaryDir clips;
};

void TestContrast::init()
{
    home = std::make_unique<TestHome>();
    const QString clip = clips.path() + QStringLiteral("/clip.avi");
    // clips outlives each test, so the clip is made only once.
    if (!QFileInfo::exists(clip))
        QVERIFY(makeTestClip(clip, 1));
    QVERIFY(setUpLibraryWith(clip, QStringLiteral("clip.avi")));
}

void TestContrast::cleanup()
{
    home.reset();
}

void TestContrast::windows_data()
{
    using Maker = std::function<QWidget *(QWidget *)>;
    // The maker takes a parent, but every row ignores it and windows() passes nullptr. The
    // unique_ptr owns each window.
    QTest::addColumn<Maker>("make");
    QTest::newRow("main window") << Maker([](QWidget *) {
        // Main window with one committed text watermark, so its list has a row whose text gets
        // checked.
        auto *window = new MainWindow;
        // A text watermark applied, so the list shows a row.
        watermarkLabel *preview = window->watermarkPreview();
        preview->setVideoSize(320, 240);
        preview->setImageMode(false);
        preview->createTextWatermark();
        preview->setText(QStringLiteral("Mark"));
        preview->commitCurrent();
        return window;
    });
    QTest::newRow("text editor") << Maker([](QWidget *) { return new TextWatermarkDlg; });
    QTest::newRow("image editor") << Maker([](QWidget *) { return new ImageWatermarkDlg; });
    QTest::newRow("alert sheet") << Maker([](QWidget *) { return new CAlertSheetWidget; });
    QTest::newRow("export") << Maker([](QWidget *) { return new CExportImages; });
    QTest::newRow("batch") << Maker([](QWidget *) { return new CBatchExport; });
    QTest::newRow("rotation") << Maker(
        [](QWidget *) { return new CRotate(QStringLiteral("/nowhere/clip.avi")); });
    QTest::newRow("import") << Maker([](QWidget *) { return new CImportWidget; });
    QTest::newRow("guide") << Maker([](QWidget *) { return new Wizard; });
    QTest::newRow("about") << Maker([](QWidget *) { return new CAboutWidget; });
    QTest::newRow("mail") << Maker([](QWidget *) { return new CMail; });
    QTest::newRow("YouTube") << Maker([](QWidget *) { return new YoutubeUploader; });
    QTest::newRow("MySpace") << Maker([](QWidget *) { return new CMySpaceWidget; });
    QTest::newRow("Twitter") << Maker([](QWidget *) { return new Ctwitter; });
    QTest::newRow("Facebook") << Maker([](QWidget *) { return new CFacebook; });
}

void TestContrast::windows()
{
    QFETCH(std::function<QWidget *(QWidget *)>, make);
    std::unique_ptr<QWidget> window(make(nullptr));
    // The window is laid out and drawn for grab() without showing on screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    QCoreApplication::processEvents();
    QStringList poor;
    for (const Finding &finding : poorTexts(window.get(), QString::fromLatin1(QTest::currentDataTag())))
        poor << QStringLiteral("%1 (%2 : 1)").arg(finding.where).arg(finding.ratio, 0, 'f', 2);
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QLatin1Char('\n'))));
}

void TestContrast::messageBoxes()
{
    QStringList poor;
    // showNotice and askYesNo each block in a modal loop of their own. This timer fires inside
    // those loops, checks the box that is up, and then clicks its first button so that the call
    // returns and the next one can start.
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Skips ticks where no message box is up yet.
        if (!box || !box->isVisible())
            return;
        for (const Finding &finding : poorTexts(box, box->text().left(10)))
            poor << QStringLiteral("%1 (%2 : 1)").arg(finding.where).arg(finding.ratio, 0, 'f', 2);
        box->buttons().first()->click();
    });
    look.start(50);
    showNotice(QStringLiteral("A notice to read"));
    askYesNo(nullptr, QStringLiteral("A question to read?"));
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
