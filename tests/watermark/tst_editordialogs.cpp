// The editor dialogs, the colour swatch, gallery thumbnails and list rows on their own,
// without the main window.

#include "core/appfolders.h"
#include "core/clinklable.h"
#include "testutils.h"
#include "ui_imagewatermarkdlg.h"
#include "ui_textwatermarkdlg.h"
#include "watermark/calertsheetwidget.h"
#include "watermark/ccolorlabel.h"
#include "watermark/cimagewatermark.h"
#include "watermark/cimagewatermarklabel.h"
#include "watermark/clegibilitygroup.h"
#include "watermark/ctextwatermark.h"
#include "watermark/ctiminggroup.h"
#include "watermark/cwatermarklistwidget.h"
#include "watermark/gallery.h"
#include "watermark/imagewatermarkdlg.h"
#include "watermark/placement.h"
#include "watermark/textwatermarkdlg.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>

namespace {

// Parses the label's text as an HTML fragment and returns only its plain text, so the message
// check below does not depend on how the sheet marks up its wording.
QString bareText(const QLabel *label)
{
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

// Either editor, with the signals it applies and discards by.
struct Editor
{
    // Both editors are held through their shared CEditorDialog base, and the unique_ptr ends the
    // dialog when the Editor goes out of scope.
    std::unique_ptr<CEditorDialog> dialog;
    // SIGNAL() strings rather than member pointers, so one QSignalSpy call in alertAnswers fits
    // either editor's apply and discard signals.
    const char *apply;
    const char *reset;
    // Tests compare the pointer this returns across two closes to check that the sheet is built
    // once and then reused.
    CAlertSheetWidget *alert() const { return dialog->alertSheet(); }
};

// Builds the image editor when image is true, else the text editor, each paired with its own apply
// and reset signals.
Editor makeEditor(bool image)
{
    if (image)
        return {std::make_unique<ImageWatermarkDlg>(), SIGNAL(imageApply()), SIGNAL(imageReset())};
    return {std::make_unique<TextWatermarkDlg>(), SIGNAL(textApply()), SIGNAL(textReset())};
}

} // namespace

// Lets WatermarkTiming travel in a QVariant, so spied timingChanged arguments can be read back
// with value<WatermarkTiming>().
Q_DECLARE_METATYPE(WatermarkTiming)

class TestEditorDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void alertAnswers_data();
    void alertAnswers();
    void failedApplyKeepsEditorOpen();
    void symbolBoxes_data();
    void symbolBoxes();
    void sizesFollowTheFont_data();
    void sizesFollowTheFont();
    void typedSize_data();
    void typedSize();
    void colourSwatch();
    void thumbnailSelection();
    void galleryFolders();
    void galleryOrder_data();
    void galleryOrder();
    void xOffsetBound_data();
    void xOffsetBound();
    void textRow();
    void rowShowsTiming();
    void timingTyped_data();
    void timingTyped();
    void timingLoadedAndSeeded();
    void outlineShadowAndPercent();
    void imageRow_data();
    void imageRow();
    void rowRefreshesOnlyItsWatermark();
    void longNamesAreCut();

private:
    // Made again in init and dropped in cleanup; Qt Test runs both around every test function and
    // every data row, so no test sees another's files.
    std::unique_ptr<TestHome> home;
};

void TestEditorDialogs::init()
{
    home = std::make_unique<TestHome>();
    // A failed check inside init fails the test function that follows it.
    QVERIFY(setUpDataFolders().ok);
}

void TestEditorDialogs::cleanup()
{
    // Releases the TestHome before the next init builds a new one.
    home.reset();
}

void TestEditorDialogs::closingWithChangesAsks_data()
{
    // Four rows: each editor, closed either by close() or by the Escape key.
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("escape");
    QTest::newRow("text, close") << false << false;
    QTest::newRow("text, escape") << false << true;
    QTest::newRow("image, close") << true << false;
    QTest::newRow("image, escape") << true << true;
}

void TestEditorDialogs::closingWithChangesAsks()
{
    QFETCH(bool, image);
    QFETCH(bool, escape);
    Editor editor = makeEditor(image);
    CEditorDialog *dialog = editor.dialog.get();
    dialog->show();
    // Any control change counts; the text editor counts its start-up placement already.
    if (image)
        static_cast<ImageWatermarkDlg *>(dialog)->form()->imgP5->click();

    // Escape goes through QDialog's reject path, while close() sends a close event; both must stop
    // at the same question.
    if (escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
    // Still visible: the close was held back while the sheet asks.
    QVERIFY(dialog->isVisible());
    CAlertSheetWidget *alert = editor.alert();
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->windowTitle(), dialog->windowTitle());
    // No wider than the editor, high enough for the wrapped message, over the editor's own
    // buttons at its lower edge: the text or settings it asks about stay in sight.
    QVERIFY(alert->width() <= qMin(406, dialog->width()));
    QVERIFY(alert->height() >= 99);
    const QRect sheet = alert->frameGeometry();
    const QRect owner = dialog->frameGeometry();
    // The sheet stays within the editor's left and right frame edges.
    QVERIFY(sheet.left() >= owner.left() && sheet.right() <= owner.right());
    const QWidget *asked = image ? static_cast<QWidget *>(static_cast<ImageWatermarkDlg *>(dialog)->form()->groupBox_2)
                                 : static_cast<TextWatermarkDlg *>(dialog)->form()->watermarkTxtBox;
    // mapToGlobal plus the widget's size gives the asked-about widget's rectangle in screen
    // coordinates, the same space as frameGeometry.
    QVERIFY(!sheet.intersects(QRect(asked->mapToGlobal(QPoint(0, 0)), asked->size())));
    const QRect screen = dialog->screen()->availableGeometry();
    QVERIFY(screen.contains(sheet));
    // The bottom edges are compared only when the whole editor is on screen; otherwise the sheet
    // only has to stay within the available screen area.
    if (screen.contains(owner))
        QCOMPARE(sheet.bottom(), owner.bottom());
    // Application-modal, so no other window takes input while the question is open.
    QCOMPARE(alert->windowModality(), Qt::ApplicationModal);
    QCOMPARE(bareText(alert->findChild<QLabel *>("lblMessage")),
             QStringLiteral("Setting has changes that have not been applied. Would you like to apply them?"));

    // Cancel leaves the editor open with its changes; the sheet is made once.
    alert->findChild<QPushButton *>("btnCancel")->click();
    QVERIFY(!alert->isVisible());
    QVERIFY(dialog->isVisible());
    dialog->close();
    // The second close hands back the same sheet object, which opens again.
    QCOMPARE(editor.alert(), alert);
    QVERIFY(alert->isVisible());
    // Closing the sheet by hand keeps it from being left on screen for the next test.
    alert->close();
}

