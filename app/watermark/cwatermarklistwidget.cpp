/*
 * Builds one fixed-size row for an applied watermark and relays what the user does with it. The
 * constructor fills the row from either the text or the image watermark. showText or showPicture
 * refill it when updateWatermarkText or updateWatermarkImage receive an edited watermark with the
 * same id. The check box shows or hides the watermark, the name link and the cross become the
 * row's signals, and a press selects the row. paintEvent draws a tiled background and, while the
 * row is hovered or selected, an outline.
 */
#include "cwatermarklistwidget.h"

#include "core/textcolours.h"

#include "cimagewatermark.h"
#include "core/clinklable.h"
#include "ctextwatermark.h"
#include "core/tilelook.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// paintEvent draws its outline from these values, not from the widget's rect.
constexpr int rowWidth = 240;
constexpr int rowHeight = 60;

bool pictureExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

// kind decides which pointer is kept, and the other is null even if passed. Any other kind keeps
// neither, which gives a row with an empty name.
CWatermarkListWidget::CWatermarkListWidget(int kind, CTextWatermark *text, CImageWatermark *image, QWidget *parent)
    : QWidget(parent)
    , textMark(kind == 0 ? text : nullptr)
    , imageMark(kind == 1 ? image : nullptr)
{
    setStyleSheet(QStringLiteral("QLabel {\n color: " ORVANTIS_LIGHT_TEXT
                                 ";\n}\nQRadioButton {\n color: " ORVANTIS_LIGHT_TEXT
                                 ";\n}\nQCheckBox {\n color: " ORVANTIS_LIGHT_TEXT ";\n}\n"
                                 "QGroupBox {\n color: " ORVANTIS_LIGHT_TEXT ";\n}\n"));
    resize(rowWidth, rowHeight);
    setFixedSize(rowWidth, rowHeight);
    setAttribute(Qt::WA_MouseTracking);

    enableCheckBox = new QCheckBox;
    // Starts ticked. Only a change of state reaches checkEnableStateChange, so building the row
    // leaves the watermark's visibility alone.
    enableCheckBox->setChecked(true);
    connect(enableCheckBox, &QCheckBox::stateChanged, this, &CWatermarkListWidget::checkEnableStateChange);

    if (textMark) {
        nameLink = new CLinkLable(textMark->text(), 1);
        connect(nameLink, &CLinkLable::notifyTextWatermark, this, &CWatermarkListWidget::watermarkEditModeText);
        nameLink->setTextWatermark(textMark);
    } else {
        // An image whose file is gone gets an empty name and no edit connection, so its link
        // cannot open the editor.
        const bool exists = imageMark && pictureExists(imageMark->sourcePath());
        nameLink = new CLinkLable(exists ? QFileInfo(imageMark->sourcePath()).fileName() : QString(), 1);
        if (exists)
            connect(nameLink, &CLinkLable::notifyImageWatermark, this, &CWatermarkListWidget::watermarkEditModeImage);
        nameLink->setImageWatermark(imageMark);
    }

    typeLabel = new QLabel;
    sizeLabel = new QLabel;
    thumbnailLabel = new QLabel;
    crossButton = new QPushButton(QStringLiteral("x"));
    crossButton->setMaximumWidth(25);
    connect(crossButton, &QPushButton::clicked, this, &CWatermarkListWidget::onClickCrossButton);

    auto *outer = new QHBoxLayout;
    outer->setContentsMargins(6, 0, 0, 0);
    outer->addWidget(enableCheckBox);

    auto *details = new QVBoxLayout;
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(5);
    // A stretch of 32 against 0 gives the name the spare height.
    details->addWidget(nameLink, 32);
    details->addWidget(typeLabel, 0);
    details->addWidget(sizeLabel, 0);

    if (textMark) {
        showText(textMark);
        // Text rows have no picture; the label stays out of the layout.
        thumbnailLabel->setParent(this);
        thumbnailLabel->hide();
    } else {
        outer->addWidget(thumbnailLabel);
        if (imageMark)
            showPicture(imageMark->sourcePath());
    }

    outer->addLayout(details);
    outer->addStretch(1);
    auto *crossColumn = new QVBoxLayout;
    crossColumn->setContentsMargins(0, 0, 0, 0);
    crossColumn->addWidget(crossButton);
    outer->addLayout(crossColumn);
    outer->setAlignment(crossColumn, Qt::AlignTop);
    setLayout(outer);
}

