#include "mailsendthread.h"

#include "cmail.h"
#include "letter.h"

mailSendThread::mailSendThread(CMail *dialog)
    : QThread(dialog)
    , dialog(dialog)
    , request(dialog->mailRequest())
{
}

void mailSendThread::run()
{
    Letter letter(request.account);
    letter.set_mailDomain(request.mailDomain);
    letter.set_plainSmtpHost(request.plainHost);
    if (!request.serverHost.isEmpty())
        letter.setServerHost(request.serverHost);
    if (!request.connectAddress.isEmpty())
        letter.setConnectAddress(request.connectAddress);
    if (request.replyTimeoutMs > 0)
        letter.setReplyTimeout(request.replyTimeoutMs);

    connect(&letter, &Letter::sendData, dialog, &CMail::setProgressData);
    connect(&letter, &Letter::sendingProcessState, dialog, &CMail::errorMsg);
    // Direct: the letter's own thread ends its loop, right after the last report was queued.
    connect(&letter, &Letter::finished, this, &QThread::quit, Qt::DirectConnection);

    letter.set_receivers(request.receivers);
    if (!request.blindCopies.isEmpty())
        letter.set_blindCopyReceivers(request.blindCopies);
    letter.set_encoding(QStringLiteral("utf-8"));
    letter.set_subject(request.subject);
    letter.set_attachments(request.attachments);
    letter.set_text(request.text);
    // The dialog going away while the attachments were read cancels the send.
    if (isInterruptionRequested())
        return;
    letter.send();
    exec();
}
