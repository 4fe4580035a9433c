/*
 * Drives one ResumableUpload for a PublishAccount and mirrors its state into the pending-uploads
 * file. start() checks the request, then either resumes a kept upload of the same file with
 * identical details, or discards that upload and calls open(), which builds the service's session
 * request. When the upload reports sessionOpened, `kept` is saved with its session and gets its
 * id. stop(), the failure handling and discard() then update or remove that record, and finished()
 * removes it before emitting the video's link. `kept` is the single record all of these share.
 */
#include "publishjob.h"

#include "multipart.h"
#include "oauth2.h"
#include "publishaccount.h"
#include "stallguard.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Compares the details a session was opened with. channelId is compared for YouTube too, where
// checkPublishRequest does not require it.
bool sameRequest(const PublishRequest &a, const PublishRequest &b)
{
    return a.path == b.path && a.title == b.title && a.description == b.description && a.tags == b.tags &&
           a.privacy == b.privacy && a.channelId == b.channelId;
}

} // namespace

PublishJob::PublishJob(PublishAccount *account, QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , account(account)
    , manager(manager)
    , upload(new ResumableUpload(account, manager, this))
{
    // keepPendingUpload() gives `kept` its id when it has none. Later writes from stop() or
    // failedWith() then update this same record instead of adding another.
    connect(upload, &ResumableUpload::sessionOpened, this, [this](const QUrl &session) {
        kept.session = session;
        kept.id = keepPendingUpload(kept);
        emit sessionKept(kept.id);
    });
    connect(upload, &ResumableUpload::progress, this, &PublishJob::progress);
    connect(upload, &ResumableUpload::finished, this, &PublishJob::finished);
    connect(upload, &ResumableUpload::failed, this, &PublishJob::failedWith);
}

PublishJob::~PublishJob() = default;

QString PublishJob::serviceLabel() const
{
    if (!account || account->service() == PublishService::YouTube)
        return QStringLiteral("YouTube");
    return QStringLiteral("PeerTube (%1)").arg(account->instance.authority());
}

ResumableUpload::Setup PublishJob::setupFor(const PublishRequest &request) const
{
    // The size is read from the file now, when the transfer starts or resumes, not taken from
    // `kept`.
    ResumableUpload::Setup setup;
    const PublishService service = account->service();
    setup.service = serviceLabel();
    setup.path = request.path;
    setup.size = QFileInfo(request.path).size();
    // YouTube pieces carry the file's media type, PeerTube pieces plain octet-stream. pieceSize()
    // rounds the configured size for the service.
    setup.pieceType = service == PublishService::YouTube ? mediaTypeForFile(request.path)
                                                         : QByteArrayLiteral("application/octet-stream");
    setup.pieceSize = pieceSize(service, configuredPieceSize());
    setup.openedWith200MayHoldBytes = service == PublishService::PeerTube;
    return setup;
}

void PublishJob::start(const PublishRequest &request)
{
    // Any running transfer stops first. `reopened` is reset so that this request may reopen a lost
    // session once.
    upload->stop();
    reopened = false;
    if (!account) {
        emit failed(QStringLiteral("The studio is closing."), false);
        return;
    }
    const Outcome checked = checkPublishRequest(account->service(), request);
    if (!checked) {
        emit failed(checked.message, false);
        return;
    }
    if (!account->isSignedIn()) {
        emit failed(QStringLiteral("Sign in to %1 first.").arg(account->serviceName()), true);
        return;
    }
    // An empty id means there is nothing to resume for this file and account.
    const PendingUpload earlier = findPendingUpload(account->service(), account->key(), request.path);
    if (!earlier.id.isEmpty() && sameRequest(earlier.request, request)) {
        resume(earlier);
        return;
    }
    if (!earlier.id.isEmpty()) {
        // Asked with other details: the service would publish the old ones.
        kept = earlier;
        discard();
    }
    const QFileInfo file(request.path);
    // `kept` is reset with no id and no session, so the coming sessionOpened creates a fresh
    // record.
    kept = {};
    kept.service = account->service();
    kept.account = account->key();
    kept.request = request;
    kept.size = file.size();
    // The modification time is kept in UTC alongside the size.
    kept.modified = file.lastModified().toUTC();
    open();
}

void PublishJob::open()
{
    const PublishService service = account->service();
    const QNetworkRequest::KnownHeaders contentType = QNetworkRequest::ContentTypeHeader;
    QNetworkRequest request(
        service == PublishService::YouTube
            ? youTubeUploadUrl()
            : peerTubeUrl(account->instance, QStringLiteral("/api/v1/videos/upload-resumable")));
    request.setHeader(contentType, QByteArrayLiteral("application/json; charset=UTF-8"));
    // These headers announce the length and type of the whole file before any byte is sent; the
    // body carries the metadata JSON.
    request.setRawHeader("X-Upload-Content-Length", QByteArray::number(kept.size));
    request.setRawHeader("X-Upload-Content-Type", mediaTypeForFile(kept.request.path));
    const QByteArray body = service == PublishService::YouTube ? youTubeVideoResource(kept.request)
                                                               : peerTubeVideoResource(kept.request);
    upload->open(setupFor(kept.request), request, body);
}

void PublishJob::resume(const PendingUpload &pending)
{
    upload->stop();
    // `kept` is set before the checks below, so a caller that receives failed() can still call
    // discard() on this same upload.
    kept = pending;
    if (!account || pending.service != account->service() || pending.account != account->key()) {
        emit failed(
            QStringLiteral("This upload went to another %1 account: sign in to it again, or discard the "
                           "upload.")
                .arg(publishServiceName(pending.service)),
            false);
        return;
    }
    if (!isSameFile(pending)) {
        emit failed(
            QStringLiteral("\"%1\" has changed or gone since its upload started: discard the upload and "
                           "publish the video anew.")
                .arg(QFileInfo(pending.request.path).fileName()),
            false);
        return;
    }
    if (kept.stoppedByUser) {
        // The flag is cleared on disk before resuming. If the studio stops during this transfer,
        // the next start goes on with it instead of waiting for a hand resume.
        kept.stoppedByUser = false;
        keepPendingUpload(kept);
    }
    upload->resume(setupFor(kept.request), kept.session);
}

void PublishJob::stop()
{
    // Only a transfer that was running and already has a record gets marked. A stop before the
    // session opened leaves nothing kept.
    const bool wasRunning = upload->isRunning();
    upload->stop();
    if (wasRunning && !kept.id.isEmpty()) {
        kept.stoppedByUser = true;
        keepPendingUpload(kept);
    }
}

void PublishJob::discard()
{
    upload->stop();
    // Without a valid session the service holds nothing, so only the local record is removed.
    if (kept.session.isValid() && account && manager) {
        // Tells the service it may throw away what it holds; nobody waits for its answer.
        const QUrl session = kept.session;
        // The token may arrive only after a renewal, by which time the manager may be gone; the
        // QPointer lets the callback see that.
        QPointer<QNetworkAccessManager> network = manager;
        account->withAccessToken([network, session](const PublishAccount::Access &access) {
            if (!network || access.token.isEmpty())
                return;
            QNetworkRequest request(session);
            request.setRawHeader("Authorization", bearerHeader(access.token));
            QNetworkReply *reply = network->deleteResource(request);
            StallGuard::watch(reply, QStringLiteral("the upload service"));
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        });
    }
    forgetPendingUpload(kept.id);
    kept = {};
}

void PublishJob::discard(const PendingUpload &pending)
{
    upload->stop();
    kept = pending;
    discard();
}

void PublishJob::finished(const QByteArray &reply)
{
    // The id is cleared as well, so a stop() after this point does not write the finished upload
    // back.
    forgetPendingUpload(kept.id);
    kept.id.clear();
    if (!account) {
        emit published({});
        return;
    }
    if (account->service() == PublishService::YouTube) {
        const QString channel = youTubeChannelTitle(reply);
        // The channel title from the reply becomes userName, which description() shows. It is
        // stored only when it changed.
        if (!channel.isEmpty() && channel != account->userName) {
            account->userName = channel;
            account->store();
        }
        emit published(youTubeWatchUrl(youTubeVideoId(reply)));
        return;
    }
    emit published(peerTubeWatchUrl(account->instance, reply));
}

void PublishJob::failedWith(const ResumableUpload::Failure &failure)
{
    switch (failure.kind) {
    case ResumableUpload::Failure::SessionGone:
        // Sessions last a week or so: one that has gone starts again from the beginning, once.
        forgetPendingUpload(kept.id);
        kept.id.clear();
        kept.session = QUrl();
        // open() sends the size recorded in `kept`, which isSameFile() has just checked against
        // the file.
        if (!reopened && account && isSameFile(kept)) {
            reopened = true;
            open();
            return;
        }
        emit failed(failure.text, false);
        return;
    case ResumableUpload::Failure::SignIn:
        // Kept as it is: once signed in again, it goes on.
        emit failed(failure.text + QStringLiteral(" The upload goes on from where it stopped once you have."),
                    true);
        return;
    case ResumableUpload::Failure::Unreachable:
        // Kept as it is: the next start of the studio tries again.
        emit failed(failure.text, false);
        return;
    case ResumableUpload::Failure::Refused:
    case ResumableUpload::Failure::Local:
        // What the service refused it refuses again: resumed only when asked.
        if (!kept.id.isEmpty()) {
            kept.stoppedByUser = true;
            keepPendingUpload(kept);
        }
        emit failed(failure.text, false);
        return;
    }
}
