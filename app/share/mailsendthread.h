#pragma once

#include "smtpauthdata.h"

#include <QString>
#include <QStringList>
#include <QThread>

class CMail;

// What one Send hands to its worker: the form as it stood when Send was pressed.
struct MailRequest
{
    SmtpAuthData account;
    QString mailDomain;
    bool plainHost = true;
    // A server of the user's own; empty for a preset provider.
    QString serverHost;
    QString receivers;
    QString blindCopies;
    QString subject;
    QString text;
    QStringList attachments;
    // Where to connect instead of the provider's server; empty for the provider.
    QString connectAddress;
    // How long a silent server is waited for; 0 for the letter's own limit.
    int replyTimeoutMs = 0;
};

// Sends one letter from a thread of its own, so that neither reading a large attachment nor
// a slow server holds up the window. The letter and its socket live in this thread; its
// reports reach the dialog as queued calls. The thread ends after the letter's last report.
class mailSendThread : public QThread
{
    Q_OBJECT

public:
    // Takes the form's values now, on the dialog's thread.
    explicit mailSendThread(CMail *dialog);

protected:
    void run() override;

private:
    CMail *dialog;
    MailRequest request;
};
