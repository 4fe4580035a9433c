/*
 * Drives the YouTube dialog from sign-in to upload. The user name is kept in the
 * "orvantis"/"YouTube" settings, while the password and token go to a SecretStore under
 * passwordKey and tokenKey. on_authBtn_clicked posts the ClientLogin form, and handleNetworkReply
 * takes the token from the reply and stores the account. on_uploadBtn_clicked fills the title,
 * description and tags members, which uploadFile reads for each path, so they must be set before
 * any upload starts. Each upload runs on its own manager, listed in uploadManagers until its reply
 * comes back.
 */
#include "youtubeuploader.h"

#include "ui_youtubeuploader.h"

#include "ownersettings.h"
#include "replywait.h"
#include "secretstore.h"
#include "servicesettings.h"
#include "stallguard.h"
#include "youtuberequests.h"

#include "core/messageboxes.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>

namespace {

// Holds only the user name; clearAccount empties this store and removes both secrets together.
QSettings accountSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("YouTube"));
}

const QString passwordKey = QStringLiteral("password");
const QString tokenKey = QStringLiteral("auth");

const QString serviceName = QStringLiteral("YouTube");

QUrl myVideosPage()
{
    return serviceUrl("youTubeSite", QStringLiteral("/my_videos"));
}

} // namespace

YoutubeUploader::YoutubeUploader(QWidget *parent)
    : CShareWidget(parent)
    , ui(std::make_unique<Ui::YoutubeUploader>())
{
    ui->setupUi(this);
    secrets = new SecretStore(QStringLiteral("YouTube"), QString(), this);
    ui->progressBar->hide();
    // The upload fields stay disabled until refreshAccountState or a successful sign-in finds an
    // account.
    setUploadFieldsEnabled(false);
    applyDarkStyle();
}

YoutubeUploader::~YoutubeUploader() = default;

void YoutubeUploader::clearAccount()
{
    QSettings settings = accountSettings();
    settings.clear();
    syncOwnerOnly(settings);
    secrets->remove({passwordKey, tokenKey});
}

void YoutubeUploader::setUploadFieldsEnabled(bool on)
{
    ui->titleLEdit->setEnabled(on);
    ui->descTEdit->setEnabled(on);
    ui->tagLEdit->setEnabled(on);
    ui->uploadBtn->setEnabled(on);
}

// The tags field is left as it is, so tags typed once carry over to the next upload.
void YoutubeUploader::emptyFields()
{
    ui->descTEdit->clear();
    ui->titleLEdit->clear();
    ui->unameLEdit->clear();
    ui->passLEdit->clear();
}

void YoutubeUploader::showNoAccount()
{
    ui->newAuthBtn->setEnabled(true);
    ui->changeAuthBtn->setEnabled(false);
    ui->removeAuthBtn->setEnabled(false);
    ui->authBtn->setEnabled(false);
    ui->unameLEdit->setEnabled(false);
    ui->passLEdit->setEnabled(false);
}

void YoutubeUploader::refreshAccountState()
{
    emptyFields();
    const QSettings settings = accountSettings();
    userName = settings.value(QStringLiteral("username")).toString();
    // Cleared before the read so that values from an earlier account never outlive an empty answer
    // from the store.
    password.clear();
    token.clear();
    ui->unameLEdit->setText(userName);
    // Password and token may come from the keyring, later.
    secrets->read({passwordKey, tokenKey}, this, [this](const QMap<QString, QString> &values) {
        password = values.value(passwordKey);
        token = values.value(tokenKey).toLatin1();
        // The password is shown only when the settings named an account, matching the disabled
        // sign-in fields below.
        if (!userName.isEmpty())
            ui->passLEdit->setText(password);
    });
    if (userName.isEmpty()) {
        showNoAccount();
        return;
    }
    ui->newAuthBtn->setEnabled(false);
    ui->authBtn->setEnabled(false);
    ui->unameLEdit->setEnabled(false);
    ui->passLEdit->setEnabled(false);
    ui->changeAuthBtn->setEnabled(true);
    ui->removeAuthBtn->setEnabled(true);
    setUploadFieldsEnabled(true);
}

// Forgets the stored account first, then opens the sign-in fields for a new one.
void YoutubeUploader::on_newAuthBtn_clicked()
{
    clearAccount();
    ui->newAuthBtn->setEnabled(true);
    ui->authBtn->setEnabled(true);
    ui->unameLEdit->setEnabled(true);
    ui->passLEdit->setEnabled(true);
    ui->changeAuthBtn->setEnabled(false);
    ui->removeAuthBtn->setEnabled(false);
}

void YoutubeUploader::on_changeAuthBtn_clicked()
{
    clearAccount();
    showNoAccount();
    setUploadFieldsEnabled(false);
    emptyFields();
}

void YoutubeUploader::on_removeAuthBtn_clicked()
{
    // Removing and changing both forget the account and return to the no-account state.
    on_changeAuthBtn_clicked();
}

void YoutubeUploader::on_authBtn_clicked()
{
    userName = ui->unameLEdit->text();
    password = ui->passLEdit->text();
    ui->authBtn->setEnabled(false);
    ui->unameLEdit->setEnabled(false);
    ui->passLEdit->setEnabled(false);

    // Each sign-in gets a fresh manager, so handleNetworkReply hears only the replies of the
    // latest attempt.
    delete loginManager;
    loginManager = new QNetworkAccessManager(this);
    connect(loginManager, &QNetworkAccessManager::finished, this, &YoutubeUploader::handleNetworkReply);
    QNetworkReply *reply = postOnce(loginManager, youTubeLoginRequest(serviceUrl("youTubeAccounts")),
                                    youTubeLoginBody(userName, password));
    StallGuard::watch(reply, serviceName);
}

