#include "ceditordialog.h"

#include "core/textcolours.h"

#include "calertsheetwidget.h"
#include "core/windowplacement.h"
#include "ctiminggroup.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QPushButton>

QString editorStyleSheet(const QString &selector, const QString &background)
{
    return selector + QStringLiteral(" {\n background-color: ") + background +
           QStringLiteral(";\n}\nQLabel {\n color: " ORVANTIS_LIGHT_TEXT
                          ";\n}\n\nQRadioButton {\n color: " ORVANTIS_LIGHT_TEXT ";\n}\n\n"
                          "QCheckBox { \n color: " ORVANTIS_LIGHT_TEXT
                          ";\n}\n\nQGroupBox { \n color: " ORVANTIS_LIGHT_TEXT ";\n}\n");
}

CEditorDialog::CEditorDialog(const QString &placementPrefix, QWidget *parent)
    : QDialog(parent)
    , placementPrefix(placementPrefix)
{
    // Not modal: the watermark is dragged on the main window's preview while the editor is
    // open. The main window keeps the rest of itself waiting instead.
    setWindowModality(Qt::NonModal);
}

CEditorDialog::~CEditorDialog() = default;

QPushButton *CEditorDialog::foldButton(const QString &text, QWidget *folded, QBoxLayout *row)
{
    auto *button = new QPushButton(text, this);
    button->setCheckable(true);
    row->insertWidget(0, button);
    connect(button, &QPushButton::toggled, this, [this, folded](bool open) {
        folded->setVisible(open);
        adjustSize();
    });
    return button;
}

void CEditorDialog::addTimingGroup(QBoxLayout *layout)
{
    timing = new CTimingGroup(this);
    layout->insertWidget(qMax(0, layout->count() - 1), timing);
    // Folded away until asked for, so the editor keeps its size beside the preview.
    timing->hide();
    connect(timing, &CTimingGroup::timingChanged, this, [this](const WatermarkTiming &newTiming) {
        changed = true;
        emit timingChanged(newTiming);
    });
}

QPushButton *CEditorDialog::placementButton(int placement) const
{
    return findChild<QPushButton *>(placementPrefix + QString::number(placement));
}

void CEditorDialog::applyFailed()
{
    applied = false;
    changed = true;
}

void CEditorDialog::markApplied()
{
    applied = true;
    discarded = false;
    changed = false;
}

bool CEditorDialog::holdForAlert()
{
    if (applied || discarded || !changed)
        return false;
    if (!alert) {
        alert = std::make_unique<CAlertSheetWidget>();
        connect(alert.get(), &CAlertSheetWidget::notifyApply, this, &CEditorDialog::onAlertClickApply);
        connect(alert.get(), &CAlertSheetWidget::notifyDontApply, this, &CEditorDialog::onAlertClickDontApply);
    }
    // Over the editor's lower edge, where its own Apply and Cancel are (the sheet answers for
    // them): the text and settings it asks about stay in sight above it.
    alert->fitToWidth(width());
    const QMargins decoration = decorationOf(alert.get(), this);
    const QRect editor = frameGeometry();
    const QSize sheet = frameSizeOf(alert.get(), decoration);
    const QPoint corner(editor.left() + (editor.width() - sheet.width()) / 2, editor.bottom() + 1 - sheet.height());
    placeWindow(alert.get(), keptInside(QRect(corner, sheet), availableScreenOf(this)), decoration);
    alert->setWindowTitle(windowTitle());
    alert->show();
    alert->raise();
    return true;
}

void CEditorDialog::closeEvent(QCloseEvent *event)
{
    if (holdForAlert()) {
        event->ignore();
        return;
    }
    closeAccepted();
    QDialog::closeEvent(event);
}

void CEditorDialog::reject()
{
    if (holdForAlert())
        return;
    applied = discarded = changed = false;
    QDialog::reject();
}

void CEditorDialog::onAlertClickApply()
{
    markApplied();
    emitApply();
    alert->close();
    // The main window closes the editor after a successful Apply; a failed one keeps it open.
    if (applied)
        close();
}

void CEditorDialog::onAlertClickDontApply()
{
    discarded = true;
    emitReset();
    alert->close();
    close();
}
