#pragma once

#include "pendinguploads.h"
#include "publishrequests.h"
#include "resumableupload.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class PublishAccount;
class QNetworkAccessManager;

// Publishes one video to the account's service, whoever asks (the Publish dialog, the studio
// at its start, orvantis-burn): checks the request, opens the upload session or goes on with
// the one kept for the same file, keeps the session on disk until the upload ends, and tells
// the outcome in the service's own words.
class PublishJob : public QObject
{
    Q_OBJECT

public:
    PublishJob(PublishAccount *account, QNetworkAccessManager *manager, QObject *parent = nullptr);
    ~PublishJob() override;

    // Publishes `request`. An upload of the same file to the same account that was kept with
    // the same title, description, tags, privacy and channel goes on where it stopped;
    // one kept with others is given up, and the video goes anew.
    void start(const PublishRequest &request);
    // Goes on with a kept upload.
    void resume(const PendingUpload &upload);
    // Stops the transfer; the upload stays kept, to be resumed by hand.
    void stop();
    // Stops it and gives it up, at the service too.
    void discard();
    // Gives up a kept upload, at the service too.
    void discard(const PendingUpload &upload);

    bool isRunning() const { return upload->isRunning(); }
    PendingUpload pending() const { return kept; }
    // Bytes put into requests so far, resent ones included.
    qint64 bytesSent() const { return upload->bytesSent(); }

signals:
    // The service opened the session, and the upload is kept.
    void sessionKept(const QString &id);
    void progress(qint64 sent, qint64 total);
    // `link` is the video's page; invalid when the service named none.
    void published(const QUrl &link);
    // `signInNeeded`: the account has to sign in again; the upload is kept, and goes on
    // where it stopped once it has.
    void failed(const QString &message, bool signInNeeded);

private:
    ResumableUpload::Setup setupFor(const PublishRequest &request) const;
    void open();
    void finished(const QByteArray &reply);
    void failedWith(const ResumableUpload::Failure &failure);
    QString serviceLabel() const;

    QPointer<PublishAccount> account;
    QPointer<QNetworkAccessManager> manager;
    ResumableUpload *upload = nullptr;
    PendingUpload kept;
    bool reopened = false;
};