namespace {

// The size text with the watermark's timing after it, in a few characters; the whole of it
// in the tip, where a narrow row cuts it short.
void showWithTiming(QLabel *label, const QString &size, const CWatermark *watermark)
{
    // Without a watermark, or with an empty summary, the label shows the size alone and has no
    // tip.
    const QString timing = watermark ? timingSummary(watermark->timing()) : QString();
    label->setText(timing.isEmpty() ? size : size + QStringLiteral(", ") + timing);
    label->setToolTip(timing.isEmpty() ? QString() : QStringLiteral("Shown: ") + timing);
}

} // namespace

bool CWatermarkListWidget::showPicture(const QString &path)
{
    if (!pictureExists(path))
        return false;
    // The full size comes from a separate reader, because the reader below is set to scale.
    const QSize size = QImageReader(path).size();
    QImageReader reader(path);
    // Scaled to exactly 40 by 40, whatever the picture's proportions.
    reader.setScaledSize(QSize(40, 40));
    thumbnailLabel->setPixmap(QPixmap::fromImage(reader.read()));
    const QFileInfo file(path);
    nameLink->setLinkText(file.fileName());
    typeLabel->setText(file.suffix().toUpper());
    QString sizeText = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    // A size percent above 0 replaces the pixel size, so 25 gives "25% wide".
    if (imageMark && imageMark->sizePercent() > 0)
        sizeText = QStringLiteral("%1% wide").arg(imageMark->sizePercent());
    showWithTiming(sizeLabel, sizeText, imageMark);
    return true;
}

void CWatermarkListWidget::onClickCrossButton()
{
    emit removeWatermark(this, textMark, imageMark);
}

void CWatermarkListWidget::checkEnableStateChange(int state)
{
    // Any state other than unchecked (0) shows the watermark.
    if (textMark)
        textMark->setVisible(state != 0);
    else if (imageMark)
        imageMark->setVisible(state != 0);
}

void CWatermarkListWidget::watermarkEditModeImage(CImageWatermark *watermark)
{
    emit imageWatermarkEditMode(watermark);
}

void CWatermarkListWidget::watermarkEditModeText(CTextWatermark *watermark)
{
    emit textWatermarkEditMode(watermark);
}

void CWatermarkListWidget::updateWatermarkImage(CImageWatermark *watermark)
{
    // An update for a watermark with another id, or one sent to a text row, is ignored.
    if (!imageMark || !watermark || imageMark->id() != watermark->id())
        return;
    CImageWatermark *before = imageMark;
    imageMark = watermark;
    // When the new picture's file is gone, the row keeps its old pointer and its old contents.
    if (!showPicture(watermark->sourcePath()))
        imageMark = before;
}

void CWatermarkListWidget::updateWatermarkText(CTextWatermark *watermark)
{
    if (!textMark || !watermark || textMark->id() != watermark->id())
        return;
    showText(watermark);
    textMark = watermark;
}

void CWatermarkListWidget::showText(const CTextWatermark *watermark)
{
    nameLink->setLinkText(watermark->text());
    typeLabel->setText(familyOf(watermark->fontFamily()));
    showWithTiming(sizeLabel, QStringLiteral("%1 pt").arg(watermark->fontSize()), watermark);
}

void CWatermarkListWidget::mousePressEvent(QMouseEvent *)
{
    hovered = false;
    // An already selected row ignores presses. Otherwise the row is marked selected,
    // resetSelection is sent, and update paints the outline.
    if (selected)
        return;
    repaint();
    selected = true;
    emit resetSelection(this);
    update();
}

void CWatermarkListWidget::enterEvent(QEnterEvent *event)
{
    hovered = true;
    repaint();
    QWidget::enterEvent(event);
}

void CWatermarkListWidget::leaveEvent(QEvent *event)
{
    hovered = false;
    repaint();
    QWidget::leaveEvent(event);
}

void CWatermarkListWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a background tile, only the outline is drawn, if there is one.
    const QPixmap background = tileBackground(rowHeight);
    if (!background.isNull())
        painter.drawTiledPixmap(rect(), background, QPoint(0, 0));
    if (!hovered && !selected)
        return;
    // The pen depends only on hovering, so a selected row that is not hovered gets the other pen.
    painter.setPen(highlightPen(hovered));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawRect(QRect(0, 0, rowWidth, rowHeight));
}
