/*
 * Turns each change in the text watermark editor's controls into a signal, and most of them also
 * set changed; the dialog itself keeps no watermark. findSizes refills the size box whenever the
 * font combo changes. A smoothly scalable font gets the standard sizes in an editable box, where
 * commitTypedSize and selectSize put a typed size into the list in numeric order. Any other font
 * gets only its own smooth sizes in a fixed box. loadFrom plays a saved watermark back into the
 * controls with loading raised, so refilling the list and choosing its size emit no changeSize.
 * The symbols panel adds or removes #TM, #C and #R lines in the text.
 */
#include "textwatermarkdlg.h"

#include "ui_textwatermarkdlg.h"

#include "ccolorlabel.h"
#include "clegibilitygroup.h"
#include "ctextwatermark.h"
#include "ctiminggroup.h"

#include <QFontDatabase>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>

TextWatermarkDlg::TextWatermarkDlg(QWidget *parent)
    : CEditorDialog(QStringLiteral("txtP"), parent)
    , ui(std::make_unique<Ui::TextWatermarkDlg>())
{
    ui->setupUi(this);
    legibilityGroup = new CLegibilityGroup(this);
    // Inserted before the layout's last item; qMax keeps the index at 0 when the layout is empty.
    ui->dialogLayout->insertWidget(qMax(0, ui->dialogLayout->count() - 1), legibilityGroup);
    // Outline and shadow edits only set changed here; nothing is emitted for them from this
    // dialog.
    connect(legibilityGroup, &CLegibilityGroup::outlineChanged, this, [this] { changed = true; });
    connect(legibilityGroup, &CLegibilityGroup::shadowChanged, this, [this] { changed = true; });
    addTimingGroup(ui->dialogLayout);
    legibilityGroup->hide();
    foldButton(QStringLiteral("Timing"), timingGroup(), ui->buttonLayout);
    foldButton(QStringLiteral("Outline"), legibilityGroup, ui->buttonLayout);
    setWindowTitle(QStringLiteral("Text Watermark"));
    setStyleSheet(editorStyleSheet(QStringLiteral("QDialog#TextWatermarkDlg")));
    ui->txtXBox->setMinimum(-999999);
    ui->txtYBox->setMinimum(-999999);
    ui->MoreOptionWdgt->hide();

    swatch = new CColorLabel(this);
    swatch->setFixedSize(24, 24);
    ui->colorLayout->addWidget(swatch);

    // The filter sees Enter in the size box before the dialog does; see eventFilter.
    ui->cmbSize->installEventFilter(this);
    // Connected before the first findSizes call; the explicit call fills the list for the starting
    // font, for which currentFontChanged is not emitted.
    connect(ui->fontComboBox, &QFontComboBox::currentFontChanged, this, &TextWatermarkDlg::findSizes);
    findSizes(ui->fontComboBox->currentFont());
    // Placement 1 is selected at start, which also emits p1clicked.
    on_txtP1_clicked();
}

TextWatermarkDlg::~TextWatermarkDlg()
{
    // The form goes before QDialog's destructor hides the dialog, which takes the focus from
    // the size box, which then reports its edit as finished: nothing of the form may answer
    // by then.
    ui->cmbSize->removeEventFilter(this);
    // This also cuts the size box line edit's editingFinished connection to commitTypedSize.
    for (QObject *control : findChildren<QObject *>())
        control->disconnect(this);
}

void TextWatermarkDlg::loadFrom(const CTextWatermark *watermark)
{
    // A null watermark leaves every control as it is.
    if (!watermark)
        return;
    timingGroup()->setTiming(watermark->timing());
    legibilityGroup->setFrom(watermark->textStyle());
    ui->watermarkTxtBox->setPlainText(watermark->text());
    QFont font;
    // The stored family is a whole QFont::toString description, so fromString restores style and
    // size as well as the family.
    font.fromString(watermark->fontFamily());
    // While loading is set, the font change runs findSizes, and on_fontComboBox_currentFontChanged
    // still emits changeFont. No changeSize goes out, because on_cmbSize_currentIndexChanged
    // returns early.
    loading = true;
    ui->fontComboBox->setCurrentFont(font);
    selectSize(watermark->fontSize());
    loading = false;
    // The placement goes out as its pN signal but does not set changed; a placement outside 1 to 9
    // emits nothing.
    emitPlacement(watermark->gridPlacement());
    // The slider emits rslidervaluechanged through its own slot only when the value actually
    // differs.
    ui->txtRotateSlider->setValue(watermark->rotation());
}

void TextWatermarkDlg::emitPlacement(int placement)
{
    using Signal = void (TextWatermarkDlg::*)();
    // Indexed by placement - 1, so placement 5 emits p5clicked.
    static const Signal placements[] = {&TextWatermarkDlg::p1clicked, &TextWatermarkDlg::p2clicked,
                                        &TextWatermarkDlg::p3clicked, &TextWatermarkDlg::p4clicked,
                                        &TextWatermarkDlg::p5clicked, &TextWatermarkDlg::p6clicked,
                                        &TextWatermarkDlg::p7clicked, &TextWatermarkDlg::p8clicked,
                                        &TextWatermarkDlg::p9clicked};
    if (placement >= 1 && placement <= 9)
        emit(this->*placements[placement - 1])();
}

