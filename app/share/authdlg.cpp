#include "authdlg.h"

#include "ui_authdlg.h"

#include "mailaddress.h"
#include "sharewidget.h"

#include "core/messageboxes.h"

authdlg::authdlg(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::authdlg>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("this"));
    setStyleSheet(shareDialogStyle(QStringLiteral("QDialog")));
}

authdlg::~authdlg() = default;

void authdlg::on_okBtn_clicked()
{
    if (ui->userId->text().isEmpty() || ui->password->text().isEmpty()) {
        showNotice(QStringLiteral("The username or password you entered is incorrect."));
        return;
    }
    // Both go into the relay's form as lines of their own: a line break there would end them.
    if (hasControlCharacter(ui->userId->text()) || hasControlCharacter(ui->password->text())) {
        showNotice(QStringLiteral("The user id and the password may not hold line breaks or other control "
                                  "characters."));
        return;
    }
    acceptedUserId = ui->userId->text();
    acceptedPassword = ui->password->text();
    accept();
}

void authdlg::on_clearBtn_clicked()
{
    ui->userId->clear();
    ui->password->clear();
}
