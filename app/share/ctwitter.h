#pragma once

#include "authdlg.h"
#include "sharewidget.h"

#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;
class SecretStore;

namespace Ui {
class Ctwitter;
}

// The "Twitter" dialog: posts the files it was given to the user's Twitter account through a
// video relay, one multipart POST per file carrying the video, the user name and the password.
class Ctwitter : public CShareWidget
{
    Q_OBJECT

public:
    explicit Ctwitter(QWidget *parent = nullptr);
    ~Ctwitter() override;

    bool uploadsStopped() const { return stopUploads; }
    // The credentials dialog of the last authorisation, while it lives.
    authdlg *credentialsDialog() const { return authDialog; }

signals:
    void closeTwitter();

public slots:
    void authClicked();
    void changeAuthClicked();
    void removeAuthClicked();
    void postTwitVid();
    void cancelClicked();
    void openUrl();
    void readRply(QNetworkReply *reply);
    void error(QNetworkReply::NetworkError code);
    void uploadFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showAccountState(bool authorised);
    // Forgets the account: the settings store and the password.
    void clearAccount();

    std::unique_ptr<Ui::Ctwitter> ui;
    QNetworkAccessManager *manager = nullptr;
    SecretStore *secrets = nullptr;
    QPointer<authdlg> authDialog;
    QString userName;
    QString password;
    QPointer<QNetworkReply> lastReply;
    // What the handlers of the reply under way have to tell, shown in their order once it
    // has finished rather than one box over the other.
    QStringList notices;
    bool stopUploads = false;
};
