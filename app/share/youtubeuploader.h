#pragma once

#include "sharewidget.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class SecretStore;

namespace Ui {
class YoutubeUploader;
}

// The "Youtube Uploader" dialog: signs in with the service's ClientLogin, keeps the account,
// and uploads the files it was given side by side, each in one multipart/related POST.
class YoutubeUploader : public CShareWidget
{
    Q_OBJECT

public:
    explicit YoutubeUploader(QWidget *parent = nullptr);
    ~YoutubeUploader() override;

    // Reads the account from the settings and shows its state; empties title, description
    // and the sign-in fields.
    void refreshAccountState();
    QByteArray authToken() const { return token; }

signals:
    void closeYoutube();

public slots:
    void on_uploadBtn_clicked();
    void handleUploadReply(QNetworkReply *reply);
    void handleNetworkReply(QNetworkReply *reply);
    void on_authBtn_clicked();
    void on_cancelBtn_clicked();
    void on_newAuthBtn_clicked();
    void on_changeAuthBtn_clicked();
    void on_removeAuthBtn_clicked();
    void updateProgressBar(qint64 sent, qint64 total);
    void on_btnFacebook_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void uploadFile(const QString &path);
    // Forgets the account: the settings store, the password and the token.
    void clearAccount();
    void showNoAccount();
    void setUploadFieldsEnabled(bool on);
    void emptyFields();

    std::unique_ptr<Ui::YoutubeUploader> ui;
    SecretStore *secrets = nullptr;
    QString userName;
    QString password;
    QString title;
    QString description;
    QString tags;
    QByteArray token;
    QPointer<QNetworkAccessManager> loginManager;
    // The managers of the uploads still under way; the last one is the upload manager.
    QList<QPointer<QNetworkAccessManager>> uploadManagers;
};
