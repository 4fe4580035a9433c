#pragma once

#include "sharewidget.h"

#include <QNetworkReply>
#include <QStringList>

#include <memory>
#include <optional>

class OAuth;
class QNetworkAccessManager;
class SecretStore;

namespace Ui {
class CMySpaceWidget;
}

// The "MySpace" dialog: authorises the studio at the user's account with three-legged OAuth
// 1.0 and uploads the files it was given, one signed POST of raw bytes per file.
class CMySpaceWidget : public CShareWidget
{
    Q_OBJECT

public:
    explicit CMySpaceWidget(QWidget *parent = nullptr);
    ~CMySpaceWidget() override;

    OAuth *signer() const { return oauth; }
    // The ids of the user's albums, as the last album list named them.
    QStringList albums() const { return albumIds; }
    bool uploadsStopped() const { return stopUploads; }
    // How long the token and status requests may take (5000 ms unless a test shortens it).
    void setReplyTimeout(int milliseconds) { replyTimeoutMs = milliseconds; }

signals:
    void closeMyspace();

public slots:
    void on_btnMySpace_clicked();
    void on_btnCancel_clicked();
    void on_btnRemoveAuth_clicked();
    void on_btnChangeAccount_clicked();
    void on_btnUpload_clicked();
    void on_btnAuth_clicked();
    void error(QNetworkReply::NetworkError code);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Wait { Timed, Untimed };
    // A signed GET of the API, finished; null when a timed one did not end in time (it is
    // dropped then, silently).
    QNetworkReply *signedGet(const QUrl &address, Wait wait);
    // One timed step of the authorisation: the reply's body; nothing when the request did not
    // end in time (silently) or failed (told).
    std::optional<QByteArray> authorisationStep(const QUrl &address);
    void showAccountState(bool authorised);
    // Tells why the authorisation went no further.
    void authorisationFailed(const QString &reason);
    QNetworkReply *watch(QNetworkReply *reply);

    std::unique_ptr<Ui::CMySpaceWidget> ui;
    QNetworkAccessManager *manager = nullptr;
    OAuth *oauth = nullptr;
    SecretStore *secrets = nullptr;
    QStringList albumIds;
    bool stopUploads = false;
    bool uploadFailed = false;
    // What the failing request of the run reported, told with "Upload Failed".
    QString failureText;
    int replyTimeoutMs = 5000;
};
