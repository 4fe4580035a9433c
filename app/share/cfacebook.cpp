#include "cfacebook.h"

#include "ui_cfacebook.h"

#include "cfacebookwebview.h"
#include "facebookrequests.h"
#include "httpclient.h"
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
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

const QString tokenKey = QStringLiteral("access_token");
const QString profileKey = QStringLiteral("profile_id");

void openLoginPage()
{
    QDesktopServices::openUrl(serviceUrl("facebookWeb", QStringLiteral("/login.php")));
}

} // namespace

CFacebook::CFacebook(QWidget *parent)
    : CShareWidget(parent)
    , ui(std::make_unique<Ui::CFacebook>())
{
    ui->setupUi(this);
    applyDarkStyle();
    ui->btnFacebook->setStyleSheet(iconButtonStyle(ui->btnFacebook->objectName(),
                                                   QStringLiteral("icon_facebook_01_32x32.png"),
                                                   QStringLiteral("icon_facebook_01_hover_32x32.png"),
                                                   QStringLiteral("icon_facebook_01_active_32x32.png")));
    showAuthorized(false);
    refreshAccountState();
    ui->progressBar->hide();
}

CFacebook::~CFacebook() = default;

void CFacebook::setUploadControlsEnabled(bool on)
{
    const QList<QWidget *> controls{ui->btnChangeAccount, ui->btnUpload, ui->btnRemoveAuth, ui->vttlText,
                                    ui->vdesText};
    for (QWidget *control : controls)
        control->setEnabled(on);
}

void CFacebook::showAuthorized(bool authorized)
{
    ui->btnAuth->setEnabled(!authorized);
    ui->lblWelcome->setText(authorized ? QStringLiteral("Authorized") : QString());
    setUploadControlsEnabled(authorized);
}

void CFacebook::refreshAccountState()
{
    // From the keyring the token comes later: until then the account shows as it was.
    facebookSecrets()->read({tokenKey}, this, [this](const QMap<QString, QString> &values) {
        accessToken = values.value(tokenKey);
        showAuthorized(!accessToken.isEmpty());
    });
}

void CFacebook::on_btnAuth_clicked()
{
    const QString problem = CFacebookWebView::startProblem();
    if (!problem.isEmpty()) {
        showNotice(problem);
        return;
    }
    const std::unique_ptr<CFacebookWebView> login = std::make_unique<CFacebookWebView>(this);
    connect(login.get(), &CFacebookWebView::loginStatus, this, &CFacebook::loginStatusHandler);
    login->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    login->exec();
    refreshAccountState();
}

void CFacebook::loginStatusHandler(bool ok)
{
    if (!ok)
        return;
    ui->btnAuth->setEnabled(false);
    ui->lblWelcome->setText(QStringLiteral("Authorized"));
    ui->btnUpload->setEnabled(true);
    ui->btnChangeAccount->setEnabled(true);
    ui->btnRemoveAuth->setEnabled(true);
}

void CFacebook::on_btnRemoveAuth_clicked()
{
    QSettings settings = facebookAccountSettings();
    settings.remove(profileKey);
    syncOwnerOnly(settings);
    facebookSecrets()->remove({tokenKey});
    accessToken.clear();
    ui->btnRemoveAuth->setEnabled(false);
    ui->btnUpload->setEnabled(false);
    ui->btnChangeAccount->setEnabled(false);
    ui->btnAuth->setEnabled(true);
    ui->lblWelcome->clear();
}

void CFacebook::on_btnChangeAccount_clicked()
{
    on_btnRemoveAuth_clicked();
    on_btnAuth_clicked();
}

void CFacebook::on_btnUpload_clicked()
{
    const QString token = accessToken;
    if (token.isEmpty())
        return;
    // The main window may hand over new files while this run waits; the run keeps its own.
    const QStringList files = uploadFiles;
    if (files.isEmpty())
        return;
    const BusyScope busy(this);
    const QUrl address = facebookUploadUrl(serviceUrl("facebookVideo"), ui->vttlText->text(),
                                           ui->vdesText->toPlainText(), token);
    // A Stop belongs to the run it was pressed in.
    cancelRequested = false;
    ui->progressBar->setRange(0, 0);
    ui->progressBar->show();
    setUploadControlsEnabled(false);
    ui->btnCancel->setText(QStringLiteral("Stop"));

    int accepted = 0;
    int wanted = 0;
    bool stopped = false;
    bool interrupted = false;
    QStringList failures;
    for (const QString &path : files) {
        if (cancelRequested) {
            stopped = true;
            break;
        }
        if (path.isEmpty())
            continue;
        ++wanted;
        const QString name = QFileInfo(path).fileName();
        if (!QFileInfo(path).isFile()) {
            failures << QStringLiteral("%1: the file is no longer there.").arg(name);
            continue;
        }
        const QByteArray boundary = facebookBoundary(QTime::currentTime());
        const QByteArray body = facebookUploadBody(boundary, path);
        // Gone when this file is done; a deleteLater() made before the wait could take it away
        // as soon as the wait's own event loop starts.
        const std::unique_ptr<QNetworkReply> reply(
            postOnce(HttpClient::instance()->networkManager(),
                     facebookUploadRequest(address, boundary, body.size()), body));
        StallGuard::watch(reply.get(), QStringLiteral("Facebook"));
        if (!waitForReply(reply.get())) {
            // The application is quitting under the wait: nothing is left to tell anyone.
            reply->abort();
            interrupted = true;
            break;
        }
        const QByteArray answer = reply->readAll();
        if (reply->error() == QNetworkReply::NoError)
            ++accepted;
        else
            failures << name + QStringLiteral(": ") + replyFailureText(reply.get(), answer);
        QCoreApplication::processEvents();
    }

    ui->progressBar->hide();
    setUploadControlsEnabled(true);
    ui->btnCancel->setText(QStringLiteral("Cancel"));
    ui->btnCancel->setEnabled(true);
    if (interrupted)
        return;
    if (!failures.isEmpty()) {
        // The title and description stay for another try.
        showNotice(QStringLiteral("Upload Failed\n\n") + failures.join(QLatin1Char('\n')));
        return;
    }
    if (stopped) {
        showNotice(QStringLiteral("Uploading was stopped: %1 of %2 videos were uploaded.")
                       .arg(accepted)
                       .arg(files.size() - files.count(QString())));
        return;
    }
    if (wanted == 0) {
        showNotice(QStringLiteral("Upload Failed\n\nThere is no video to upload: select one in the library "
                                  "or the album first."));
        return;
    }
    ui->vttlText->clear();
    ui->vdesText->clear();
    if (askYesNo(this, QStringLiteral("Upload Sucessfull. \n\n Launch Facebook homepage?")) == AnswerYes)
        openLoginPage();
}

void CFacebook::on_btnCancel_clicked()
{
    if (ui->btnCancel->text() == QLatin1String("Stop")) {
        cancelRequested = true;
        // The file under way finishes; the button shows that the Stop was taken.
        ui->btnCancel->setEnabled(false);
    } else {
        close();
    }
}

void CFacebook::on_btnFacebook_clicked()
{
    openLoginPage();
}

void CFacebook::closeEvent(QCloseEvent *event)
{
    cancelRequested = true;
    emit closeFacebook();
    event->accept();
}
