/*
 * Posts each path in uploadFiles to a relay, one request at a time, with the stored user name and
 * password in every request body. The user name lives in QSettings and the password in a
 * SecretStore that answers asynchronously, and the upload buttons are enabled only once both are
 * present. Reply handlers show no dialogs themselves: they set stopUploads and add text to
 * notices, which postTwitVid shows after each reply. A cancel, a close or any handler error sets
 * stopUploads, which ends the loop before its next file.
 */
#include "ctwitter.h"

#include "ui_ctwitter.h"

#include "authdlg.h"
#include "ownersettings.h"
#include "replywait.h"
#include "secretstore.h"
#include "servicesettings.h"
#include "stallguard.h"
#include "twitterrequests.h"

#include "core/buttonstyle.h"
#include "core/messageboxes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>

#include <utility>

namespace {

// Each call opens its own QSettings; the user name sits under the Twitter group inside it.
QSettings accountSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("Twitter"));
}

const QString settingsGroup = QStringLiteral("Twitter");
const QString passwordKey = QStringLiteral("pass");

} // namespace

Ctwitter::Ctwitter(QWidget *parent)
    : CShareWidget(parent)
    , ui(std::make_unique<Ui::Ctwitter>())
{
    ui->setupUi(this);
    manager = new QNetworkAccessManager(this);
    // Every reply of this manager also reaches readRply, besides the per-reply connections made in
    // postTwitVid.
    connect(manager, &QNetworkAccessManager::finished, this, &Ctwitter::readRply);

    applyDarkStyle();
    ui->btnTwitter->setObjectName(QStringLiteral("twitterButton"));
    ui->btnTwitter->setStyleSheet(iconButtonStyle(ui->btnTwitter->objectName(),
                                                  QStringLiteral("icon_twitter_01_32x32.png"),
                                                  QStringLiteral("icon_twitter_01_hover_32x32.png"),
                                                  QStringLiteral("icon_twitter_01_active_32x32.png")));
    connect(ui->btnAuth, &QPushButton::clicked, this, &Ctwitter::authClicked);
    connect(ui->btnChangeAccount, &QPushButton::clicked, this, &Ctwitter::changeAuthClicked);
    connect(ui->btnRemoveAuth, &QPushButton::clicked, this, &Ctwitter::removeAuthClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &Ctwitter::cancelClicked);
    connect(ui->btnUpload, &QPushButton::clicked, this, &Ctwitter::postTwitVid);
    connect(ui->btnTwitter, &QPushButton::clicked, this, &Ctwitter::openUrl);

    // Starts as not authorised; only the keyring callback or an accepted dialog enables uploading.
    showAccountState(false);
    secrets = new SecretStore(QStringLiteral("Twitter"), settingsGroup, this);
    QSettings settings = accountSettings();
    settings.beginGroup(settingsGroup);
    userName = settings.value(QStringLiteral("uname")).toString();
    // From the keyring the password comes later; until then the account is not shown as
    // ready.
    secrets->read({passwordKey}, this, [this](const QMap<QString, QString> &values) {
        password = values.value(passwordKey);
        if (!userName.isEmpty() && !password.isEmpty())
            showAccountState(true);
    });
}

void Ctwitter::clearAccount()
{
    QSettings settings = accountSettings();
    settings.clear();
    // clear removes every key of this store, not only the group, before the password is removed
    // from the keyring.
    syncOwnerOnly(settings);
    secrets->remove({passwordKey});
}

Ctwitter::~Ctwitter() = default;

void Ctwitter::showAccountState(bool authorised)
{
    ui->btnAuth->setEnabled(!authorised);
    ui->btnChangeAccount->setEnabled(authorised);
    ui->btnRemoveAuth->setEnabled(authorised);
    ui->btnUpload->setEnabled(authorised);
}

