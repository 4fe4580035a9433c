#include "cmail.h"

#include "ui_cmail.h"

#include "mailaddress.h"
#include "mailpresets.h"
#include "ownersettings.h"
#include "sharewidget.h"

#include "core/messageboxes.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString settingsOrganisation = QStringLiteral("orvantis");
const QString settingsApplication = QStringLiteral("Mail");
const QString settingsGroup = QStringLiteral("Mail");
const QString passwordKey = QStringLiteral("pass");

// The message text's geometry with and without the rows of a server of one's own.
const QRect messageArea(15, 180, 578, 140);
const QRect messageAreaBelowServer(15, 237, 578, 86);

} // namespace

CMail::CMail(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CMail>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("this"));
    setStyleSheet(shareDialogStyle(QStringLiteral("QDialog")));
    for (const MailPreset &preset : mailPresets())
        ui->mailServerCmb->addItem(QLatin1String(preset.domain));
    ui->mailServerCmb->addItem(QStringLiteral("Other server"));
    ui->securityCmb->setCurrentIndex(int(MailSecurity::StartTls));
    const QString forms = QStringLiteral("ann@example.org, Ann Lee <ann@example.org> or \"Ann Lee\" "
                                         "<ann@example.org>, separated by commas");
    ui->reciverLineEdit->setToolTip(forms);
    ui->bccLineEdit->setToolTip(forms);
    connect(ui->mailServerCmb, &QComboBox::currentIndexChanged, this, &CMail::updateServerFields);
    connect(ui->securityCmb, &QComboBox::currentIndexChanged, this, &CMail::updateServerFields);
    secrets = new SecretStore(settingsApplication, settingsGroup, this);
    updateServerFields();

    ui->mailstatuspbar->setMaximum(42);
    ui->mailstatuspbar->setMinimum(0);
    ui->mailstatuspbar->setValue(0);
    ui->mailstatuspbar->hide();

    loadRememberedAccount();
}

CMail::~CMail()
{
    // A thread may not outlive the dialog it reports to: end its loop (or keep it from
    // starting one) and wait; the letter goes with the thread and closes its connection.
    for (const QPointer<mailSendThread> &worker : std::as_const(workers)) {
        if (!worker)
            continue;
        worker->requestInterruption();
        worker->quit();
        worker->wait();
    }
}

void CMail::loadRememberedAccount()
{
    QSettings settings(settingsOrganisation, settingsApplication);
    settings.beginGroup(settingsGroup);
    const int preset = settings.value(QStringLiteral("mailServer")).toInt();
    const QString sender = settings.value(QStringLiteral("mailid")).toString();
    const QString name = settings.value(QStringLiteral("uname")).toString();
    const QString host = settings.value(QStringLiteral("host")).toString();
    const QString port = settings.value(QStringLiteral("port")).toString();
    const int securityIndex = settings.value(QStringLiteral("security"), int(MailSecurity::StartTls)).toInt();
    // The password may come from the keyring, later: the form is filled once it is there,
    // unless the user has begun to fill it meanwhile.
    secrets->read({passwordKey}, this, [=](const QMap<QString, QString> &values) {
        const QString password = values.value(passwordKey);
        if (sender.isEmpty() || name.isEmpty() || password.isEmpty())
            return;
        if (!ui->senderLineEdit->text().isEmpty() || !ui->passwdLineEdit->text().isEmpty())
            return;
        ui->checkRememberMe->setChecked(true);
        if (preset >= 0 && preset < ui->mailServerCmb->count())
            ui->mailServerCmb->setCurrentIndex(preset);
        if (securityIndex >= 0 && securityIndex < ui->securityCmb->count())
            ui->securityCmb->setCurrentIndex(securityIndex);
        ui->serverHostLineEdit->setText(host);
        ui->serverPortLineEdit->setText(port);
        ui->senderLineEdit->setText(sender);
        ui->unameLineEdit->setText(name);
        ui->passwdLineEdit->setText(password);
    });
}

