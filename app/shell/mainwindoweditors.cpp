// The main window's side of the watermark editors and of the list of applied watermarks.
// The editors only signal; what their controls mean for the watermark on the preview is
// decided here.

#include "mainwindow.h"

#include "ui_imagewatermarkdlg.h"
#include "ui_mainwindow.h"
#include "ui_textwatermarkdlg.h"

#include "core/appfolders.h"
#include "core/buttonstyle.h"
#include "core/messageboxes.h"
#include "core/windowplacement.h"
#include "editorhold.h"

#include "media/playercommand.h"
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
#include "watermark/watermarklabel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImageReader>
#include <QSpinBox>
#include <QTimer>

namespace {

// The editors open once mplayer has had time to write the paused frame.
constexpr int editorDelayMs = 500;
// Wait between tries at loading the paused frame. With frameTries at 20, the frame is tried once
// at once and again after each of 20 waits: 21 tries over about 20 × 250 ms = 5 s.
constexpr int frameRetryMs = 250;
// mplayer writes the frame on its next picture; a busy machine may take a few seconds.
constexpr int frameTries = 20;

} // namespace

// Builds both editors once and wires their signals, most to this window's slots and some (timing,
// legibility, picture size) straight to the preview. The preview must exist already, since those
// connections and the drag handlers at the end use it.
void MainWindow::createEditors()
{
    textDialog = new TextWatermarkDlg(this);
    connect(textDialog, &TextWatermarkDlg::textChanged, this, &MainWindow::watermarkTxtBox_textChanged);
    connect(textDialog, &TextWatermarkDlg::textApply, this, &MainWindow::txtWatermarkAplyBtn_clicked);
    connect(textDialog, &TextWatermarkDlg::textReset, this, &MainWindow::txtWatermarkCancelBtn_clicked);
    connect(textDialog, &TextWatermarkDlg::p1clicked, this, &MainWindow::txtP1_clicked);
    connect(textDialog, &TextWatermarkDlg::p2clicked, this, &MainWindow::txtP2_clicked);
    connect(textDialog, &TextWatermarkDlg::p3clicked, this, &MainWindow::txtP3_clicked);
    connect(textDialog, &TextWatermarkDlg::p4clicked, this, &MainWindow::txtP4_clicked);
    connect(textDialog, &TextWatermarkDlg::p5clicked, this, &MainWindow::txtP5_clicked);
    connect(textDialog, &TextWatermarkDlg::p6clicked, this, &MainWindow::txtP6_clicked);
    connect(textDialog, &TextWatermarkDlg::p7clicked, this, &MainWindow::txtP7_clicked);
    connect(textDialog, &TextWatermarkDlg::p8clicked, this, &MainWindow::txtP8_clicked);
    connect(textDialog, &TextWatermarkDlg::p9clicked, this, &MainWindow::txtP9_clicked);
    connect(textDialog, &TextWatermarkDlg::xvaluechanged, this, &MainWindow::txtXBox_valueChanged);
    connect(textDialog, &TextWatermarkDlg::yvaluechanged, this, &MainWindow::txtYBox_valueChanged);
    connect(textDialog, &TextWatermarkDlg::rslidervaluechanged, this, &MainWindow::txtRotateSlider_valueChanged);
    connect(textDialog, &TextWatermarkDlg::oslidervaluechanged, this, &MainWindow::txtOpacitySlider_valueChanged);
    connect(textDialog, &TextWatermarkDlg::rspinvaluechanged, this, &MainWindow::txtRotateSpin_valueChanged);
    connect(textDialog, &TextWatermarkDlg::ospinvaluechanged, this, &MainWindow::txtOpacitySpin_valueChanged);
    connect(textDialog, &TextWatermarkDlg::changeFont, this, &MainWindow::fontComboBox_currentFontChanged);
    connect(textDialog, &TextWatermarkDlg::changeSize, this, &MainWindow::txtSizeBox_valueChanged);
    connect(textDialog, &TextWatermarkDlg::boldclicked, this, &MainWindow::boldBtn_clicked);
    connect(textDialog, &TextWatermarkDlg::italianclicked, this, &MainWindow::italainBtn_clicked);
    connect(textDialog, &TextWatermarkDlg::underlineclicked, this, &MainWindow::underlinBtn_clicked);
    connect(textDialog, &TextWatermarkDlg::lindentclicked, this, &MainWindow::LeftIndentBtn_clicked);
    connect(textDialog, &TextWatermarkDlg::cindentclicked, this, &MainWindow::centreIndentBtn_clicked);
    connect(textDialog, &TextWatermarkDlg::rindentclicked, this, &MainWindow::rightIndentBtn_clicked);
    connect(textDialog, &TextWatermarkDlg::closeTextWatermarkEvent, this, &MainWindow::closeTextWatermark);
    connect(textDialog->colorSwatch(), &CColorLabel::setColor, this, &MainWindow::changeColor);
    // Every way the dialog closes, Apply's own close included, reaches editorFinished; false names
    // the text editor.
    connect(textDialog, &QDialog::finished, this, [this] { editorFinished(false); });
    // Start state: placement 1 highlighted, the three style toggles drawn off, and alignment index
    // 0, which highlights none of the three alignment buttons.
    stylePlacement(textDialog, 1);
    styleToggles();
    styleAlignment(0);
    textDialog->hide();

    imageDialog = new ImageWatermarkDlg(this);
    connect(imageDialog, &ImageWatermarkDlg::p1clicked, this, &MainWindow::imgP1_clicked);
    connect(imageDialog, &ImageWatermarkDlg::p2clicked, this, &MainWindow::imgP2_clicked);
    connect(imageDialog, &ImageWatermarkDlg::p3clicked, this, &MainWindow::imgP3_clicked);
    connect(imageDialog, &ImageWatermarkDlg::p4clicked, this, &MainWindow::imgP4_clicked);
    connect(imageDialog, &ImageWatermarkDlg::p5clicked, this, &MainWindow::imgP5_clicked);
    connect(imageDialog, &ImageWatermarkDlg::p6clicked, this, &MainWindow::imgP6_clicked);
    connect(imageDialog, &ImageWatermarkDlg::p7clicked, this, &MainWindow::imgP7_clicked);
    connect(imageDialog, &ImageWatermarkDlg::p8clicked, this, &MainWindow::imgP8_clicked);
    connect(imageDialog, &ImageWatermarkDlg::p9clicked, this, &MainWindow::imgP9_clicked);
    connect(imageDialog, &ImageWatermarkDlg::xvaluechanged, this, &MainWindow::imgXBox_valueChanged);
    // Timing goes to the watermark of the editor's kind (the preview routes by its mode).
    for (CEditorDialog *editor :
         {static_cast<CEditorDialog *>(textDialog), static_cast<CEditorDialog *>(imageDialog)})
        connect(editor, &CEditorDialog::timingChanged, preview, &watermarkLabel::setTiming);
    // Outline and shadow go directly to the preview; no slot of this window sees them.
    connect(textDialog->legibility(), &CLegibilityGroup::outlineChanged, preview,
            &watermarkLabel::setTextOutline);
    connect(textDialog->legibility(), &CLegibilityGroup::shadowChanged, preview,
            &watermarkLabel::setTextShadow);
    connect(imageDialog, &ImageWatermarkDlg::sizePercentChanged, preview,
            &watermarkLabel::setImageSizePercent);
    connect(imageDialog, &ImageWatermarkDlg::yvaluechanged, this, &MainWindow::imgYBox_valueChanged);
    connect(imageDialog, &ImageWatermarkDlg::rslidervaluechanged, this, &MainWindow::imgRotateSlider_valueChanged);
    connect(imageDialog, &ImageWatermarkDlg::oslidervaluechanged, this, &MainWindow::imgOpacitySlider_valueChanged);
    connect(imageDialog, &ImageWatermarkDlg::rspinvaluechanged, this, &MainWindow::imgRotateSpin_valueChanged);
    connect(imageDialog, &ImageWatermarkDlg::ospinvaluechanged, this, &MainWindow::imgOpacitySpin_valueChanged);
    connect(imageDialog, &ImageWatermarkDlg::imageApply, this, &MainWindow::imgWatermarkAplyBtn_clicked);
    connect(imageDialog, &ImageWatermarkDlg::imageReset, this, &MainWindow::imgWatermarkCancelBtn_clicked);
    connect(imageDialog, &ImageWatermarkDlg::changeCategory, this, &MainWindow::imageCategoryCombo_currentIndexChanged);
    connect(imageDialog, &ImageWatermarkDlg::addWatermark, this, &MainWindow::addBtn_clicked);
    connect(imageDialog, &ImageWatermarkDlg::deleteWatermark, this, &MainWindow::deleteBtn_clicked);
    connect(imageDialog, &ImageWatermarkDlg::enableSelectedImageWatermark, this,
            &MainWindow::enableSelectedImageWatermark);
    // true names the image editor, so a session closed unsettled is discarded with the image
    // discard.
    connect(imageDialog, &QDialog::finished, this, [this] { editorFinished(true); });
    stylePlacement(imageDialog, 1);

    // Comes after the changeCategory connection: filling the category combo makes it current at 0,
    // and through that connection the first gallery is loaded.
    initClipArt();

    // Holds the splitter, the watermark list, the frame, the menu bar and the window's own
    // actions; showEditor turns the hold on and editorFinished turns it off.
    editorHold = new EditorHold({ui->splitter, ui->watermarkListWdgt, ui->frame, ui->menuBar},
                                findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly), this);
    // Drags and arrow keys on the preview end in the open editor's offset boxes.
    connect(preview, &watermarkLabel::offsetsDragged, this, &MainWindow::takeDraggedOffsets);
    connect(preview, &watermarkLabel::watermarkPressed, this, [this](CWatermark *watermark) {
        // A press on an applied watermark opens it, as its name in the list does, so the same
        // drag can go on moving it.
        if (auto *text = qobject_cast<CTextWatermark *>(watermark))
            editTextWatermark(text);
        else if (auto *image = qobject_cast<CImageWatermark *>(watermark))
            editImageWatermark(image);
    });
}

