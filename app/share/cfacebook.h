#pragma once

#include "sharewidget.h"

#include <memory>

namespace Ui {
class CFacebook;
}

// The "Facebook" dialog: authorises the studio at the user's account through the service's
// login page (CFacebookWebView), keeps the access token, and uploads the files it was given
// one after another, each in one multipart POST waited for in a local event loop. Created
// once by the main window and reused.
class CFacebook : public CShareWidget
{
    Q_OBJECT

public:
    explicit CFacebook(QWidget *parent = nullptr);
    ~CFacebook() override;

    // Shows whether an access token is stored: the account buttons, "Authorized", and the
    // upload controls.
    void refreshAccountState();
    bool isCancelRequested() const { return cancelRequested; }
    void clearCancelRequest() { cancelRequested = false; }

signals:
    void closeFacebook();

public slots:
    void on_btnAuth_clicked();
    void on_btnChangeAccount_clicked();
    void on_btnRemoveAuth_clicked();
    void on_btnUpload_clicked();
    void on_btnCancel_clicked();
    void on_btnFacebook_clicked();
    void loginStatusHandler(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showAuthorized(bool authorized);
    void setUploadControlsEnabled(bool on);

    std::unique_ptr<Ui::CFacebook> ui;
    bool cancelRequested = false;
    // The stored access token, as last read.
    QString accessToken;
};