void TestEditorDialogs::alertAnswers_data()
{
    QTest::addColumn<bool>("image");
    QTest::addColumn<QString>("button");
    // Two rows per editor kind, one for each answer button, giving four rows in all.
    for (bool image : {false, true}) {
        const char *kind = image ? "image" : "text";
        QTest::addRow("%s, Apply", kind) << image << QStringLiteral("btnApply");
        QTest::addRow("%s, Don't Apply", kind) << image << QStringLiteral("btnDontApply");
    }
}

void TestEditorDialogs::alertAnswers()
{
    QFETCH(bool, image);
    QFETCH(QString, button);
    Editor editor = makeEditor(image);
    CEditorDialog *dialog = editor.dialog.get();
    // String-based spies built from the SIGNAL texts that makeEditor chose.
    QSignalSpy applies(dialog, editor.apply);
    QSignalSpy resets(dialog, editor.reset);
    QSignalSpy finished(dialog, &QDialog::finished);
    dialog->show();
    // The image editor needs a control change before it asks; the text editor already counts its
    // start-up placement as one.
    if (image)
        static_cast<ImageWatermarkDlg *>(dialog)->form()->imgRotateSpin->setValue(30);
    dialog->close();
    editor.alert()->findChild<QPushButton *>(button)->click();

    // Exactly one of the two signals fires: apply for Apply, reset for Don't Apply.
    const bool apply = button == QStringLiteral("btnApply");
    QCOMPARE(applies.size(), apply ? 1 : 0);
    QCOMPARE(resets.size(), apply ? 0 : 1);
    QVERIFY(!editor.alert()->isVisible());
    QVERIFY(!dialog->isVisible());
    // finished fires once, so either answer really closes the editor.
    QCOMPARE(finished.size(), 1);

    // The flags went with the accepted close: a new session asks again.
    dialog->show();
    if (image)
        static_cast<ImageWatermarkDlg *>(dialog)->form()->imgRotateSpin->setValue(60);
    else
        static_cast<TextWatermarkDlg *>(dialog)->form()->watermarkTxtBox->setPlainText(QStringLiteral("again"));
    dialog->close();
    // Visible after close: a fresh edit in the new session makes the editor ask again rather than
    // close at once.
    QVERIFY(dialog->isVisible());
    QVERIFY(editor.alert()->isVisible());
    editor.alert()->close();
}

void TestEditorDialogs::failedApplyKeepsEditorOpen()
{
    TextWatermarkDlg dialog;
    // What the main window does when the overlay could not be written.
    connect(&dialog, &TextWatermarkDlg::textApply, &dialog, &TextWatermarkDlg::applyFailed);
    dialog.show();
    // No edit is needed: the text editor's start-up placement already counts as a change.
    dialog.close();
    dialog.alertSheet()->findChild<QPushButton *>("btnApply")->click();
    QVERIFY(dialog.isVisible());
    // The failed apply leaves the changed flag set and the applied flag clear, which is what makes
    // the next close ask again.
    QVERIFY(dialog.isChanged() && !dialog.isApplied());
    // The changes still wait, so closing asks again.
    dialog.close();
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.alertSheet()->isVisible());
    dialog.alertSheet()->close();
}

void TestEditorDialogs::symbolBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("symbol");
    // Each row names a check box in the symbols panel and the marker text that checking it adds.
    QTest::newRow("TM") << QStringLiteral("TMchkBox") << QStringLiteral("#TM");
    QTest::newRow("C") << QStringLiteral("circleCchkBox") << QStringLiteral("#C");
    QTest::newRow("R") << QStringLiteral("circleRchkBox") << QStringLiteral("#R");
}