bool TextWatermarkDlg::selectSize(int size)
{
    QComboBox *sizes = ui->cmbSize;
    int index = sizes->findText(QString::number(size), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // A fixed list, or a size outside 1 to 999, returns false and leaves the current entry
        // untouched.
        if (!sizes->isEditable() || size < smallestTypedSize || size > largestTypedSize)
            return false;
        // The list is scanned for the first entry that is not smaller. Inserting 13 into 8, 9, 10,
        // 11, 12, 14 gives index 5, just before 14.
        index = 0;
        while (index < sizes->count() && sizes->itemText(index).toInt() < size)
            ++index;
        // Blocked because inserting before the current entry shifts the current index, which would
        // report a size change for an entry that did not change.
        const QSignalBlocker quiet(sizes);
        sizes->insertItem(index, QString::number(size));
    }
    // Emits currentIndexChanged, and so changeSize, only when the index really changes.
    sizes->setCurrentIndex(index);
    return true;
}

void TextWatermarkDlg::commitTypedSize()
{
    QComboBox *sizes = ui->cmbSize;
    if (!sizes->isEditable())
        return;
    bool number = false;
    // Leading and trailing spaces are dropped, so " 14 " reads as 14.
    const int size = sizes->currentText().trimmed().toInt(&number, 10);
    if (!number || !selectSize(size)) {
        // Nothing the box can use: it shows the size in use again.
        sizes->setEditText(sizes->itemText(sizes->currentIndex()));
        return;
    }
    // Normalises the shown text, so a typed "014" becomes "14".
    sizes->setEditText(QString::number(size));
}

bool TextWatermarkDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The box has the focus and hands keys to its line edit itself, so the box is watched.
    if (event->type() == QEvent::KeyPress && watched == ui->cmbSize && ui->cmbSize->isEditable()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the size box takes the typed size; it does not press Apply.
            commitTypedSize();
            return true;
        }
    }
    // Every other event, and any key when the box is not editable, goes to the base filter.
    return CEditorDialog::eventFilter(watched, event);
}

void TextWatermarkDlg::findSizes(const QFont &font)
{
    // Read before clear(), which empties the box's text.
    const QString remembered = ui->cmbSize->currentText();
    // Blocked so that clearing and refilling the list emit no changeSize for short-lived entries.
    ui->cmbSize->blockSignals(true);
    ui->cmbSize->clear();
    // The family and style as the font database names them ("Liberation Sans", "Regular" for
    // Arial), which is what it keys sizes by.
    const QFontInfo resolved(font);
    const QString family = resolved.family();
    QString style = resolved.styleName();
    // Falls back to the style the font database derives from the font itself.
    if (style.isEmpty())
        style = QFontDatabase::styleString(font);
    const bool scalable = QFontDatabase::isSmoothlyScalable(family, style);
    // A scalable font may take any size and gets the common list; a bitmap font gets only the
    // sizes it has.
    const QList<int> sizes = scalable ? QFontDatabase::standardSizes() : QFontDatabase::smoothSizes(family, style);
    for (int size : sizes)
        ui->cmbSize->addItem(QString::number(size));
    ui->cmbSize->setEditable(scalable);
    // An editable box has a line edit; a box made non-editable has none, so this part is skipped.
    if (QLineEdit *typed = ui->cmbSize->lineEdit()) {
        // Sizes are typed as whole points; the list takes a typed one in its order itself.
        ui->cmbSize->setInsertPolicy(QComboBox::NoInsert);
        typed->setValidator(new QIntValidator(smallestTypedSize, largestTypedSize, typed));
        // UniqueConnection keeps repeated refills from connecting commitTypedSize more than once.
        connect(typed, &QLineEdit::editingFinished, this, &TextWatermarkDlg::commitTypedSize, Qt::UniqueConnection);
    }
    ui->cmbSize->blockSignals(false);
    // A size typed before stays when the new font's list can take it.
    bool number = false;
    const int typedSize = remembered.toInt(&number, 10);
    // A typed size such as 13 is missing from the standard sizes of the next scalable font, so it
    // is inserted again. A fixed list refuses it and falls through to the first entry.
    if (number && ui->cmbSize->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0
        && selectSize(typedSize))
        return;
    const int match = ui->cmbSize->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Otherwise the same size is kept when the new list has it, or else the first entry is used.
    ui->cmbSize->setCurrentIndex(match >= 0 ? match : 0);
}

void TextWatermarkDlg::on_watermarkTxtBox_textChanged()
{
    changed = true;
    emit textChanged();
}

void TextWatermarkDlg::on_txtWatermarkAplyBtn_clicked()
{
    // A size typed but not yet entered is the size the user sees, so it is the one applied.
    commitTypedSize();
    markApplied();
    emit textApply();
}

void TextWatermarkDlg::on_txtWatermarkCancelBtn_clicked()
{
    close();
}

void TextWatermarkDlg::on_boldBtn_clicked()
{
    changed = true;
    emit boldclicked();
}