void CMail::storeAccount()
{
    QSettings settings(settingsOrganisation, settingsApplication);
    if (!ui->checkRememberMe->isChecked()) {
        settings.clear();
        syncOwnerOnly(settings);
        secrets->remove({passwordKey});
        return;
    }
    prepareOwnerOnly(settings);
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("mailServer"), ui->mailServerCmb->currentIndex());
    settings.setValue(QStringLiteral("mailid"), ui->senderLineEdit->text());
    settings.setValue(QStringLiteral("uname"), ui->unameLineEdit->text());
    settings.setValue(QStringLiteral("host"), ui->serverHostLineEdit->text().trimmed());
    settings.setValue(QStringLiteral("port"), ui->serverPortLineEdit->text().trimmed());
    settings.setValue(QStringLiteral("security"), ui->securityCmb->currentIndex());
    settings.endGroup();
    syncOwnerOnly(settings);
    secrets->write({{passwordKey, ui->passwdLineEdit->text()}});
}

MailSecurity CMail::security() const
{
    return MailSecurity(qBound(0, ui->securityCmb->currentIndex(), int(MailSecurity::None)));
}

void CMail::updateServerFields()
{
    const bool custom = ui->mailServerCmb->currentIndex() == customServerIndex();
    for (QWidget *field :
         {static_cast<QWidget *>(ui->lblServerHost), static_cast<QWidget *>(ui->serverHostLineEdit),
          static_cast<QWidget *>(ui->lblServerPort), static_cast<QWidget *>(ui->serverPortLineEdit),
          static_cast<QWidget *>(ui->lblSecurity), static_cast<QWidget *>(ui->securityCmb)})
        field->setVisible(custom);
    ui->plainWarningLbl->setVisible(custom && security() == MailSecurity::None);
    ui->serverPortLineEdit->setPlaceholderText(QString::number(usualPort(security())));
    ui->msgTxtEdit->setGeometry(custom ? messageAreaBelowServer : messageArea);
}

void CMail::setAttachmentFiles(const QStringList &files)
{
    attachmentFiles = files;
    QStringList names;
    for (const QString &file : files)
        names.append(QFileInfo(file).fileName());
    ui->attachmentTxtEdit->clear();
    ui->attachmentTxtEdit->setPlainText(names.join(QStringLiteral("; ")));
}

MailRequest CMail::mailRequest() const
{
    const int index = ui->mailServerCmb->currentIndex();
    MailRequest request;
    request.account.mailAddress = ui->senderLineEdit->text();
    request.account.login = ui->senderLineEdit->text();
    request.account.displayName = ui->unameLineEdit->text();
    request.account.password = ui->passwdLineEdit->text();
    if (index == customServerIndex()) {
        const QString port = ui->serverPortLineEdit->text().trimmed();
        request.account.port = port.isEmpty() ? QString::number(usualPort(security())) : port;
        request.account.useSsl = security() == MailSecurity::Tls;
        request.account.startTls = security() == MailSecurity::StartTls;
        request.serverHost = ui->serverHostLineEdit->text().trimmed();
    } else {
        const MailPreset &preset = mailPresets().at(qBound(0, index, int(mailPresets().size()) - 1));
        request.account.port = QLatin1String(preset.port);
        request.account.useSsl = preset.useSsl;
        request.mailDomain = ui->mailServerCmb->currentText();
        request.plainHost = presetUsesPlainHost(index);
    }
    request.receivers = ui->reciverLineEdit->text();
    request.blindCopies = ui->bccLineEdit->text();
    request.subject = ui->subLineEdit->text();
    request.text = ui->msgTxtEdit->toPlainText();
    request.attachments = attachmentFiles;
    if (!overrideAddress.isEmpty()) {
        request.connectAddress = overrideAddress;
        request.account.port = overridePort;
    }
    request.replyTimeoutMs = overrideReplyTimeoutMs;
    return request;
}

void CMail::setServerOverride(const QString &address, const QString &port, int replyTimeoutMs)
{
    overrideAddress = address;
    overridePort = port;
    overrideReplyTimeoutMs = replyTimeoutMs;
}

bool CMail::isSending() const
{
    for (const QPointer<mailSendThread> &worker : workers) {
        if (worker && !worker->isFinished())
            return true;
    }
    return false;
}

void CMail::dispose()
{
    if (!isSending()) {
        delete this;
        return;
    }
    disposing = true;
    hide();
}