void TestEditorDialogs::symbolBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, symbol);
    TextWatermarkDlg dialog;
    dialog.show();
    QPlainTextEdit *text = dialog.form()->watermarkTxtBox;
    // Sample text, so the added symbol can be seen following it on a line of its own.
    text->setPlainText(QStringLiteral("Orvantis"));

    // The More button opens the symbols panel as its own top-level window.
    dialog.form()->moreBtn->click();
    QWidget *panel = dialog.form()->MoreOptionWdgt;
    QVERIFY(panel->isWindow() && panel->isVisible());
    QCOMPARE(panel->windowTitle(), QStringLiteral("Symbols"));
    auto *check = panel->findChild<QCheckBox *>(box);
    QVERIFY(check && !check->isChecked());

    // Clicking at the box's centre makes the click land on the check box itself. Checking it adds
    // a newline and the marker after the text.
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    QCOMPARE(text->toPlainText(), QStringLiteral("Orvantis\n") + symbol);
    // Unchecking removes exactly what was added, giving back the original text.
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    QCOMPARE(text->toPlainText(), QStringLiteral("Orvantis"));

    // Done keeps the symbols in the text and clears the boxes.
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    // Created after the third click, so only the signal from Done is counted.
    QSignalSpy changed(&dialog, &TextWatermarkDlg::textChanged);
    dialog.form()->doneBtn->click();
    QCOMPARE(changed.size(), 1);
    QVERIFY(!check->isChecked());
    QVERIFY(!panel->isVisible());
    QCOMPARE(text->toPlainText(), QStringLiteral("Orvantis\n") + symbol);
}

void TestEditorDialogs::sizesFollowTheFont_data()
{
    // One row with a scalable outline font, one with a bitmap font loaded from a fixture file.
    QTest::addColumn<bool>("scalable");
    QTest::newRow("outline font") << true;
    QTest::newRow("bitmap font") << false;
}

void TestEditorDialogs::sizesFollowTheFont()
{
    QFETCH(bool, scalable);
    QFont font(QStringLiteral("Liberation Sans"));
    if (!scalable) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(ORVANTIS_FIXTURES "/bitmap10.bdf"));
        QVERIFY2(id >= 0, "the bitmap fixture font did not load");
        // The family comes from the application font just loaded, found by its id.
        font = QFont(QFontDatabase::applicationFontFamilies(id).first());
    }
    const QString style = QFontInfo(font).styleName();
    // Checks the premise first: if the font were not of the kind the row names, the size
    // comparison below would test the other branch.
    QCOMPARE(QFontDatabase::isSmoothlyScalable(font.family(), style), scalable);

    TextWatermarkDlg dialog;
    QComboBox *sizes = dialog.form()->cmbSize;
    // Fills the list once and picks 12, so there is an earlier choice to carry over to the new
    // font.
    dialog.findSizes(QFont(QStringLiteral("Liberation Sans")));
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("12")));
    // Created after the first fill, so signals from that setup are not counted.
    QSignalSpy changeSize(&dialog, &TextWatermarkDlg::changeSize);
    dialog.findSizes(font);

    QStringList expected;
    // Scalable fonts get Qt's standard size list; a bitmap font gets only the sizes its family and
    // style provide.
    for (int size : scalable ? QFontDatabase::standardSizes() : QFontDatabase::smoothSizes(font.family(), style))
        expected << QString::number(size);
    QStringList listed;
    for (int i = 0; i < sizes->count(); ++i)
        listed << sizes->itemText(i);
    QCOMPARE(listed, expected);
    QVERIFY(!listed.isEmpty());
    // Only the scalable font's box accepts typed sizes; the bitmap font's box is limited to the
    // listed ones.
    QCOMPARE(sizes->isEditable(), scalable);
    // The size chosen before stays when the new list has it; otherwise the first entry.
    QCOMPARE(sizes->currentText(), listed.contains(QStringLiteral("12")) ? QStringLiteral("12") : listed.first());

    // Picking an entry sets the size to its number.
    changeSize.clear();
    sizes->setCurrentIndex(sizes->count() - 1);
    // With a single entry the last index is already current, so no change and no signal is
    // expected.
    if (sizes->count() > 1)
        QCOMPARE(changeSize.value(0).value(0).toInt(), listed.last().toInt());
}

void TestEditorDialogs::typedSize_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("size");
    // Columns: the text typed, how it is committed, and the size the box shows afterwards. Zero
    // and empty input are refused and fall back to the earlier 10.
    QTest::newRow("Enter") << QStringLiteral("30") << QStringLiteral("enter") << QStringLiteral("30");
    QTest::newRow("leaving the box") << QStringLiteral("30") << QStringLiteral("tab") << QStringLiteral("30");
    QTest::newRow("Apply") << QStringLiteral("30") << QStringLiteral("apply") << QStringLiteral("30");
    QTest::newRow("in the list") << QStringLiteral("36") << QStringLiteral("enter") << QStringLiteral("36");
    QTest::newRow("too small") << QStringLiteral("0") << QStringLiteral("enter") << QStringLiteral("10");
    QTest::newRow("nothing") << QString() << QStringLiteral("enter") << QStringLiteral("10");
}

