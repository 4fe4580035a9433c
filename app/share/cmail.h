#pragma once

#include "mailpresets.h"
#include "mailsendthread.h"
#include "secretstore.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class CMail;
}

// The "Mail" dialog: sends the current video as an attachment through one of the preset
// providers or a server of the user's own, each Send on a worker thread of its own, and can
// remember the account (its password in the keyring when one runs).
class CMail : public QDialog
{
    Q_OBJECT

public:
    explicit CMail(QWidget *parent = nullptr);
    // Ends the transactions still running and waits for their threads.
    ~CMail() override;

    // The files to attach; their names are shown in the dialog.
    void setAttachmentFiles(const QStringList &files);
    QStringList attachments() const { return attachmentFiles; }
    // The form as it stands now, as a worker takes it.
    MailRequest mailRequest() const;
    // Sends go to `address` and `port` instead of the provider's server, and a silent server
    // is given up after `replyTimeoutMs` (0: the usual 60 s). For tests on this computer.
    void setServerOverride(const QString &address, const QString &port, int replyTimeoutMs = 0);
    // A transaction is still running.
    bool isSending() const;
    // Why the form cannot be sent, naming the field; empty when it can.
    QString formProblem() const;
    // Closes the dialog for good: now, or, while a transaction still runs, once it has ended,
    // so that a mail on its way is neither cut off nor waited for.
    void dispose();

public slots:
    void on_sendBtn_clicked();
    void on_cancelBtn_clicked();
    // `value` is the size of the server reply being read.
    void setProgressData(int value);
    // A report of the transaction: 1 for a failure or a warning, 3 for the success.
    void errorMsg(const QString &state, int value);

private:
    void loadRememberedAccount();
    void storeAccount();
    // Shows the server fields for a server of the user's own, and the warning for one
    // without encryption.
    void updateServerFields();
    MailSecurity security() const;
    void workerEnded(mailSendThread *worker);

    std::unique_ptr<Ui::CMail> ui;
    SecretStore *secrets = nullptr;
    QStringList attachmentFiles;
    QList<QPointer<mailSendThread>> workers;
    QString overrideAddress;
    QString overridePort;
    int overrideReplyTimeoutMs = 0;
    bool disposing = false;
};
