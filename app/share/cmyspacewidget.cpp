#include "cmyspacewidget.h"

#include "ui_cmyspacewidget.h"

#include "myspacerequests.h"
#include "oauth.h"
#include "ownersettings.h"
#include "replywait.h"
#include "secretstore.h"
#include "servicesettings.h"
#include "stallguard.h"

#include "core/buttonstyle.h"
#include "core/messageboxes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSettings>

namespace {

const QString tokenKey = QStringLiteral("oauth_token");
const QString secretKey = QStringLiteral("oauth_token_secret");
const QString userIdKey = QStringLiteral("user_id");

QSettings accountSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("MySpace"));
}

const QString serviceName = QStringLiteral("MySpace");

QUrl apiAddress()
{
    return serviceUrl("mySpaceApi");
}

} // namespace

CMySpaceWidget::CMySpaceWidget(QWidget *parent)
    : CShareWidget(parent)
    , ui(std::make_unique<Ui::CMySpaceWidget>())
{
    manager = new QNetworkAccessManager(this);
    oauth = new OAuth(this);
    ui->setupUi(this);
    ui->progressBar->hide();
    applyDarkStyle();
    ui->btnMySpace->setStyleSheet(iconButtonStyle(ui->btnMySpace->objectName(),
                                                  QStringLiteral("icon_myspace_01_32x32.png"),
                                                  QStringLiteral("icon_myspace_01_hover_32x32.png"),
                                                  QStringLiteral("icon_myspace_01_active_32x32.png")));

    ui->btnChangeAccount->setEnabled(false);
    ui->btnUpload->setEnabled(false);
    ui->btnRemoveAuth->setEnabled(false);
    secrets = new SecretStore(QStringLiteral("MySpace"), QString(), this);
    const QString userId = accountSettings().value(userIdKey).toString();
    // The token pair may come from the keyring, later: the account is shown once it is there.
    secrets->read({tokenKey, secretKey}, this, [this, userId](const QMap<QString, QString> &values) {
        const QString token = values.value(tokenKey);
        const QString secret = values.value(secretKey);
        if (token.isEmpty() || secret.isEmpty() || userId.isEmpty())
            return;
        oauth->setOauthToken(token.toUtf8());
        oauth->setOauthTokenSecret(secret.toUtf8());
        showAccountState(true);
    });
}

CMySpaceWidget::~CMySpaceWidget() = default;

void CMySpaceWidget::showAccountState(bool authorised)
{
    ui->btnAuth->setEnabled(!authorised);
    ui->btnChangeAccount->setEnabled(authorised);
    ui->btnUpload->setEnabled(authorised);
    ui->btnRemoveAuth->setEnabled(authorised);
}

QNetworkReply *CMySpaceWidget::watch(QNetworkReply *reply)
{
    connect(reply, &QNetworkReply::errorOccurred, this, &CMySpaceWidget::error);
    return reply;
}

QNetworkReply *CMySpaceWidget::signedGet(const QUrl &address, Wait wait)
{
    QNetworkReply *reply =
        watch(manager->get(mySpaceApiRequest(address, oauth->authorizationHeader(address, OAuth::GET))));
    StallGuard::watch(reply, serviceName);
    if (waitForReply(reply, wait == Wait::Timed ? replyTimeoutMs : 0))
        return reply;
    // Out of time: the step ends here, and the late reply is no failure of the dialog.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    return nullptr;
}

void CMySpaceWidget::authorisationFailed(const QString &reason)
{
    showNotice(QStringLiteral("MySpace authorization failed.\n\n") + reason);
}

std::optional<QByteArray> CMySpaceWidget::authorisationStep(const QUrl &address)
{
    QNetworkReply *reply = signedGet(address, Wait::Timed);
    if (!reply)
        return std::nullopt;
    reply->deleteLater();
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        authorisationFailed(replyFailureText(reply, body));
        return std::nullopt;
    }
    return body;
}

void CMySpaceWidget::on_btnAuth_clicked()
{
    const BusyScope busy(this);
    const QUrl api = apiAddress();

    const std::optional<QByteArray> requestToken = authorisationStep(mySpaceRequestTokenUrl(api));
    if (!requestToken)
        return;
    oauth->parseTokens(*requestToken);
    QDesktopServices::openUrl(mySpaceAuthorizeUrl(api, serviceUrl("mySpaceWeb"), oauth->oauthToken()));
    showNotice(QStringLiteral("Press Ok button when you have completed authorization through web browser."));

    const std::optional<QByteArray> accessToken = authorisationStep(mySpaceAccessTokenUrl(api));
    if (!accessToken)
        return;
    oauth->parseTokens(*accessToken);
    secrets->write({{tokenKey, QString::fromUtf8(oauth->oauthToken())},
                    {secretKey, QString::fromUtf8(oauth->oauthTokenSecret())}});
    if (oauth->oauthToken().isEmpty() || oauth->oauthTokenSecret().isEmpty()) {
        authorisationFailed(QStringLiteral("MySpace sent no access token."));
        return;
    }
    showAccountState(true);

    // Nothing shows the albums, so a failure of their list stops nothing.
    QNetworkReply *albums = signedGet(mySpaceAlbumsUrl(api), Wait::Untimed);
    albums->deleteLater();
    const QByteArray albumList = albums->readAll();
    if (albums->error() != QNetworkReply::NoError)
        failureText = replyFailureText(albums, albumList);
    albumIds = mySpaceAlbumIds(albumList);

    const std::optional<QByteArray> status = authorisationStep(mySpaceStatusUrl(api));
    if (!status)
        return;
    const QString userId = mySpaceUserId(*status);
    if (!userId.isNull()) {
        QSettings settings = accountSettings();
        prepareOwnerOnly(settings);
        settings.setValue(userIdKey, userId);
        syncOwnerOnly(settings);
    }
}