void TestEditorDialogs::typedSize()
{
    QFETCH(QString, typed);
    QFETCH(QString, then);
    QFETCH(QString, size);
    TextWatermarkDlg dialog;
    Ui::TextWatermarkDlg *form = dialog.form();
    QComboBox *sizes = form->cmbSize;
    dialog.findSizes(QFont(QStringLiteral("Liberation Sans")));
    QVERIFY(sizes->isEditable());
    // Starts at 10, so refused input has a known value to fall back to.
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("10")));
    dialog.show();
    // Waits until the window is exposed, so focus and key events reach the combo box.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Apply is the default button, so Return could trigger it; the rows below check that Return in
    // the size box does not.
    QVERIFY(form->txtWatermarkAplyBtn->isDefault());
    QSignalSpy changes(&dialog, &TextWatermarkDlg::changeSize);
    QSignalSpy applies(&dialog, &TextWatermarkDlg::textApply);
    // Records how many size signals had fired at the moment textApply came; it stays at -1 if
    // Apply never fires.
    qsizetype sizesBeforeApply = -1;
    connect(&dialog, &TextWatermarkDlg::textApply, &dialog, [&] { sizesBeforeApply = changes.size(); });

    sizes->setFocus();
    // Selecting everything lets the typed text replace the current 10.
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes, typed);
    // With nothing typed, Backspace deletes the selection and leaves the box empty.
    if (typed.isEmpty())
        QTest::keyClick(sizes, Qt::Key_Backspace);
    if (then == QStringLiteral("enter"))
        QTest::keyClick(sizes, Qt::Key_Return);
    else if (then == QStringLiteral("tab"))
        QTest::keyClick(sizes, Qt::Key_Tab);
    else
        form->txtWatermarkAplyBtn->click();

    // Enter takes the size; it does not apply the watermark and close the editor.
    QCOMPARE(applies.size(), then == QStringLiteral("apply") ? 1 : 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(sizes->currentText(), size);
    // A refused or unchanged entry shows 10 again and sends no size signal.
    if (size == QStringLiteral("10")) {
        QVERIFY(changes.isEmpty());
        return;
    }
    // The watermark gets the size before an Apply draws it.
    QCOMPARE(changes.size(), 1);
    if (then == QStringLiteral("apply"))
        QCOMPARE(sizesBeforeApply, 1);
    QCOMPARE(changes.first().value(0).toInt(), size.toInt());
    // The list holds it in its order, and a new font's list keeps it.
    const int at = sizes->findText(size);
    QVERIFY(at > 0 && sizes->itemText(at - 1).toInt() < size.toInt());
    QVERIFY(at + 1 == sizes->count() || sizes->itemText(at + 1).toInt() > size.toInt());
    // A new font rebuilds the list, yet the typed size stays current and is sent again.
    dialog.findSizes(QFont(QStringLiteral("Liberation Serif")));
    QCOMPARE(sizes->currentText(), size);
    QCOMPARE(changes.last().value(0).toInt(), size.toInt());
}

void TestEditorDialogs::colourSwatch()
{
    CColorLabel swatch;
    QColor offered;
    QColor answer = QColor(200, 30, 40);
    // Stands in for the colour dialog: it records the colour it was opened with and returns answer
    // as the user's choice.
    swatch.setColorChooser([&](const QColor &initial, QWidget *) {
        offered = initial;
        return answer;
    });
    // setColor is a signal of the swatch, since QSignalSpy accepts only signals.
    QSignalSpy told(&swatch, &CColorLabel::setColor);
    QVERIFY(swatch.autoFillBackground());
    // A new swatch fills its background with black.
    QCOMPARE(swatch.palette().color(QPalette::Window), QColor(Qt::black));

    // The dialog opens on the colour shown.
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QCOMPARE(offered, QColor(Qt::black));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().first().value<QColor>(), answer);
    QCOMPARE(swatch.palette().color(QPalette::Window), answer);

    // A dialog closed without a choice changes nothing.
    answer = QColor();
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QCOMPARE(told.size(), 1);
    QCOMPARE(swatch.palette().color(QPalette::Window), QColor(200, 30, 40));

    // Shown, not told; the next choice starts from it.
    swatch.showColor(Qt::blue);
    QCOMPARE(swatch.palette().color(QPalette::Window), QColor(Qt::blue));
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QCOMPARE(offered, QColor(Qt::blue));
    QCOMPARE(told.size(), 1);
}

void TestEditorDialogs::thumbnailSelection()
{
    // A 57 by 57 picture, while the thumbnail keeps a fixed 70 by 70 size.
    QImage picture(57, 57, QImage::Format_RGB32);
    picture.fill(Qt::red);
    CImageWatermarkLabel thumbnail(picture);
    QCOMPARE(thumbnail.size(), QSize(70, 70));
    QVERIFY(thumbnail.hasMouseTracking());
    QSignalSpy selected(&thumbnail, &CImageWatermarkLabel::selectedImageWatermark);
    QTest::mouseClick(&thumbnail, Qt::LeftButton);
    QVERIFY(thumbnail.isSelected());
    QCOMPARE(selected.size(), 1);
    // A second press on a selected thumbnail tells nothing new.
    QTest::mouseClick(&thumbnail, Qt::LeftButton);
    // Clicking a thumbnail that is already selected emits no second signal.
    QCOMPARE(selected.size(), 1);

    // Frames only while the editors may be used.
    thumbnail.show();
    // The frame colour expected at pixel (1, 35), on the thumbnail's left edge; grab() renders the
    // shown widget into a pixmap.
    const QRgb frame = qRgb(0, 158, 255);
    auto corner = [&thumbnail] { return thumbnail.grab().toImage().pixel(1, 35); };
    // Selected but without highlighting enabled, no frame is drawn.
    QVERIFY(corner() != frame);
    thumbnail.setHighlightEnabled(true);
    QCOMPARE(corner(), frame);
}