void YoutubeUploader::handleNetworkReply(QNetworkReply *reply)
{
    reply->deleteLater();
    const QByteArray body = reply->readAll();
    QString failure;
    const StallGuard *guard = StallGuard::of(reply);
    // A stall or a send that could not be repeated is worded by replyFailureText. Any other error
    // pairs Qt's text with the service's own message after a blank line.
    if ((guard && guard->hasStalled()) || reply->error() == QNetworkReply::ContentReSendError) {
        failure = replyFailureText(reply, body);
    } else if (reply->error() != QNetworkReply::NoError) {
        const QString message = serviceMessage(body);
        failure = reply->errorString() + (message.isEmpty() ? QString() : QStringLiteral("\n\n") + message);
    } else {
        // A success without a usable token line still fails: clientLoginToken returns empty for a
        // missing or malformed token.
        token = clientLoginToken(body);
        if (token.isEmpty())
            failure =
                QStringLiteral("YouTube accepted the sign-in but sent no authorization token. Please try "
                               "again later.");
    }
    // On failure nothing is stored, and the dialog goes back to the no-account state.
    if (!failure.isEmpty()) {
        showNotice(failure);
        emptyFields();
        showNoAccount();
        return;
    }
    QSettings settings = accountSettings();
    prepareOwnerOnly(settings);
    settings.setValue(QStringLiteral("username"), userName);
    syncOwnerOnly(settings);
    // Only the user name goes into the settings file; the password and token go to the secret
    // store.
    secrets->write({{passwordKey, password}, {tokenKey, QString::fromLatin1(token)}});
    ui->newAuthBtn->setEnabled(false);
    ui->changeAuthBtn->setEnabled(true);
    ui->removeAuthBtn->setEnabled(true);
    setUploadFieldsEnabled(true);
}

void YoutubeUploader::on_uploadBtn_clicked()
{
    if (ui->titleLEdit->text().isEmpty()) {
        showNotice(QStringLiteral("Please enter title of video"));
        return;
    }
    title = ui->titleLEdit->text();
    description = ui->descTEdit->toPlainText();
    if (description.isEmpty())
        description = QStringLiteral("Uploaded by Orvantis");
    tags = ui->tagLEdit->text();
    if (tags.isEmpty())
        tags = QStringLiteral("Orvantis");
    ui->progressBar->show();
    // The files are started one after another without waiting, so they upload side by side. Empty
    // paths are skipped.
    for (const QString &path : std::as_const(uploadFiles)) {
        if (!path.isEmpty())
            uploadFile(path);
    }
}

void YoutubeUploader::uploadFile(const QString &path)
{
    ui->progressBar->show();
    QFile file(path);
    // A file that cannot be opened is sent with an empty video part.
    const QByteArray video = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QByteArray body = youTubeUploadBody(youTubeEntry(title, description, tags), video);
    const QNetworkRequest request = youTubeUploadRequest(
        serviceUrl("youTubeUploads"), token, serviceKey("youTubeDeveloperKey"), path, body.size());
    // A manager per upload lets handleUploadReply find and drop that upload's own manager through
    // reply->manager().
    auto *manager = new QNetworkAccessManager(this);
    uploadManagers.append(manager);
    connect(manager, &QNetworkAccessManager::finished, this, &YoutubeUploader::handleUploadReply);
    QNetworkReply *reply = postOnce(manager, request, body);
    StallGuard::watch(reply, serviceName);
    connect(reply, &QNetworkReply::uploadProgress, this, &YoutubeUploader::updateProgressBar);
}

void YoutubeUploader::updateProgressBar(qint64 sent, qint64 total)
{
    ui->progressBar->setMaximum(100);
    // For example, 5000000 of 20000000 bytes sent gives 25. A total of 0 is skipped to avoid
    // dividing by it. All uploads report to this one bar.
    if (total > 0)
        ui->progressBar->setValue(int(sent * 100 / total));
}

void YoutubeUploader::handleUploadReply(QNetworkReply *reply)
{
    // The first reply to arrive hides the bar, even while other uploads are still running.
    ui->progressBar->hide();
    QNetworkAccessManager *manager = reply->manager();
    uploadManagers.removeAll(manager);
    manager->deleteLater();
    const QByteArray body = reply->readAll();
    // Any failed upload is shown as a sign-in problem, and the new-account button is offered
    // again.
    if (reply->error() != QNetworkReply::NoError) {
        showNotice(
            QStringLiteral("There is some authentication error.\nPlease check your user name and password") +
            QStringLiteral("\n\n") + replyFailureText(reply, body));
        ui->newAuthBtn->setEnabled(true);
        ui->changeAuthBtn->setEnabled(false);
        ui->removeAuthBtn->setEnabled(false);
        return;
    }
    if (askYesNo(this, QStringLiteral("Upload Sucessfull. \n\n Launch YouTube homepage?")) == AnswerYes)
        QDesktopServices::openUrl(myVideosPage());
}

void YoutubeUploader::on_btnFacebook_clicked()
{
    QDesktopServices::openUrl(myVideosPage());
}

void YoutubeUploader::on_cancelBtn_clicked()
{
    // Uploads under way run to their end unseen; the transfers themselves go on.
    for (const QPointer<QNetworkAccessManager> &manager : std::as_const(uploadManagers)) {
        // The QPointer is null for a manager that has already been deleted after its reply.
        if (manager)
            manager->blockSignals(true);
    }
    close();
}

void YoutubeUploader::closeEvent(QCloseEvent *event)
{
    // The owner is told before the close is accepted.
    emit closeYoutube();
    event->accept();
}