void CMail::on_sendBtn_clicked()
{
    if (!ui->reciverLineEdit->text().contains(QLatin1Char('@'))) {
        showNotice(QStringLiteral("Please enter a valid email id of receiver"));
        return;
    }
    if (!ui->senderLineEdit->text().contains(QLatin1Char('@'))) {
        showNotice(QStringLiteral("Please enter a valid email id of sender"));
        return;
    }
    if (ui->senderLineEdit->text().isEmpty() || ui->unameLineEdit->text().isEmpty() ||
        ui->subLineEdit->text().isEmpty() || ui->msgTxtEdit->toPlainText().isEmpty()) {
        showNotice(QStringLiteral("Error::Please completely fill the form"));
        return;
    }
    const QString problem = formProblem();
    if (!problem.isEmpty()) {
        showNotice(problem);
        return;
    }

    auto *worker = new mailSendThread(this);
    workers.append(worker);
    connect(worker, &QThread::finished, this, [this, worker] { workerEnded(worker); });

    const int index = ui->mailServerCmb->currentIndex();
    const int maximum =
        index == customServerIndex()
            ? (security() == MailSecurity::Tls ? 42 : 20)
            : mailPresets().at(qBound(0, index, int(mailPresets().size()) - 1)).progressMaximum;
    ui->mailstatuspbar->show();
    ui->mailstatuspbar->setMaximum(maximum);
    ui->mailstatuspbar->setMinimum(0);
    ui->mailstatuspbar->setValue(0);
    ui->sendBtn->setEnabled(false);
    worker->start(QThread::InheritPriority);

    storeAccount();
}

QString CMail::formProblem() const
{
    const QString controls = QStringLiteral("line breaks and other control characters are not allowed.");
    const MailboxList receivers = parseMailboxList(ui->reciverLineEdit->text());
    if (!receivers.problem.isEmpty())
        return QStringLiteral("To: ") + receivers.problem;
    if (receivers.entries.isEmpty())
        return QStringLiteral("To: ") + addressProblem(QString());
    const MailboxList blindCopies = parseMailboxList(ui->bccLineEdit->text());
    if (!blindCopies.problem.isEmpty())
        return QStringLiteral("BCc: ") + blindCopies.problem;
    const QString sender = addressProblem(ui->senderLineEdit->text());
    if (!sender.isEmpty())
        return QStringLiteral("From: ") + sender;
    if (hasControlCharacter(ui->unameLineEdit->text()))
        return QStringLiteral("User Name: ") + controls;
    if (hasControlCharacter(ui->subLineEdit->text()))
        return QStringLiteral("Subject: ") + controls;
    if (ui->mailServerCmb->currentIndex() != customServerIndex())
        return {};
    const QString host = hostProblem(ui->serverHostLineEdit->text().trimmed());
    if (!host.isEmpty())
        return QStringLiteral("Server: ") + host;
    const QString port = ui->serverPortLineEdit->text().trimmed();
    bool isNumber = false;
    const int number = port.toInt(&isNumber, 10);
    if (!port.isEmpty() && (!isNumber || number < 1 || number > 65535))
        return QStringLiteral(
                   "Port: \"%1\" is no port: write a number from 1 to 65535, or leave it empty for "
                   "%2.")
            .arg(port)
            .arg(usualPort(security()));
    return {};
}

void CMail::workerEnded(mailSendThread *worker)
{
    // finished() comes from the thread's last moments: let it end before it goes.
    worker->wait();
    workers.removeAll(worker);
    delete worker;
    if (disposing && workers.isEmpty())
        deleteLater();
}

void CMail::on_cancelBtn_clicked()
{
    close();
}

void CMail::setProgressData(int value)
{
    ui->mailstatuspbar->setValue(value);
    if (value < ui->mailstatuspbar->maximum())
        ui->mailstatuspbar->show();
}

void CMail::errorMsg(const QString &state, int value)
{
    if (value == 1) {
        ui->sendBtn->setEnabled(true);
        ui->mailstatuspbar->hide();
        showNotice(state);
        return;
    }
    ui->mailstatuspbar->setValue(ui->mailstatuspbar->maximum());
    ui->sendBtn->setEnabled(true);
    ui->mailstatuspbar->hide();
    close();
    showNotice(state);
}