void TestEditorDialogs::galleryFolders()
{
    // Category indices 0 to 9 map to folders under the data folder; any index outside that range
    // gives an empty path.
    QCOMPARE(categoryFolder(0), home->data() + QStringLiteral("/OrvantisImage/Symbols"));
    QCOMPARE(categoryFolder(9), home->data() + QStringLiteral("/OrvantisImage/My Pictures"));
    QVERIFY(categoryFolder(10).isEmpty());
    QVERIFY(categoryFolder(-1).isEmpty());

    const QString folder = categoryFolder(3);
    // A mix of names and extension cases, plus text and GIF files that the gallery should leave
    // out.
    for (const char *name : {"b10.png", "b2.PNG", "a.jpg", "c.bmp", "notes.txt", "d.gif"})
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x"));
    // A folder named like a picture, which must not be listed as one.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/e.png")));
    QStringList names;
    for (const QString &path : galleryPictures(folder))
        names << QFileInfo(path).fileName();
    // Only PNG, JPG and BMP files are listed, in either case, in natural order, so b2 comes before
    // b10.
    QCOMPARE(names, QStringList({"a.jpg", "b2.PNG", "b10.png", "c.bmp"}));

    // The stamps arrive once; a file of the same name already there is kept.
    const QString symbols = categoryFolder(0);
    // A file of the user's own, already in place under a name the clip art also uses.
    QVERIFY(writeFile(symbols + QStringLiteral("/stamp3.png"), "mine"));
    copyClipArt(QStringLiteral(":/image/watermarkimages"), symbols);
    // Twelve pictures after the copy, the user's file among them and not doubled.
    QCOMPARE(galleryPictures(symbols).size(), 12);
    QCOMPARE(readAll(symbols + QStringLiteral("/stamp3.png")), QByteArray("mine"));
    QVERIFY(!QImage(symbols + QStringLiteral("/stamp12.png")).isNull());
    // The copied stamp is a real image and is left writable in its new folder.
    QVERIFY(QFileInfo(symbols + QStringLiteral("/stamp12.png")).isWritable());
}

void TestEditorDialogs::galleryOrder_data()
{
    QTest::addColumn<QStringList>("names");
    // Each row in the order the gallery shows it.
    QTest::newRow("numbers as numbers") << QStringList{"stamp1", "stamp2", "stamp10", "stamp12", "stamps"};
    // Case is ignored and leading zeros do not change a number's value; names of equal value, such
    // as IMG_0001 and img_1, still get a fixed order between them.
    QTest::newRow("case and leading zeros")
        << QStringList{"IMG_0001", "img_1", "IMG_0002", "img_02", "img_10"};
    // Arabic-Indic three: a digit of another script is a number too, not a zero.
    QTest::newRow("digits of another script")
        << QStringList{"img1", QStringLiteral("img\u0663"), "img4", "IMG_0001"};
    // Numbers of more than 20 digits still compare by value, past what a 64-bit integer can hold.
    QTest::newRow("beyond 20 digits") << QStringList{"a99999999999999999999", "a100000000000000000000",
                                                     "a100000000000000000001", "a1000000000000000000000000"};
    // The bare prefix comes first, then "!", then a digit, then "_", and letters last.
    QTest::newRow("a number among other characters") << QStringList{"a", "a!", "a7", "a_", "ab"};
}

// Sorting needs a strict weak order: every pair in one order only, none before itself.
void TestEditorDialogs::galleryOrder()
{
    QFETCH(QStringList, names);
    // Each name must not be less than itself, and each later pair must be less in exactly one
    // direction, which also proves each row is listed in sorted order.
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(!naturalLess(names.at(i), names.at(i)), qPrintable(names.at(i)));
        for (int j = i + 1; j < names.size(); ++j) {
            QVERIFY2(naturalLess(names.at(i), names.at(j)), qPrintable(names.at(i) + " < " + names.at(j)));
            QVERIFY2(!naturalLess(names.at(j), names.at(i)), qPrintable(names.at(j) + " < " + names.at(i)));
        }
    }
}

void TestEditorDialogs::xOffsetBound_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("maximum");
    // Columns: placement number, picture width, and the expected largest x offset, all within a
    // 500-wide frame passed in the call below.
    QTest::newRow("left, 100 wide") << 1 << 100 << 460;
    QTest::newRow("centre, 100 wide") << 5 << 100 << 260;
    QTest::newRow("right, 100 wide") << 9 << 100 << 60;
    QTest::newRow("right, 30 wide") << 3 << 30 << 0;
    // With a zero-width picture the whole frame width is available.
    QTest::newRow("no picture") << 1 << 0 << 500;
}

void TestEditorDialogs::xOffsetBound()
{
    QFETCH(int, placement);
    QFETCH(int, width);
    QFETCH(int, maximum);
    QCOMPARE(maximumXOffset(placement, 500, width), maximum);
}