void TextWatermarkDlg::on_italainBtn_clicked()
{
    changed = true;
    emit italianclicked();
}

void TextWatermarkDlg::on_underlinBtn_clicked()
{
    changed = true;
    emit underlineclicked();
}

void TextWatermarkDlg::on_LeftIndentBtn_clicked()
{
    changed = true;
    emit lindentclicked();
}

void TextWatermarkDlg::on_centreIndentBtn_clicked()
{
    changed = true;
    emit cindentclicked();
}

void TextWatermarkDlg::on_rightIndentBtn_clicked()
{
    changed = true;
    emit rindentclicked();
}

void TextWatermarkDlg::on_fontComboBox_currentFontChanged(const QFont &font)
{
    changed = true;
    emit changeFont(font);
}

void TextWatermarkDlg::on_txtSizeBox_valueChanged(int size)
{
    changed = true;
    emit changeSize(size);
}

void TextWatermarkDlg::on_cmbSize_currentIndexChanged(int index)
{
    if (index < 0 || loading)
        return;
    changed = true;
    // Every entry is a whole number, whether it came from the font database or from selectSize.
    emit changeSize(ui->cmbSize->itemText(index).toInt(nullptr, 10));
}

void TextWatermarkDlg::on_txtP1_clicked() { changed = true; emit p1clicked(); }
void TextWatermarkDlg::on_txtP2_clicked() { changed = true; emit p2clicked(); }
void TextWatermarkDlg::on_txtP3_clicked() { changed = true; emit p3clicked(); }
void TextWatermarkDlg::on_txtP4_clicked() { changed = true; emit p4clicked(); }
void TextWatermarkDlg::on_txtP5_clicked() { changed = true; emit p5clicked(); }
void TextWatermarkDlg::on_txtP6_clicked() { changed = true; emit p6clicked(); }
void TextWatermarkDlg::on_txtP7_clicked() { changed = true; emit p7clicked(); }
void TextWatermarkDlg::on_txtP8_clicked() { changed = true; emit p8clicked(); }
void TextWatermarkDlg::on_txtP9_clicked() { changed = true; emit p9clicked(); }

void TextWatermarkDlg::on_txtXBox_valueChanged(int value)
{
    changed = true;
    emit xvaluechanged(value);
}

void TextWatermarkDlg::on_txtYBox_valueChanged(int value)
{
    changed = true;
    emit yvaluechanged(value);
}

void TextWatermarkDlg::on_txtRotateSlider_valueChanged(int value)
{
    changed = true;
    emit rslidervaluechanged(value);
}

void TextWatermarkDlg::on_txtRotateSpin_valueChanged(int value)
{
    changed = true;
    emit rspinvaluechanged(value);
}

void TextWatermarkDlg::on_txtOpacitySlider_valueChanged(int value)
{
    changed = true;
    emit oslidervaluechanged(value);
}

void TextWatermarkDlg::on_txtOpacitySpin_valueChanged(int value)
{
    changed = true;
    emit ospinvaluechanged(value);
}

void TextWatermarkDlg::on_doneBtn_clicked()
{
    changed = true;
    emit textChanged();
    // setChecked does not emit clicked, so unchecking here leaves the symbols already added in the
    // text.
    for (QCheckBox *box : {ui->TMchkBox, ui->circleCchkBox, ui->circleRchkBox})
        box->setChecked(false);
    ui->MoreOptionWdgt->hide();
}

void TextWatermarkDlg::toggleSymbol(bool on, const QString &symbol)
{
    // appendPlainText starts a new paragraph, so in a text that already has content the symbol
    // lands after a newline. Removal then deletes every "\n" + symbol, turning "Hello\n#TM" back
    // into "Hello".
    if (on)
        ui->watermarkTxtBox->appendPlainText(symbol);
    else
        ui->watermarkTxtBox->setPlainText(ui->watermarkTxtBox->toPlainText().remove(QStringLiteral("\n") + symbol));
}

void TextWatermarkDlg::on_TMchkBox_clicked()
{
    toggleSymbol(ui->TMchkBox->isChecked(), QStringLiteral("#TM"));
}

void TextWatermarkDlg::on_circleCchkBox_clicked()
{
    toggleSymbol(ui->circleCchkBox->isChecked(), QStringLiteral("#C"));
}

void TextWatermarkDlg::on_circleRchkBox_clicked()
{
    toggleSymbol(ui->circleRchkBox->isChecked(), QStringLiteral("#R"));
}

void TextWatermarkDlg::on_moreBtn_clicked()
{
    // The panel always opens with all three boxes off, again without calling toggleSymbol.
    for (QCheckBox *box : {ui->TMchkBox, ui->circleCchkBox, ui->circleRchkBox})
        box->setChecked(false);
    QWidget *panel = ui->MoreOptionWdgt;
    // The embedded panel becomes its own titled window, modal to this dialog.
    panel->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(editorStyleSheet(QStringLiteral("QWidget#MoreOptionWdgt")));
    panel->setWindowTitle(QStringLiteral("Symbols"));
    // Opened at the dialog's own position.
    panel->move(pos());
    panel->show();
}
