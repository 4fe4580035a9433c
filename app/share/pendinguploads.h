#pragma once

#include "publishrequests.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

// The uploads that have not ended yet, kept on disk from the moment a service opened their
// session until they end, so that a studio that was closed, or crashed, goes on where the
// service stopped receiving. A session address lets its holder send to the account, so the
// file is readable by its owner alone (~/.config/orvantis/Uploads.conf).
struct PendingUpload
{
    QString id;
    PublishService service = PublishService::YouTube;
    // PublishAccount::key() of the account it goes to.
    QString account;
    PublishRequest request;
    // The video as it was when the upload started: a changed file starts afresh.
    qint64 size = 0;
    QDateTime modified;
    QUrl session;
    // The user stopped it: it waits to be resumed by hand, not at the next start.
    bool stoppedByUser = false;
};

// The uploads kept, oldest first.
QList<PendingUpload> pendingUploads();
// The kept upload of this file to this account, if its file is still the same.
PendingUpload findPendingUpload(PublishService service, const QString &account, const QString &path);
// Keeps `upload` (a new id when it has none), and returns its id.
QString keepPendingUpload(PendingUpload upload);
void forgetPendingUpload(const QString &id);
// Whether the file at `upload.request.path` is still the one the upload started with.
bool isSameFile(const PendingUpload &upload);