void TestEditorDialogs::timingTyped_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("fade");
    QTest::addColumn<double>("show");
    QTest::addColumn<double>("every");
    QTest::addColumn<QString>("summary"); // empty: refused
    QTest::addColumn<QString>("problem");

    // Columns: start and end text, one value used for both fades, show and every values, the
    // expected summary (empty when refused), and the expected part of the problem text.
    QTest::newRow("a range with fades") << "5"
                                        << "0:20" << 1.0 << 0.0 << 0.0 << "0:05-0:20, fades"
                                        << "";
    QTest::newRow("from a time to the end") << "1:05"
                                            << "" << 0.0 << 0.0 << 0.0 << "from 1:05"
                                            << "";
    QTest::newRow("repeat") << ""
                            << "" << 0.0 << 2.0 << 10.0 << "0:02 every 0:10"
                            << "";
    // Text after a valid time makes the whole start field invalid.
    QTest::newRow("a command for a time") << "5; rm -rf ~"
                                          << "" << 0.0 << 0.0 << 0.0 << ""
                                          << "The start is not a time";
    // Filter-graph style text in the end field is refused as well.
    QTest::newRow("graph syntax for a time") << ""
                                             << "1,overlay=0:0" << 0.0 << 0.0 << 0.0 << ""
                                             << "The end is not a time";
    QTest::newRow("ends before it starts") << "20"
                                           << "5" << 0.0 << 0.0 << 0.0 << ""
                                           << "ends before it starts";
    // A show length without a repeat interval is refused.
    QTest::newRow("repeat without how often") << ""
                                              << "" << 0.0 << 2.0 << 0.0 << ""
                                              << "needs both";
    // One-second fades in and out do not fit in the one-second range from 1 to 2.
    QTest::newRow("fades longer than the range") << "1"
                                                 << "2" << 1.0 << 0.0 << 0.0 << ""
                                                 << "fades are longer";
}

void TestEditorDialogs::timingTyped()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, fade);
    QFETCH(double, show);
    QFETCH(double, every);
    QFETCH(QString, summary);
    QFETCH(QString, problem);

    // Runtime registration, so QSignalSpy can store the WatermarkTiming argument of timingChanged.
    qRegisterMetaType<WatermarkTiming>("WatermarkTiming");
    TextWatermarkDlg dialog;
    CTimingGroup *group = dialog.timingGroup();
    QVERIFY(group);
    QSignalSpy sent(&dialog, &CEditorDialog::timingChanged);
    // Fields are set one at a time, and each step may send a timing, so intermediate states can be
    // sent before the last field is in.
    group->fromEdit()->setText(from);
    group->toEdit()->setText(to);
    group->fadeInBox()->setValue(fade);
    group->fadeOutBox()->setValue(fade);
    group->everyBox()->setValue(every);
    group->showBox()->setValue(show);
    if (!summary.isEmpty())
        QCOMPARE(timingSummary(group->timing()), summary);
    // An empty expected problem is contained in any text; the next line then requires the problem
    // to be empty exactly when none is expected.
    QVERIFY2(group->problem().contains(problem), qPrintable(group->problem()));
    QCOMPARE(group->problem().isEmpty(), problem.isEmpty());
    if (!summary.isEmpty()) {
        QVERIFY(!sent.isEmpty());
        QCOMPARE(timingSummary(sent.last().at(0).value<WatermarkTiming>()), summary);
        QVERIFY(dialog.isChanged());
    } else {
        // Whatever was sent before it went wrong was sound.
        for (const QList<QVariant> &signal : sent)
            QVERIFY(!timingProblem(signal.at(0).value<WatermarkTiming>()));
    }
}

void TestEditorDialogs::timingLoadedAndSeeded()
{
    ImageWatermarkDlg dialog;
    CTimingGroup *group = dialog.timingGroup();
    QVERIFY(group);
    // A fixed seed source, so a freshly drawn seed is known to be 77.
    group->setSeedSource([] { return quint32(77); });
    QSignalSpy sent(&dialog, &CEditorDialog::timingChanged);

    WatermarkTiming timing;
    timing.fromMs = 5500;
    timing.moveEveryMs = 3000;
    timing.movePlaces = {2, 8};
    timing.randomOrder = true;
    timing.seed = 12;
    // Loading a timing fills the fields without sending it back.
    group->setTiming(timing);
    QVERIFY(sent.isEmpty());
    // 5500 ms shows as 0:05.5, and an empty end field means no end time.
    QCOMPARE(group->fromEdit()->text(), QStringLiteral("0:05.5"));
    QVERIFY(group->toEdit()->text().isEmpty());
    QVERIFY(group->placeAction(2)->isChecked() && group->placeAction(8)->isChecked());
    QVERIFY(!group->placeAction(1)->isChecked());
    // Reading the fields back gives exactly the timing that was loaded.
    QVERIFY(group->timing() == timing);

    // The stored seed stays while the order stays random; a new order gets a new seed.
    group->placeAction(5)->setChecked(true);
    QCOMPARE(group->timing().seed, quint32(12));
    QCOMPARE(group->timing().movePlaces, (QList<int>{2, 5, 8}));
    group->randomBox()->setChecked(false);
    // A fixed order carries seed 0; turning random on again draws 77 from the seed source.
    QCOMPARE(group->timing().seed, quint32(0));
    group->randomBox()->setChecked(true);
    QCOMPARE(group->timing().seed, quint32(77));
    // Three user changes sent three timings; the load sent none.
    QCOMPARE(sent.size(), 3);
}