// Routes by which editor is up: imageEditorOpen picks the kind, and the matching dialog must be
// visible. With neither visible the offsets are dropped.
void MainWindow::takeDraggedOffsets(int xOffset, int yOffset)
{
    // Through the editor's own boxes: they show the offsets, keep them in their range and
    // move the watermark as typing would.
    if (imageEditorOpen && imageDialog->isVisible()) {
        imageDialog->form()->imgXBox->setValue(xOffset);
        imageDialog->form()->imgYBox->setValue(yOffset);
    } else if (!imageEditorOpen && textDialog->isVisible()) {
        textDialog->form()->txtXBox->setValue(xOffset);
        textDialog->form()->txtYBox->setValue(yOffset);
    }
}

// Walks the watermark layout in order and keeps only items whose widget is a list row; an item
// with no widget, or another kind of widget, gives null from qobject_cast and is skipped.
QList<CWatermarkListWidget *> MainWindow::watermarkRows() const
{
    QList<CWatermarkListWidget *> rows;
    for (int i = 0; i < ui->watermarkLayout->count(); ++i) {
        if (auto *row = qobject_cast<CWatermarkListWidget *>(ui->watermarkLayout->itemAt(i)->widget()))
            rows << row;
    }
    return rows;
}

// ---------------------------------------------------------------------------------------
// Opening and closing the editors

