#include "calertsheetwidget.h"

#include "ui_calertsheetwidget.h"

#include "ceditordialog.h"

#include <QVBoxLayout>

namespace {

const QSize sheetSize(406, 99);

} // namespace

CAlertSheetWidget::CAlertSheetWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CAlertSheetWidget>())
{
    ui->setupUi(this);
    // The form's margins, kept by a layout so that a narrower sheet wraps its message.
    auto *margins = new QVBoxLayout(this);
    margins->setContentsMargins(7, 10, 6, 8);
    margins->addWidget(ui->layoutWidget);
    setObjectName(QStringLiteral("this"));
    setFixedSize(sheetSize);
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(editorStyleSheet(QStringLiteral("QWidget#this"), QStringLiteral("rgb(76, 76, 76)")));
    setAttribute(Qt::WA_StyledBackground);
}

CAlertSheetWidget::~CAlertSheetWidget() = default;

void CAlertSheetWidget::fitToWidth(int width)
{
    const int fitted = qMin(sheetSize.width(), qMax(minimumSizeHint().width(), width));
    layout()->activate();
    setFixedSize(fitted, qMax(sheetSize.height(), layout()->totalHeightForWidth(fitted)));
}

void CAlertSheetWidget::on_btnApply_clicked()
{
    emit notifyApply();
    close();
}

void CAlertSheetWidget::on_btnCancel_clicked()
{
    close();
}

void CAlertSheetWidget::on_btnDontApply_clicked()
{
    emit notifyDontApply();
    close();
}