void TestEditorDialogs::outlineShadowAndPercent()
{
    TextWatermarkDlg text;
    CLegibilityGroup *group = text.legibility();
    QVERIFY(group);
    QSignalSpy outline(group, &CLegibilityGroup::outlineChanged);
    QSignalSpy shadow(group, &CLegibilityGroup::shadowChanged);
    // The colour is set before the width, so the emitted pair already carries red.
    group->setOutlineColor(Qt::red);
    group->outlineBox()->setValue(3);
    QCOMPARE(outline.last().at(0).toInt(), 3);
    QCOMPARE(outline.last().at(1).value<QColor>(), QColor(Qt::red));
    group->shadowBox()->setValue(4);
    group->blurBox()->setValue(2);
    // The single shadow box sets both the x and y offsets to 4; blur is the third argument.
    QCOMPARE(shadow.last().at(0).toInt(), 4);
    QCOMPARE(shadow.last().at(1).toInt(), 4);
    QCOMPARE(shadow.last().at(2).toInt(), 2);
    QVERIFY(text.isChanged());
    // Out of range is held at the end of the range, never handed on.
    group->outlineBox()->setValue(500);
    // 500 is held at largestOutline before it is sent.
    QCOMPARE(outline.last().at(0).toInt(), largestOutline);

    // A loaded watermark's outline and shadow are shown, not sent back.
    TextStyle style;
    style.outlineWidth = 5;
    style.shadowX = 2;
    style.shadowY = 2;
    style.shadowBlur = 3;
    // The combined count before loading, so the check below proves setFrom emits neither signal.
    const qsizetype before = outline.size() + shadow.size();
    group->setFrom(style);
    QCOMPARE(outline.size() + shadow.size(), before);
    QCOMPARE(group->outlineBox()->value(), 5);
    // The shadow box shows the style's x offset.
    QCOMPARE(group->shadowBox()->value(), 2);
    QCOMPARE(group->blurBox()->value(), 3);

    ImageWatermarkDlg image;
    QSignalSpy percent(&image, &ImageWatermarkDlg::sizePercentChanged);
    QVERIFY(image.sizePercentBox());
    image.sizePercentBox()->setValue(25);
    QCOMPARE(percent.last().at(0).toInt(), 25);
    QVERIFY(image.isChanged());
    image.sizePercentBox()->setValue(0);
    // At zero the box shows text meaning the picture keeps its own pixel size, instead of a
    // percentage.
    QCOMPARE(image.sizePercentBox()->text(), QStringLiteral("Own pixel size"));
}

void TestEditorDialogs::rowShowsTiming()
{
    // The preview parent owns the watermarks created below and deletes them when the test ends.
    QWidget preview;
    preview.resize(500, 420);
    auto *watermark = new CTextWatermark(&preview);
    watermark->setText(QStringLiteral("Hello"));
    watermark->setFontSize(24);
    WatermarkTiming timing;
    timing.fromMs = 5000;
    timing.toMs = 20000;
    timing.fadeInMs = 500;
    timing.fadeOutMs = 500;
    watermark->setTiming(timing);
    // Text rows are built with 0 and a null image watermark; image rows elsewhere use 1 and a null
    // text watermark.
    CWatermarkListWidget row(0, watermark, nullptr);
    // The timing summary follows the size after a comma and also goes into the tooltip.
    QCOMPARE(row.sizeText()->text(), QStringLiteral("24 pt, 0:05-0:20, fades"));
    QVERIFY(row.sizeText()->toolTip().contains(QStringLiteral("0:05-0:20, fades")));

    // Applied again without timing: the row says no more than the size.
    watermark->setTiming(WatermarkTiming());
    // The row does not follow the watermark by itself; updateWatermarkText refreshes its labels.
    row.updateWatermarkText(watermark);
    QCOMPARE(row.sizeText()->text(), QStringLiteral("24 pt"));
    QVERIFY(row.sizeText()->toolTip().isEmpty());
}

void TestEditorDialogs::textRow()
{
    QWidget preview;
    preview.resize(500, 420);
    auto *watermark = new CTextWatermark(&preview);
    watermark->setText(QStringLiteral("Hello"));
    // The family is given in QFont::toString form; the row shows only the family name.
    watermark->setFontFamily(QStringLiteral("Liberation Serif,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"));
    watermark->setFontSize(24);
    CWatermarkListWidget row(0, watermark, nullptr);
    QCOMPARE(row.size(), QSize(240, 60));
    QCOMPARE(row.link()->text(), QStringLiteral("Hello"));
    // The link's inner label text carries this colour code.
    QVERIFY(row.link()->findChild<QLabel *>()->text().contains(QStringLiteral("#96c8ff")));
    // Its font's family and its size.
    QCOMPARE(row.type()->text(), QStringLiteral("Liberation Serif"));
    QCOMPARE(row.sizeText()->text(), QStringLiteral("24 pt"));
    // Text rows have no thumbnail in their layout.
    QVERIFY(row.layout()->indexOf(row.thumbnail()) < 0);
    QCOMPARE(row.cross()->text(), QStringLiteral("x"));
    QCOMPARE(row.cross()->maximumWidth(), 25);
    QVERIFY(row.enableBox()->isChecked());

    // The check box shows and hides the watermark.
    row.enableBox()->setChecked(false);
    QVERIFY(watermark->isHidden());
    row.enableBox()->setChecked(true);
    QVERIFY(!watermark->isHidden());

    QSignalSpy edit(&row, &CWatermarkListWidget::textWatermarkEditMode);
    QSignalSpy remove(&row, &CWatermarkListWidget::removeWatermark);
    QSignalSpy selection(&row, &CWatermarkListWidget::resetSelection);
    // A click on the link opens editing for this watermark and does not select the row.
    QTest::mouseClick(row.link(), Qt::LeftButton);
    QCOMPARE(edit.size(), 1);
    QCOMPARE(edit.first().first().value<CTextWatermark *>(), watermark);
    QVERIFY(!row.isSelected());
    // A click elsewhere on the row selects it; a second click there emits resetSelection once.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 50));
    QVERIFY(row.isSelected());
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 50));
    QCOMPARE(selection.size(), 1);
    row.cross()->click();
    QCOMPARE(remove.size(), 1);
    // Removal sends the row, its text watermark and a null image watermark.
    QCOMPARE(remove.first().at(0).value<CWatermarkListWidget *>(), &row);
    QCOMPARE(remove.first().at(1).value<CTextWatermark *>(), watermark);
    QVERIFY(!remove.first().at(2).value<CImageWatermark *>());
}