void MainWindow::pauseForEditing()
{
    // The pause command is a toggle (resumeAfterEditing sends the same one to play on), so it goes
    // only to a running slave that is really playing; sent to a paused one it would start the
    // video. The screenshot is asked for first, and loadPreviewFrame then waits for the frame
    // mplayer writes.
    if (!playerProcess || playerProcess->state() != QProcess::Running || !playing)
        return;
    playerProcess->write(screenshotCommand());
    playerProcess->write(pauseCommand());
    // The clock stops with the video, and playing false keeps a later call from sending the toggle
    // again.
    playbackTimer.stop();
    playing = false;
}

// Each call tries once; on failure with tries left it tries again after frameRetryMs with one
// fewer. From 20 that makes 21 tries, and a success ends the chain at once.
void MainWindow::loadPreviewFrame(int triesLeft)
{
    if (preview->showPreviewFrame(currentVideoPath) || triesLeft <= 0)
        return;
    // Tied to this window as context, so the retry never runs after the window is gone.
    QTimer::singleShot(frameRetryMs, this, [this, triesLeft] {
        // Only while an editor still waits on the frame.
        if (editorPending)
            loadPreviewFrame(triesLeft - 1);
    });
}

// Undoes pauseForEditing when a discard left nothing applied (both callers check that first):
// shadow images cleared, play controls back, Export off since no watermark is left, the preview's
// watermarks hidden.
void MainWindow::resumeAfterEditing()
{
    clearShadowImages();
    setPlayControlsEnabled(true);
    ui->exportBtn->setEnabled(false);
    preview->hideAll();
    if (playerProcess && playerProcess->state() == QProcess::Running) {
        // The same toggle that paused in pauseForEditing now resumes; with no running slave,
        // playing stays false.
        playerProcess->write(pauseCommand());
        // The video plays on, so its clock does too.
        playbackTimer.start();
        playing = true;
    }
}

// Runs on every close of either editor. Apply and both discards set editorSettled first, so only a
// bare close runs the discard here. Then the session state is cleared: pending flag, both backups,
// the watermark drags move, and the hold.
void MainWindow::editorFinished(bool image)
{
    // Closed without Apply or Don't Apply (nothing was changed, or an Apply that had nothing
    // to apply): the session still ends like a discard, so no half-made watermark stays.
    if (!editorSettled) {
        if (image)
            imgWatermarkCancelBtn_clicked();
        else
            txtWatermarkCancelBtn_clicked();
    }
    editorPending = false;
    textBackup = nullptr;
    imageBackup = nullptr;
    preview->setMovableWatermark(nullptr);
    editorHold->setHeld(false);
    // A paused or stopped video keeps the preview with its watermarks in view.
    if (!playing)
        preview->show();
}