void CMySpaceWidget::on_btnRemoveAuth_clicked()
{
    QSettings settings = accountSettings();
    settings.remove(userIdKey);
    syncOwnerOnly(settings);
    secrets->remove({tokenKey, secretKey});
    albumIds.clear();
    // The removed account must not sign what comes next, the new request token included.
    oauth->setOauthToken({});
    oauth->setOauthTokenSecret({});
    showAccountState(false);
}

void CMySpaceWidget::on_btnChangeAccount_clicked()
{
    on_btnRemoveAuth_clicked();
    on_btnAuth_clicked();
}

void CMySpaceWidget::on_btnUpload_clicked()
{
    if (ui->tagTxt->text().isEmpty() || ui->ttlTxt->text().isEmpty()) {
        showNotice(QStringLiteral("Please fill the entire required field"));
        return;
    }
    const BusyScope busy(this);
    const QUrl address =
        mySpaceUploadUrl(apiAddress(), ui->ttlTxt->text(), ui->tagTxt->text(), ui->descTxt->toPlainText());
    const bool anyFiles = !uploadFiles.isEmpty();
    const QList<QWidget *> lockedWhileUploading{ui->btnChangeAccount, ui->btnUpload, ui->btnRemoveAuth,
                                                ui->ttlTxt,           ui->tagTxt,    ui->descTxt};
    if (anyFiles) {
        ui->progressBar->setRange(0, 0);
        ui->progressBar->show();
        for (QWidget *control : lockedWhileUploading)
            control->setEnabled(false);
        ui->btnCancel->setText(QStringLiteral("Stop"));
    }

    int sent = 0;
    for (const QString &path : std::as_const(uploadFiles)) {
        if (stopUploads)
            break;
        if (path.isEmpty())
            continue;
        QFile file(path);
        const QByteArray video = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // Each request gets its own nonce: a service refuses a nonce it has seen.
        const QNetworkRequest request = mySpaceUploadRequest(
            address, oauth->authorizationHeader(address, OAuth::POST), path, video.size());
        QNetworkReply *reply = watch(postOnce(manager, request, video));
        StallGuard::watch(reply, serviceName);
        waitForReply(reply);
        const QByteArray body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError)
            failureText = replyFailureText(reply, body);
        delete reply;
        ++sent;
        QCoreApplication::processEvents();
    }

    if (!anyFiles)
        return;
    ui->progressBar->hide();
    for (QWidget *control : lockedWhileUploading)
        control->setEnabled(true);
    ui->btnCancel->setText(QStringLiteral("Cancel"));
    ui->ttlTxt->clear();
    ui->tagTxt->clear();
    ui->descTxt->clear();
    if (uploadFailed) {
        const QString reason = failureText;
        uploadFailed = false;
        failureText.clear();
        showNotice(QStringLiteral("Upload Failed") +
                   (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
        manager->deleteLater();
        manager = new QNetworkAccessManager(this);
        return;
    }
    if (sent == 0) {
        // Stopped before the first file: nothing went up, so there is no success to tell.
        showNotice(
            QStringLiteral("Upload Failed\n\nUploading was stopped in this window. Close it and open it "
                           "again to upload."));
        return;
    }
    if (askYesNo(this, QStringLiteral(
                           "Upload Sucessfull.\nIt will take some time to update on server,So please keep "
                           "patience. \nLaunch MySpace homepage?")) == AnswerYes)
        QDesktopServices::openUrl(serviceUrl("mySpaceWeb", QStringLiteral("/my/videos")));
}

void CMySpaceWidget::error(QNetworkReply::NetworkError code)
{
    Q_UNUSED(code)
    if (const auto *reply = qobject_cast<const QNetworkReply *>(sender()))
        failureText = replyFailureText(reply, {});
    stopUploads = true;
    uploadFailed = true;
}

void CMySpaceWidget::on_btnCancel_clicked()
{
    if (ui->btnCancel->text() == QLatin1String("Stop"))
        stopUploads = true;
    else
        close();
}

void CMySpaceWidget::closeEvent(QCloseEvent *event)
{
    stopUploads = true;
    emit closeMyspace();
    event->accept();
}

void CMySpaceWidget::on_btnMySpace_clicked()
{
    QDesktopServices::openUrl(serviceUrl("mySpaceWeb"));
}