void TestEditorDialogs::imageRow_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("picture present") << true;
    QTest::newRow("picture gone") << false;
}

void TestEditorDialogs::imageRow()
{
    QFETCH(bool, present);
    // A 320 by 200 picture; in the "gone" row it is deleted after setImage but before the row is
    // built.
    const QString logo = home->path() + QStringLiteral("/logo.png");
    QImage picture(320, 200, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(logo));
    QWidget preview;
    preview.resize(500, 420);
    auto *watermark = new CImageWatermark(&preview);
    watermark->setImage(logo);
    if (!present)
        QFile::remove(logo);

    CWatermarkListWidget row(1, nullptr, watermark);
    QSignalSpy edit(&row, &CWatermarkListWidget::imageWatermarkEditMode);
    QTest::mouseClick(row.link(), Qt::LeftButton);
    // Image rows keep the thumbnail in their layout even when the picture file is missing.
    QVERIFY(row.layout()->indexOf(row.thumbnail()) >= 0);
    if (present) {
        QCOMPARE(row.link()->text(), QStringLiteral("logo.png"));
        QCOMPARE(row.type()->text(), QStringLiteral("PNG"));
        QCOMPARE(row.sizeText()->text(), QStringLiteral("320 x 200"));
        // The thumbnail is scaled to 40 by 40 whatever the picture's shape.
        QCOMPARE(row.thumbnail()->pixmap().size(), QSize(40, 40));
        QCOMPARE(edit.size(), 1);
    } else {
        QVERIFY(row.link()->text().isEmpty());
        // With the file gone the link is empty and zero wide, and a click on it starts no editing.
        QCOMPARE(row.link()->width(), 0);
        QVERIFY(row.type()->text().isEmpty() && row.sizeText()->text().isEmpty());
        QVERIFY(row.thumbnail()->pixmap().isNull());
        QCOMPARE(edit.size(), 0);
    }
}

void TestEditorDialogs::rowRefreshesOnlyItsWatermark()
{
    QWidget preview;
    preview.resize(500, 420);
    auto *watermark = new CTextWatermark(&preview);
    watermark->setText(QStringLiteral("First"));
    auto *other = new CTextWatermark(&preview);
    other->setText(QStringLiteral("Other"));
    CWatermarkListWidget row(0, watermark, nullptr);

    // A refresh for another watermark is ignored; the row keeps its own.
    row.updateWatermarkText(other);
    QCOMPARE(row.link()->text(), QStringLiteral("First"));
    QCOMPARE(row.textWatermark(), watermark);
    watermark->setText(QStringLiteral("Second"));
    row.updateWatermarkText(watermark);
    QCOMPARE(row.link()->text(), QStringLiteral("Second"));

    // An image row takes the new picture of its own watermark only.
    const QString first = home->path() + QStringLiteral("/first.png");
    const QString second = home->path() + QStringLiteral("/second.jpg");
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The second picture is rescaled to 30 by 90, so its size differs from the first's.
    QVERIFY(picture.save(first) && picture.scaled(30, 90).save(second));
    auto *image = new CImageWatermark(&preview);
    image->setImage(first);
    auto *stranger = new CImageWatermark(&preview);
    stranger->setImage(second);
    CWatermarkListWidget imageRow(1, nullptr, image);
    // The stranger's picture is ignored in the same way.
    imageRow.updateWatermarkImage(stranger);
    QCOMPARE(imageRow.link()->text(), QStringLiteral("first.png"));
    image->setImage(second);
    imageRow.updateWatermarkImage(image);
    QCOMPARE(imageRow.link()->text(), QStringLiteral("second.jpg"));
    QCOMPARE(imageRow.type()->text(), QStringLiteral("JPG"));
    QCOMPARE(imageRow.sizeText()->text(), QStringLiteral("30 x 90"));
}

void TestEditorDialogs::longNamesAreCut()
{
    // The metrics used to size the expected label.
    QFont font(QStringLiteral("Times"), 8, QFont::Normal, false);
    font.setStyleHint(QFont::SansSerif, QFont::PreferDefault);
    const QFontMetrics metrics(font);
    const QString shortName = QStringLiteral("Hello");
    QString longName = QStringLiteral("A watermark whose name runs on");
    // Grows the name until it is wider than 180 pixels.
    while (metrics.horizontalAdvance(longName) <= 180)
        longName += QStringLiteral(" and on");

    CLinkLable link(QString(), 1);
    link.setLinkText(shortName);
    // A short name gets a label exactly its advance wide and one line high.
    QCOMPARE(link.size(), QSize(metrics.horizontalAdvance(shortName), metrics.height()));
    link.setLinkText(longName);
    // Cut at the right, not wrapped onto a second line or elided.
    QCOMPARE(link.size(), QSize(180, metrics.height()));
    // The full text is kept even though only part of it shows.
    QCOMPARE(link.text(), longName);
    QVERIFY(!link.findChild<QLabel *>()->wordWrap());
}

QTEST_MAIN(TestEditorDialogs)
#include "tst_editordialogs.moc"