// The local `preview` rectangle hides the member of that name: it is the view widget's area in
// global coordinates, which editorPlace weighs against the window's frame and the screen to choose
// the editor's frame. The hold goes on before the dialog shows.
void MainWindow::showEditor(QDialog *editor)
{
    // Beside the preview, wherever the main window stands now: the user watches the watermark
    // there while changing it.
    const QRect preview(ui->viewWdgt->mapToGlobal(QPoint(0, 0)), ui->viewWdgt->size());
    const QMargins decoration = decorationOf(editor, this);
    const QRect frame = editorPlace(frameSizeOf(editor, decoration), preview, frameGeometry(), availableScreenOf(this));
    placeWindow(editor, frame, decoration);
    editorHold->setHeld(true);
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void MainWindow::on_txtWMBtn_clicked()
{
    // A second click within the delay, or while an editor is open, does nothing; editorFinished
    // clears the flag.
    if (editorPending)
        return;
    editorPending = true;
    pauseForEditing();
    // The delay gives mplayer time to write the frame; showTextWatermarkDlg checks the flag and
    // the loaded video again before opening.
    QTimer::singleShot(editorDelayMs, this, &MainWindow::showTextWatermarkDlg);
}

void MainWindow::on_imgWMBtn_clicked()
{
    if (editorPending)
        return;
    editorPending = true;
    // The session that opens makes a new picture watermark, so image edit mode from before is
    // switched off first.
    preview->setImageEditMode(false);
    pauseForEditing();
    QTimer::singleShot(editorDelayMs, this, &MainWindow::showImageWatermarkDlg);
}

void MainWindow::showTextWatermarkDlg()
{
    // Stopped, or another video chosen, in the half second before: nothing to edit on.
    if (!editorPending || !videoLoaded) {
        editorPending = false;
        return;
    }
    // Until Apply or a discard settles it, closing the editor discards in editorFinished.
    editorSettled = false;
    setPlayControlsEnabled(false);
    // The frame loads in the background; the editor does not wait for it.
    loadPreviewFrame(frameTries);
    imageEditorOpen = false;
    preview->show();
    imageDialog->hide();
    preview->setImageMode(false);
    preview->setTextEditMode(false);
    // false marks the text kind; showImageWatermarkDlg emits true.
    emit changeWatemark(false);
    // A fresh text watermark becomes the one drags and arrow keys move, placed at 1 before the
    // controls are reset.
    preview->setMovableWatermark(preview->newText());
    preview->setPlacement(1);
    resetTextEditor();
    // Set after resetTextEditor, since that clears the box.
    textDialog->form()->watermarkTxtBox->setPlainText(QStringLiteral("Type your desired text here!"));
    // Once more when the dialog is up and the text has its final size.
    QTimer::singleShot(editorDelayMs, this, [this] {
        if (textDialog->isVisible())
            watermarkTxtBox_textChanged();
    });
    showEditor(textDialog);
}

void MainWindow::showImageWatermarkDlg()
{
    // Same checks as the text editor: with no pending request or no video the editor does not open
    // and the request is dropped.
    if (!editorPending || !videoLoaded) {
        editorPending = false;
        return;
    }
    editorSettled = false;
    setPlayControlsEnabled(false);
    loadPreviewFrame(frameTries);
    imageEditorOpen = true;
    textDialog->hide();
    preview->setImageMode(true);
    preview->setImageEditMode(false);
    emit changeWatemark(true);
    preview->setMovableWatermark(preview->newImage());
    // Nothing is chosen yet: an Apply before a choice must find no picture.
    preview->setPendingImage(QString());
    chosenPicturePath.clear();
    // resetImageEditor reloads the gallery, which empties the thumbnail list and chosenThumbnail,
    // so the first picture can only be picked after it.
    resetImageEditor();
    preview->setPlacement(1);
    preview->show();
    // With any pictures in the gallery the first becomes the chosen picture and the pending image;
    // an empty category leaves the pending image empty, and Apply then reports nothing to apply.
    if (!thumbnails.isEmpty())
        refreshWatermark(thumbnails.first());
    showEditor(imageDialog);
}

// Returns every text control to its default; the sliders and boxes reach the preview through the
// change slots below. The bold, italic and underline flags are only redrawn here, not sent to the
// preview, and the alignment buttons are left as they are.
void MainWindow::resetTextEditor()
{
    Ui::TextWatermarkDlg *form = textDialog->form();
    textDialog->timingGroup()->setTiming(WatermarkTiming());
    textDialog->legibility()->setFrom(TextStyle());
    form->txtOpacitySlider->setValue(9);
    form->txtRotateSlider->setValue(0);
    form->txtXBox->setValue(0);
    form->txtYBox->setValue(0);
    form->watermarkTxtBox->clear();
    const QFont arial(QStringLiteral("Arial"), 10, -1, false);
    form->fontComboBox->setCurrentFont(arial);
    textDialog->findSizes(arial);
    // The size list comes from findSizes for Arial; 10 is selected only when the list holds it,
    // otherwise the combo keeps whatever findSizes left current.
    const int ten = form->cmbSize->findText(QStringLiteral("10"));
    if (ten >= 0)
        form->cmbSize->setCurrentIndex(ten);
    boldOn = italicOn = underlineOn = false;
    styleToggles();
    // Places the text at 1 through the same slot as the placement button, so preview,
    // currentPlacement and button styles agree.
    txtP1_clicked();
    textDialog->colorSwatch()->showColor(Qt::black);
    stylePlacement(textDialog, 1);
}

// Like resetTextEditor for the picture controls: size percent 0, opacity 10, no rotation, offsets
// 0, the first category and placement 1. A combo already at index 0 emits no change on
// setCurrentIndex(0), so that case loads the gallery directly; otherwise the change signal loads
// it.
void MainWindow::resetImageEditor()
{
    Ui::ImageWatermarkDlg *form = imageDialog->form();
    imageDialog->timingGroup()->setTiming(WatermarkTiming());
    imageDialog->sizePercentBox()->setValue(0);
    form->imgOpacitySlider->setValue(10);
    form->imgRotateSlider->setValue(0);
    form->imgXBox->setValue(0);
    form->imgYBox->setValue(0);
    // Loaded afresh also when Symbols is current already: its folder may have changed.
    if (form->imageCategoryCombo->currentIndex() == 0)
        loadGallery(categoryFolder(0));
    else
        form->imageCategoryCombo->setCurrentIndex(0);
    stylePlacement(imageDialog, 1);
    // placeImage(1) with both offsets now 0 recomputes the position and the X bound.
    imgP1_clicked();
}

// ---------------------------------------------------------------------------------------
// Text watermark

void MainWindow::watermarkTxtBox_textChanged()
{
    // The preview always gets the new text; only a new watermark is placed again at once, while
    // one under edit keeps its place.
    preview->setText(textDialog->form()->watermarkTxtBox->toPlainText());
    if (!preview->isTextEditMode())
        processMoveProcess();
}

// Sets the placement on the preview, has the current text watermark (if any) redo itself with it,
// records the placement for processMoveProcess and restyles the nine buttons.
void MainWindow::placeText(int placement)
{
    preview->setPlacement(placement);
    if (CTextWatermark *current = preview->currentTextWatermark())
        current->updateWatermark();
    currentPlacement = placement;
    stylePlacement(textDialog, placement);
}

void MainWindow::txtP1_clicked() { placeText(1); }
void MainWindow::txtP2_clicked() { placeText(2); }
void MainWindow::txtP3_clicked() { placeText(3); }
void MainWindow::txtP4_clicked() { placeText(4); }
void MainWindow::txtP5_clicked() { placeText(5); }
void MainWindow::txtP6_clicked() { placeText(6); }
void MainWindow::txtP7_clicked() { placeText(7); }
void MainWindow::txtP8_clicked() { placeText(8); }
void MainWindow::txtP9_clicked() { placeText(9); }

// Text offsets go to the preview alone, with no placing again; image offsets, below, recompute the
// position in placeImage.
void MainWindow::txtXBox_valueChanged(int value)
{
    preview->setTextXOffset(value);
}

void MainWindow::txtYBox_valueChanged(int value)
{
    preview->setTextYOffset(value);
}

// Slider and spin mirror each other: the spin's change, passed on as rspinvaluechanged, sets the
// slider to the value it already holds, which emits nothing, so the pair settles in one round.
// Slider to 45: preview 45, spin 45, slider setValue(45) unchanged, stop.
void MainWindow::txtRotateSlider_valueChanged(int value)
{
    preview->setTextRotation(value);
    textDialog->form()->txtRotateSpin->setValue(value);
}

void MainWindow::txtOpacitySlider_valueChanged(int value)
{
    preview->setTextOpacity(value);
    textDialog->form()->txtOpacitySpin->setValue(value);
}

// Typing in the spin moves the slider, and the slider's change updates the preview; the spin never
// reaches the preview directly.
void MainWindow::txtRotateSpin_valueChanged(int value)
{
    textDialog->form()->txtRotateSlider->setValue(value);
}

void MainWindow::txtOpacitySpin_valueChanged(int value)
{
    textDialog->form()->txtOpacitySlider->setValue(value);
}

// QFont::toString gives the font's whole description (family, size, style and more), not the
// family alone; the preview receives that string.
void MainWindow::fontComboBox_currentFontChanged(const QFont &font)
{
    preview->setFontFamily(font.toString());
}

// A size change is placed again only for a new watermark, as a text change is.
void MainWindow::txtSizeBox_valueChanged(int size)
{
    preview->setTextSize(size);
    if (!preview->isTextEditMode())
        processMoveProcess();
}

// Each button's style sheet is built from its object name, a style key and the matching flag, so
// the look follows boldOn, italicOn and underlineOn.
void MainWindow::styleToggles()
{
    Ui::TextWatermarkDlg *form = textDialog->form();
    form->boldBtn->setStyleSheet(toggleButtonStyle(form->boldBtn->objectName(), QStringLiteral("bold"), boldOn));
    form->italainBtn->setStyleSheet(toggleButtonStyle(form->italainBtn->objectName(), QStringLiteral("italic"), italicOn));
    form->underlinBtn->setStyleSheet(
        toggleButtonStyle(form->underlinBtn->objectName(), QStringLiteral("underline"), underlineOn));
}

// The flag, the button's look and the preview change together; italic and underline below work the
// same way.
void MainWindow::boldBtn_clicked()
{
    boldOn = !boldOn;
    styleToggles();
    preview->setBold(boldOn);
}

void MainWindow::italainBtn_clicked()
{
    italicOn = !italicOn;
    styleToggles();
    preview->setItalic(italicOn);
}

void MainWindow::underlinBtn_clicked()
{
    underlineOn = !underlineOn;
    styleToggles();
    preview->setUnderline(underlineOn);
}

// Indexes 1 to 3 are left, centre and right; any other index, such as the 0 used at creation,
// highlights none.
void MainWindow::styleAlignment(int index)
{
    Ui::TextWatermarkDlg *form = textDialog->form();
    QPushButton *buttons[] = {form->LeftIndentBtn, form->centreIndentBtn, form->rightIndentBtn};
    for (int i = 1; i <= 3; ++i)
        buttons[i - 1]->setStyleSheet(alignmentButtonStyle(buttons[i - 1]->objectName(), i, i == index));
}

// The alignment number the preview gets is the same one that styles the buttons.
void MainWindow::LeftIndentBtn_clicked()
{
    preview->setAlignment(1);
    styleAlignment(1);
}

void MainWindow::centreIndentBtn_clicked()
{
    preview->setAlignment(2);
    styleAlignment(2);
}

void MainWindow::rightIndentBtn_clicked()
{
    preview->setAlignment(3);
    styleAlignment(3);
}

// The text editor's close signal changes nothing here; the session ends through QDialog::finished
// in editorFinished.
void MainWindow::closeTextWatermark() {}

// From the swatch: the chosen colour goes to the preview. setTextColor, below, only shows a colour
// on the swatch and leaves the preview as it is.
void MainWindow::changeColor(const QColor &color)
{
    preview->setTextColor(color);
}

void MainWindow::setTextColor(const QColor &color)
{
    textDialog->colorSwatch()->showColor(color);
}

// Highlights the button whose number equals placement among 1 to 9; a number outside that range
// highlights none. Both editors are styled here through CEditorDialog.
void MainWindow::stylePlacement(CEditorDialog *editor, int placement)
{
    for (int i = 1; i <= 9; ++i) {
        QPushButton *button = editor->placementButton(i);
        button->setStyleSheet(placementButtonStyle(button->objectName(), i, i == placement));
    }
}

// A placement outside 1 to 9 leaves the watermark where it is. imageEditorOpen alone decides which
// kind is placed, whether or not that editor is visible.
void MainWindow::processMoveProcess()
{
    if (currentPlacement < 1 || currentPlacement > 9)
        return;
    if (imageEditorOpen)
        placeImage(currentPlacement);
    else
        placeText(currentPlacement);
}

// Wires one list row: its remove request, and by its kind the edit request and the preview's
// layout updates. Rows are appended, so the list runs in the order watermarks were applied. The
// tick box is queued to keepRecovery, so the project is written after the event loop returns, when
// all direct handlers of that tick have run.
void MainWindow::addRow(CWatermarkListWidget *row)
{
    connect(row, &CWatermarkListWidget::removeWatermark, this, &MainWindow::removeWatermark);
    if (row->textWatermark()) {
        connect(preview, &watermarkLabel::updateTextWatermarkLayout, row, &CWatermarkListWidget::updateWatermarkText);
        connect(row, &CWatermarkListWidget::textWatermarkEditMode, this, &MainWindow::editTextWatermark);
    } else {
        connect(row, &CWatermarkListWidget::imageWatermarkEditMode, this, &MainWindow::editImageWatermark);
        connect(preview, &watermarkLabel::updateImageWatermarkLayout, row, &CWatermarkListWidget::updateWatermarkImage);
    }
    ui->watermarkLayout->addWidget(row);
    // A watermark ticked off stays off after a restart too.
    connect(row->enableBox(), &QCheckBox::stateChanged, this, &MainWindow::keepRecovery,
            Qt::QueuedConnection);
}

// Hands the probed video size to the preview only when both sides are above 0, records the
// placement, then commits. The watermark count before and after tells a new watermark from a
// re-applied edit: 2 before and 3 after lists the third, while an edit keeping 2 lists nothing.
bool MainWindow::commitCurrentWatermark(CEditorDialog *editor, bool editing)
{
    if (sizeProbe.videoWidth > 0 && sizeProbe.videoHeight > 0)
        preview->setVideoSize(sizeProbe.videoWidth, sizeProbe.videoHeight);
    preview->setRecordedPlacement(currentPlacement);
    const qsizetype before = preview->appliedWatermarks().size();
    if (const Outcome applied = preview->commitCurrent(); !applied) {
        // The editor stays open with its changes; nothing was listed.
        editor->applyFailed();
        showNotice(applied.message);
        return false;
    }
    // Only a watermark the Apply really added gets a row; a re-applied edit refreshes its own.
    const QList<CWatermark *> applied = preview->appliedWatermarks();
    if (!editing && applied.size() > before) {
        CWatermark *added = applied.last();
        // Kind 0 is a text row and 1 an image row; qobject_cast gives null for the other kind, so
        // only the matching pointer is set.
        addRow(new CWatermarkListWidget(added->isText() ? 0 : 1, qobject_cast<CTextWatermark *>(added),
                                        qobject_cast<CImageWatermark *>(added)));
    }
    // Settled before the editor closes, so editorFinished does not discard what was just applied;
    // Export is enabled now that a watermark exists.
    editorSettled = true;
    ui->exportBtn->setEnabled(true);
    keepRecovery();
    return true;
}

// editing follows the text edit mode: an edited watermark is committed in place and gets no new
// row.
void MainWindow::txtWatermarkAplyBtn_clicked()
{
    if (!commitCurrentWatermark(textDialog, preview->isTextEditMode()))
        return;
    // The close runs editorFinished, which finds the session settled and only clears session
    // state.
    textDialog->close();
    textBackup = nullptr;
    ui->watermarkListWdgt->show();
    preview->setTextEditMode(false);
}

// Settled first, so the close that follows does not discard again. Under edit, the dialog's
// controls go back to textBackup when the dialog reports a discard, and the watermark stays
// listed; a new watermark is dropped, and with nothing else applied the video plays on.
void MainWindow::txtWatermarkCancelBtn_clicked()
{
    editorSettled = true;
    if (preview->isTextEditMode()) {
        if (textDialog->isDiscarded() && textBackup)
            textDialog->loadFrom(textBackup);
        preview->setTextEditMode(false);
        return;
    }
    resetTextEditor();
    preview->discardNewText();
    if (!watermarksApplied())
        resumeAfterEditing();
    preview->setTextEditMode(false);
}

// Opens the text editor on an applied watermark, from its list row or a press on the preview;
// refused while another session is pending or open. There is no pause and no delay here. A copy is
// kept as textBackup before the dialog loads the watermark, for a discard to go back to.
void MainWindow::editTextWatermark(CTextWatermark *watermark)
{
    if (editorPending || !watermark)
        return;
    editorPending = true;
    editorSettled = false;
    imageEditorOpen = false;
    preview->setImageMode(false);
    preview->setTextEditMode(true);
    textBackup = preview->cloneTextWatermark(watermark);
    preview->selectEditedText(watermark);
    preview->setMovableWatermark(watermark);
    textDialog->loadFrom(watermark);
    textDialog->colorSwatch()->showColor(watermark->color());
    showEditor(textDialog);
}

// ---------------------------------------------------------------------------------------
// Image watermark and gallery

void MainWindow::initClipArt()
{
    // Copies the bundled clip art into the first category's folder before the combo is filled, so
    // the gallery that filling loads finds the pictures.
    copyClipArt(QStringLiteral(":/image/watermarkimages"), categoryFolder(0));
    // The first name makes the combo current at 0, which loads the Symbols gallery.
    imageDialog->form()->imageCategoryCombo->addItems(galleryCategories());
}

// Rebuilds the grid from a folder: old thumbnails are deleted with the layout, the list and the
// chosen thumbnail reset. Cells follow the index in the folder's list, two per row, so a file that
// is gone leaves its cell empty: of five pictures with the third missing, the fourth goes to row 1
// column 1 and row 1 column 0 stays blank.
void MainWindow::loadGallery(const QString &folder)
{
    QGridLayout *grid = imageDialog->galleryLayout();
    emptyLayout(grid);
    thumbnails.clear();
    chosenThumbnail = nullptr;

    const QStringList pictures = galleryPictures(folder);
    for (int i = 0; i < pictures.size(); ++i) {
        const QString &path = pictures.at(i);
        if (!QFileInfo::exists(path))
            continue;
        QImageReader reader(path);
        reader.setScaledSize(QSize(57, 57));
        auto *thumbnail = new CImageWatermarkLabel(reader.read());
        thumbnail->setPath(QFileInfo(path).absoluteFilePath());
        // Thumbnails highlight only while a video is loaded.
        thumbnail->setHighlightEnabled(videoLoaded);
        grid->addWidget(thumbnail, i / 2, i % 2);
        // A click on a thumbnail goes to refreshWatermark, which makes it the chosen picture.
        connect(thumbnail, &CImageWatermarkLabel::selectedImageWatermark, this, &MainWindow::refreshWatermark);
        thumbnails.append(thumbnail);
    }
}

void MainWindow::imageCategoryCombo_currentIndexChanged(int index)
{
    loadGallery(categoryFolder(index));
}

void MainWindow::deselectThumbnails()
{
    for (CImageWatermarkLabel *thumbnail : std::as_const(thumbnails))
        thumbnail->setSelected(false);
}

// Selects only `thumbnail` and sends its picture to the preview. markChanged is true for a user's
// choice: the dialog is marked changed and the thumbnail becomes chosenThumbnail, which Apply
// stores on the watermark; false only shows the picture.
void MainWindow::showPicture(CImageWatermarkLabel *thumbnail, bool markChanged)
{
    for (CImageWatermarkLabel *other : std::as_const(thumbnails))
        other->setSelected(other == thumbnail);
    if (markChanged) {
        imageDialog->markChanged();
        chosenThumbnail = thumbnail;
    }
    chosenPicturePath = thumbnail->path();
    preview->show();
    preview->setPendingImage(chosenPicturePath);
    // A picture of another size needs placing anew.
    if (imageEditorOpen)
        processMoveProcess();
}

void MainWindow::refreshWatermark(CImageWatermarkLabel *thumbnail)
{
    if (thumbnail)
        showPicture(thumbnail, true);
}

void MainWindow::enableSelectedImageWatermark(CImageWatermarkLabel *thumbnail)
{
    if (thumbnail)
        showPicture(thumbnail, false);
}

// Fills the image controls from a watermark, when it is opened under edit and when a discard goes
// back to imageBackup; null does nothing.
void MainWindow::playBackImage(const CImageWatermark *watermark)
{
    if (!watermark)
        return;
    // The controls take the watermark's own placement, opacity and offsets first, so that
    // loading them places it where it is (not at the last session's placement) and its
    // overlay is drawn again with them.
    Ui::ImageWatermarkDlg *form = imageDialog->form();
    currentPlacement = watermark->gridPlacement();
    // The bound is lifted before the X offset is set, so a stored offset is not cut to a maximum
    // left by another placement; placeImage sets the real bound again.
    form->imgXBox->setMaximum(999999999);
    form->imgOpacitySlider->setValue(watermark->opacity());
    form->imgXBox->setValue(watermark->xOffset());
    form->imgYBox->setValue(watermark->yOffset());
    // Its own thumbnail, or the one showing its picture after a gallery reload; none when
    // the category shown holds no such picture.
    CImageWatermarkLabel *own = watermark->galleryItem();
    if (!own) {
        const auto same = std::find_if(thumbnails.begin(), thumbnails.end(), [watermark](CImageWatermarkLabel *t) {
            return t->path() == watermark->sourcePath();
        });
        own = same == thumbnails.end() ? nullptr : *same;
    }
    chosenThumbnail = own;
    imageDialog->loadFrom(watermark);
    // A watermark tied to its own thumbnail, or with no source file, stops here; otherwise its
    // picture is selected in the gallery when shown there, made the pending image and placed
    // again.
    if (watermark->galleryItem() || watermark->sourcePath().isEmpty())
        return;
    for (CImageWatermarkLabel *other : std::as_const(thumbnails))
        other->setSelected(other == own);
    chosenPicturePath = watermark->sourcePath();
    preview->setPendingImage(chosenPicturePath);
    processMoveProcess();
}

// Places the pending picture on the video's frame. The position is the placement's point plus the
// X offset and minus the Y offset, so a positive Y moves the picture up: with X 10 and Y 20 it
// lands 10 px right of and 20 px above the bare placement point. The result is kept in baseX and
// baseY.
void MainWindow::placeImage(int placement)
{
    Ui::ImageWatermarkDlg *form = imageDialog->form();
    // Before the bound below: clamping the offset places the picture again, at this placement.
    currentPlacement = placement;
    // Offsets are video pixels: the picture is placed on the video's frame.
    const QSize area = preview->previewScale().frame;
    // expandedTo(0,0) turns a negative width or height into 0 before the size enters the bound and
    // the position.
    const QSize picture = preview->imageSourceSize().expandedTo(QSize(0, 0));
    // Kept reachable: the offset may not push the picture off the frame's right-hand side.
    form->imgXBox->setMaximum(qMax(form->imgXBox->minimum(), maximumXOffset(placement, area.width(), picture.width())));
    const QPoint at = placementOffset(QRect(QPoint(0, 0), picture), QRect(QPoint(0, 0), area), placement)
                      + QPoint(form->imgXBox->value(), -form->imgYBox->value());
    preview->setPosition(at.x(), at.y());
    preview->setPlacement(placement);
    baseX = at.x();
    baseY = at.y();
    currentPlacement = placement;
    stylePlacement(imageDialog, placement);
}

void MainWindow::imgP1_clicked() { placeImage(1); }
void MainWindow::imgP2_clicked() { placeImage(2); }
void MainWindow::imgP3_clicked() { placeImage(3); }
void MainWindow::imgP4_clicked() { placeImage(4); }
void MainWindow::imgP5_clicked() { placeImage(5); }
void MainWindow::imgP6_clicked() { placeImage(6); }
void MainWindow::imgP7_clicked() { placeImage(7); }
void MainWindow::imgP8_clicked() { placeImage(8); }
void MainWindow::imgP9_clicked() { placeImage(9); }

// placeImage reads both boxes itself, so each offset change places the picture again.
void MainWindow::imgXBox_valueChanged(int value)
{
    preview->setImageXOffset(value);
    processMoveProcess();
}

void MainWindow::imgYBox_valueChanged(int value)
{
    preview->setImageYOffset(value);
    processMoveProcess();
}

void MainWindow::imgRotateSlider_valueChanged(int value)
{
    preview->setImageRotation(value);
    imageDialog->form()->imgRotateSpin->setValue(value);
}

void MainWindow::imgOpacitySlider_valueChanged(int value)
{
    preview->setImageOpacity(value);
    imageDialog->form()->imgOpacitySpin->setValue(value);
}

void MainWindow::imgRotateSpin_valueChanged(int value)
{
    imageDialog->form()->imgRotateSlider->setValue(value);
}

void MainWindow::imgOpacitySpin_valueChanged(int value)
{
    imageDialog->form()->imgOpacitySlider->setValue(value);
}

// Copies a picture into the current category's folder and reloads that gallery. QFile::copy does
// not write over an existing file, so a name already there keeps the old picture; the target is
// recorded whenever the source exists, copied or not. After the reload the first thumbnail is
// chosen, which need not be the one added.
void MainWindow::addBtn_clicked(const QString &path)
{
    const int category = imageDialog->form()->imageCategoryCombo->currentIndex();
    const QString folder = categoryFolder(category);
    if (path.isEmpty() || folder.isEmpty())
        return;
    const QString target = folder + QStringLiteral("/") + QFileInfo(path).fileName();
    if (QFileInfo::exists(path)) {
        // A picture of that name in the category is kept as it is.
        QFile::copy(path, target);
        addedPicturePaths << target;
    }
    loadGallery(folder);
    if (!thumbnails.isEmpty())
        refreshWatermark(thumbnails.first());
}

// Deletes the first selected thumbnail's picture after a Yes: the thumbnail leaves the list and
// the grid and is deleted, which nulls chosenThumbnail when it was that one, and the file is
// removed.
void MainWindow::deleteBtn_clicked()
{
    const auto found = std::find_if(thumbnails.begin(), thumbnails.end(),
                                    [](CImageWatermarkLabel *thumbnail) { return thumbnail->isSelected(); });
    if (found == thumbnails.end())
        return;
    CImageWatermarkLabel *thumbnail = *found;
    const QString path = thumbnail->path();
    // The picture's file goes for good.
    if (askYesNo(imageDialog, QStringLiteral("Delete the picture \"%1\" from the gallery?")
                                  .arg(QFileInfo(path).fileName())) != AnswerYes)
        return;
    thumbnails.erase(found);
    imageDialog->galleryLayout()->removeWidget(thumbnail);
    delete thumbnail;
    QFile::remove(path);
    if (path == chosenPicturePath && !preview->isImageEditMode()) {
        // The file is gone: there is nothing left to apply until another picture is chosen.
        // (A watermark under edit keeps showing its picture; applying it again is refused.)
        chosenPicturePath.clear();
        preview->setPendingImage(QString());
    }
    // With pictures left nothing more happens. An emptied category falls back to the first one,
    // loaded through the combo's change or directly when it is current already, and its first
    // picture is chosen.
    if (!thumbnails.isEmpty())
        return;
    QComboBox *categories = imageDialog->form()->imageCategoryCombo;
    if (categories->currentIndex() != 0)
        categories->setCurrentIndex(0);
    else
        loadGallery(categoryFolder(0));
    if (!thumbnails.isEmpty())
        refreshWatermark(thumbnails.first());
}

// The chosen thumbnail is stored on the watermark before the commit. A failed commit returns with
// the editor as it was; after a success the dialog shows the committed watermark, the gallery is
// deselected, the editor closes and the picture is placed again before edit mode ends.
void MainWindow::imgWatermarkAplyBtn_clicked()
{
    // No picture chosen (an empty category): nothing to apply.
    if (preview->pendingImage().isEmpty()) {
        imageDialog->applyHadNothing();
        return;
    }
    ui->watermarkListLayout->setSpacing(0);
    preview->setGalleryItem(chosenThumbnail);
    if (!commitCurrentWatermark(imageDialog, preview->isImageEditMode()))
        return;
    imageDialog->loadFrom(preview->currentImageWatermark());
    deselectThumbnails();
    imageDialog->close();
    processMoveProcess();
    preview->setImageEditMode(false);
}

// Settled first, as for text. Under edit, playBackImage puts the controls back from imageBackup; a
// new picture watermark is dropped, the gallery deselected and the controls reset, and with
// nothing else applied the video plays on.
void MainWindow::imgWatermarkCancelBtn_clicked()
{
    editorSettled = true;
    if (preview->isImageEditMode()) {
        playBackImage(imageBackup);
        preview->setImageEditMode(false);
        return;
    }
    preview->discardNewImage();
    deselectThumbnails();
    resetImageEditor();
    if (!watermarksApplied())
        resumeAfterEditing();
    preview->setImageEditMode(false);
}

// As editTextWatermark: refused during another session, no pause or delay, a copy kept as
// imageBackup, then the controls filled from the watermark by playBackImage.
void MainWindow::editImageWatermark(CImageWatermark *watermark)
{
    if (editorPending || !watermark)
        return;
    editorPending = true;
    editorSettled = false;
    imageEditorOpen = true;
    preview->setImageMode(true);
    preview->setImageEditMode(true);
    imageBackup = preview->cloneImageWatermark(watermark);
    preview->selectEditedImage(watermark);
    preview->setMovableWatermark(watermark);
    playBackImage(watermark);
    showEditor(imageDialog);
}

// ---------------------------------------------------------------------------------------
// The list of applied watermarks

void MainWindow::removeWatermark(CWatermarkListWidget *row, CTextWatermark *text, CImageWatermark *image)
{
    // Takes the row out of the layout and hides it at once, drops the watermark from the preview
    // and rewrites the recovery project. When it was the last one the window goes back to
    // playback: play controls on, preview cleared and hidden, playing false, then togglePause.
    ui->watermarkLayout->removeWidget(row);
    ui->watermarkLayout->update();
    row->hide();
    // The row's own cross button is still on the stack.
    row->deleteLater();
    preview->removeWatermarkFromPreview(image, text);
    keepRecovery();
    if (watermarksApplied())
        return;
    setPlayControlsEnabled(true);
    preview->clear();
    preview->hideAll();
    playing = false;
    togglePause();
}
