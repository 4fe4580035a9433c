#include "cmail.h"

#include "ui_cmail.h"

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
    const QString password = settings.value(QStringLiteral("pass")).toString();
    if (sender.isEmpty() || name.isEmpty() || password.isEmpty())
        return;
    ui->checkRememberMe->setChecked(true);
    if (preset >= 0 && preset < ui->mailServerCmb->count())
        ui->mailServerCmb->setCurrentIndex(preset);
    ui->senderLineEdit->setText(sender);
    ui->unameLineEdit->setText(name);
    ui->passwdLineEdit->setText(password);
}

void CMail::storeAccount()
{
    QSettings settings(settingsOrganisation, settingsApplication);
    if (!ui->checkRememberMe->isChecked()) {
        settings.clear();
        syncOwnerOnly(settings);
        return;
    }
    prepareOwnerOnly(settings);
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("mailServer"), ui->mailServerCmb->currentIndex());
    settings.setValue(QStringLiteral("mailid"), ui->senderLineEdit->text());
    settings.setValue(QStringLiteral("uname"), ui->unameLineEdit->text());
    settings.setValue(QStringLiteral("pass"), ui->passwdLineEdit->text());
    settings.endGroup();
    syncOwnerOnly(settings);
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
    const MailPreset &preset = mailPresets().at(qBound(0, index, int(mailPresets().size()) - 1));
    MailRequest request;
    request.account.mailAddress = ui->senderLineEdit->text();
    request.account.login = ui->senderLineEdit->text();
    request.account.displayName = ui->unameLineEdit->text();
    request.account.password = ui->passwdLineEdit->text();
    request.account.port = QLatin1String(preset.port);
    request.account.useSsl = preset.useSsl;
    request.mailDomain = ui->mailServerCmb->currentText();
    request.plainHost = presetUsesPlainHost(index);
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

    auto *worker = new mailSendThread(this);
    workers.append(worker);
    connect(worker, &QThread::finished, this, [this, worker] { workerEnded(worker); });

    const int index = qBound(0, ui->mailServerCmb->currentIndex(), int(mailPresets().size()) - 1);
    ui->mailstatuspbar->show();
    ui->mailstatuspbar->setMaximum(mailPresets().at(index).progressMaximum);
    ui->mailstatuspbar->setMinimum(0);
    ui->mailstatuspbar->setValue(0);
    ui->sendBtn->setEnabled(false);
    worker->start(QThread::InheritPriority);

    storeAccount();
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