void Ctwitter::authClicked()
{
    const BusyScope busy(this);
    // Any earlier dialog is deleted first; authDialog is a QPointer, so it is null once that
    // dialog is gone, and deleting null does nothing.
    delete authDialog;
    authDialog = new authdlg(this);
    authDialog->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // A cancelled dialog returns before anything is stored.
    if (authDialog->exec() != QDialog::Accepted)
        return;
    userName = authDialog->enteredUserId();
    password = authDialog->enteredPassword();
    // The buttons switch on only when both entries are filled, yet the entries are stored either
    // way.
    if (!userName.isEmpty() && !password.isEmpty())
        showAccountState(true);
    QSettings settings = accountSettings();
    prepareOwnerOnly(settings);
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("uname"), userName);
    settings.endGroup();
    syncOwnerOnly(settings);
    secrets->write({{passwordKey, password}});
}

void Ctwitter::changeAuthClicked()
{
    clearAccount();
    // Of the handlers shown, only this one resets stopUploads; after a cancel, close or error,
    // uploads stay stopped until it runs.
    stopUploads = false;
    authClicked();
}

void Ctwitter::removeAuthClicked()
{
    clearAccount();
    showAccountState(false);
}

void Ctwitter::postTwitVid()
{
    const BusyScope busy(this);
    // A 0..0 range turns the bar into a busy indicator for the whole loop.
    ui->progressBar->setRange(0, 0);
    if (!uploadFiles.isEmpty())
        ui->btnUpload->setEnabled(false);

    const QUrl relay = serviceUrl("twitterRelay");
    // The loop stops before the next file once a handler has set stopUploads, and it skips empty
    // paths.
    for (const QString &path : std::as_const(uploadFiles)) {
        if (stopUploads)
            break;
        if (path.isEmpty())
            continue;
        QFile file(path);
        // A file that cannot be opened is sent with an empty video part.
        const QByteArray video = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QByteArray body = twitterUploadBody(path, video, userName, password);
        // The previous reply is deleted before the next is made; being a QPointer, lastReply is
        // null if that reply is already gone.
        delete lastReply;
        lastReply = postOnce(manager, twitterUploadRequest(relay), body);
        StallGuard::watch(lastReply, QStringLiteral("The Twitter relay"));
        connect(lastReply, &QNetworkReply::finished, this, &Ctwitter::uploadFinished);
        connect(lastReply, &QNetworkReply::errorOccurred, this, &Ctwitter::error);
        waitForReply(lastReply);
        QCoreApplication::processEvents();
        // Notices gathered during this reply are shown here, oldest first, before the next file
        // goes out.
        const QStringList told = std::exchange(notices, {});
        for (const QString &notice : told)
            showNotice(notice);
    }

    if (uploadFiles.isEmpty())
        return;
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    ui->btnUpload->setEnabled(true);
    // The success question is asked only when no handler stopped the run.
    if (!stopUploads &&
        askYesNo(this, QStringLiteral("Upload Sucessfull. \n\n Launch Twitter homepage?")) == AnswerYes)
        openUrl();
}

void Ctwitter::error(QNetworkReply::NetworkError code)
{
    // errorOccurred with NoError is ignored; any other code is queued as its number.
    if (code == QNetworkReply::NoError)
        return;
    stopUploads = true;
    notices << QStringLiteral("Error::") + QString::number(int(code));
}

void Ctwitter::readRply(QNetworkReply *reply)
{
    // A failed reply can queue text both here and through errorOccurred.
    if (reply->error() == QNetworkReply::NoError)
        return;
    stopUploads = true;
    notices << QStringLiteral("Error::") + replyFailureText(reply, {});
}

void Ctwitter::uploadFinished()
{
    if (!lastReply)
        return;
    // relayRefusal reads the reply body into a refusal text; an empty one counts as success.
    const QString refusal = relayRefusal(lastReply->readAll());
    if (refusal.isEmpty())
        return;
    stopUploads = true;
    notices << QStringLiteral("Error::") + refusal;
}

void Ctwitter::cancelClicked()
{
    stopUploads = true;
    close();
}

void Ctwitter::closeEvent(QCloseEvent *event)
{
    // Ends a running upload loop before its next file when the window closes mid-run.
    stopUploads = true;
    emit closeTwitter();
    event->accept();
}

void Ctwitter::openUrl()
{
    QDesktopServices::openUrl(serviceUrl("twitterHome"));
}
