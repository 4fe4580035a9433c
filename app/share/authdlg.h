#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class authdlg;
}

// Asks for the Twitter user id and password. Nothing is tried against a server here.
class authdlg : public QDialog
{
    Q_OBJECT

public:
    explicit authdlg(QWidget *parent = nullptr);
    ~authdlg() override;

    // What the user entered when the dialog was accepted.
    QString enteredUserId() const { return acceptedUserId; }
    QString enteredPassword() const { return acceptedPassword; }

public slots:
    void on_okBtn_clicked();
    void on_clearBtn_clicked();

private:
    std::unique_ptr<Ui::authdlg> ui;
    QString acceptedUserId;
    QString acceptedPassword;
};
