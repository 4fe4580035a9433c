#include "resumableupload.h"

#include "oauth2.h"
#include "publishaccount.h"
#include "replywait.h"
#include "stallguard.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// Doubling from 1 s to 32 s: with six delays, six retries are made, and the seventh failure in a
// row ends the upload as "after 7 tries".
const QList<int> usualRetryDelaysMs{1000, 2000, 4000, 8000, 16000, 32000};

// One list shared by every ResumableUpload; the lock guards both reading it and replacing it.
QMutex retryLock;
QList<int> &retryDelays()
{
    static QList<int> delays = usualRetryDelaysMs;
    return delays;
}

// attempt is the count of fruitless tries so far; past the end of the list, -1 means give up.
int retryDelay(int attempt)
{
    const QMutexLocker locker(&retryLock);
    return attempt < retryDelays().size() ? retryDelays().at(attempt) : -1;
}

// Answers that tell of a server that is busy or restarting: the next try may work.
bool isTransient(int status)
{
    return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

QString percentText(qint64 part, qint64 whole)
{
    // Whole percent, rounded down: 3 of 8 bytes gives "37 %"; a whole of zero gives 0 instead of
    // dividing by it.
    return QStringLiteral("%1 %").arg(whole > 0 ? part * 100 / whole : 0);
}

} // namespace

ResumableUpload::ResumableUpload(PublishAccount *account, QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , account(account)
    , manager(manager)
{
    // The timer serves retries with a known session only: when it fires, the service is asked how
    // much it holds before anything more is sent.
    retryTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this, [this] {
        step = Step::Asking;
        ask();
    });
}

ResumableUpload::~ResumableUpload()
{
    // Aborts any reply still running, so no answer reaches an object that is gone.
    stop();
}

void ResumableUpload::setRetryDelaysMs(const QList<int> &delays)
{
    const QMutexLocker locker(&retryLock);
    // An empty list brings back the usual delays rather than leaving no retries at all.
    retryDelays() = delays.isEmpty() ? usualRetryDelaysMs : delays;
}

void ResumableUpload::stop()
{
    retryTimer.stop();
    if (current) {
        // Disconnected first: abort emits finished, and answered would take that for a broken
        // connection and schedule a retry.
        current->disconnect(this);
        current->abort();
        current->deleteLater();
    }
    current = nullptr;
    step = Step::Idle;
}

void ResumableUpload::open(const Setup &value, const QNetworkRequest &request, const QByteArray &body)
{
    // Everything of an earlier upload is reset, renewed included, so a 401 in this one may renew
    // the token again.
    stop();
    setup = value;
    start = request;
    startBody = body;
    session = QUrl();
    confirmed = 0;
    sentTotal = 0;
    fruitless = 0;
    renewed = false;
    step = Step::Opening;
    sendOpening();
}

// Takes over a session already open: confirmed starts at 0, and the first question tells how much
// the service holds.
void ResumableUpload::resume(const Setup &value, const QUrl &address)
{
    stop();
    setup = value;
    session = address;
    confirmed = 0;
    sentTotal = 0;
    fruitless = 0;
    renewed = false;
    step = Step::Asking;
    ask();
}

void ResumableUpload::withToken(std::function<void(const QByteArray &token)> send)
{
    if (!account || !manager) {
        fail(Failure::Local, QStringLiteral("The studio is closing."));
        return;
    }
    // The step at the time of asking; a token arriving once the step has moved on is dropped.
    const Step asked = step;
    account->withAccessToken(
        [this, send, asked, self = QPointer<ResumableUpload>(this)](const PublishAccount::Access &access) {
            // Stopped, or started anew, while the token was on its way.
            if (!self || step != asked)
                return;
            if (access.token.isEmpty()) {
                fail(access.signInNeeded ? Failure::SignIn : Failure::Unreachable, access.failure);
                return;
            }
            send(access.token);
        });
}

void ResumableUpload::watch(QNetworkReply *reply)
{
    current = reply;
    // Each reply gets its own guard, read again in answered and in replyFailureText.
    StallGuard::watch(reply, setup.service);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { answered(reply); });
}

void ResumableUpload::sendOpening()
{
    withToken([this](const QByteArray &token) {
        QNetworkRequest request = start;
        request.setRawHeader("Authorization", bearerHeader(token));
        watch(postOnce(manager, request, startBody));
    });
}

void ResumableUpload::sendPiece()
{
    const QFileInfo info(setup.path);
    // Offsets and the Content-Range total rest on the size recorded at the start; a file that grew
    // or shrank since then stops the upload.
    if (!info.isFile() || info.size() != setup.size) {
        fail(Failure::Local, QStringLiteral("\"%1\" changed while it was being uploaded; the upload stopped.")
                                 .arg(info.fileName()));
        return;
    }
    QFile file(setup.path);
    // With 20 MiB in all, 8 MiB pieces and 16 MiB confirmed, this reads 4 MiB, the last piece.
    const qint64 length = qMin(setup.pieceSize, setup.size - confirmed);
    QByteArray piece;
    // When opening or seeking fails, the piece stays empty and the length check below reports it.
    if (file.open(QIODevice::ReadOnly) && file.seek(confirmed))
        piece = file.read(length);
    if (piece.size() != length) {
        fail(Failure::Local,
             QStringLiteral("\"%1\" could not be read: %2").arg(info.fileName(), file.errorString()));
        return;
    }
    // Kept apart from confirmed, so that Content-Range and progress stay with the offset this
    // piece was read from.
    pieceStart = confirmed;
    withToken([this, piece](const QByteArray &token) {
        QNetworkRequest request(session);
        request.setRawHeader("Authorization", bearerHeader(token));
        request.setHeader(QNetworkRequest::ContentTypeHeader, setup.pieceType);
        // The end is inclusive: an 8 MiB piece at 0 of a 20 MiB file is "bytes
        // 0-8388607/20971520".
        request.setRawHeader("Content-Range", QStringLiteral("bytes %1-%2/%3")
                                                  .arg(pieceStart)
                                                  .arg(pieceStart + piece.size() - 1)
                                                  .arg(setup.size)
                                                  .toLatin1());
        // Counts every byte put on the way, pieces sent again included.
        sentTotal += piece.size();
        QNetworkReply *reply = putOnce(manager, request, piece);
        // Clamped so that progress never goes past the whole file.
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            emit progress(qMin(setup.size, pieceStart + sent), setup.size);
        });
        watch(reply);
    });
}

void ResumableUpload::ask()
{
    withToken([this](const QByteArray &token) {
        QNetworkRequest request(session);
        request.setRawHeader("Authorization", bearerHeader(token));
        request.setRawHeader("Content-Range", "bytes */" + QByteArray::number(setup.size));
        watch(putOnce(manager, request, QByteArray()));
    });
}

void ResumableUpload::answered(QNetworkReply *reply)
{
    // Every reply is deleted, stale ones too; only the one still current is read.
    reply->deleteLater();
    if (reply != current)
        return;
    current = nullptr;
    // An aborted reply is closed: nothing to read.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    const StallGuard *guard = StallGuard::of(reply);

    if (guard && guard->hasStalled()) {
        fail(Failure::Unreachable, guard->failureText());
        return;
    }
    // No HTTP status means no answer came at all, so this is retried like a busy server.
    if (statusValue.isNull()) {
        // The connection broke off, or never came about: the service may hold part of what
        // was on its way. It tells how much when asked.
        if (step == Step::Opening)
            retryLater(replyFailureText(reply, body));
        else
            retryLater(QStringLiteral("%1: %2").arg(setup.service, reply->errorString()));
        return;
    }
    if (status == 401) {
        // The access token ran out, or was revoked: renewed once, then the same request again.
        if (renewed || !account) {
            ServiceRefusal refusal;
            const QString words = refusalText(status, body, &refusal);
            fail(Failure::SignIn,
                 QStringLiteral("%1 no longer accepts the studio's sign-in (%2). Sign in again.")
                     .arg(setup.service, words),
                 status, refusal);
            return;
        }
        // Set before renewing; any answer other than 401 clears it again, so each stretch of 401s
        // gets one renewal.
        renewed = true;
        const Step again = step;
        account->renewAccessToken(
            [this, again, self = QPointer<ResumableUpload>(this)](const PublishAccount::Access &access) {
                if (!self || step != again)
                    return;
                if (access.token.isEmpty()) {
                    fail(access.signInNeeded ? Failure::SignIn : Failure::Unreachable, access.failure);
                    return;
                }
                // Whatever request the current step had made goes out again with the new token.
                if (step == Step::Opening)
                    sendOpening();
                else if (step == Step::Sending)
                    sendPiece();
                else
                    ask();
            });
        return;
    }
    renewed = false;
    if (isTransient(status)) {
        ServiceRefusal refusal;
        retryLater(QStringLiteral("%1 answered %2: %3")
                       .arg(setup.service)
                       .arg(status)
                       .arg(refusalText(status, body, &refusal)));
        return;
    }

    if (step == Step::Opening) {
        // Only 200 and 201 open a session; any other status that is not transient refuses the
        // video.
        if (status != 200 && status != 201) {
            ServiceRefusal refusal;
            const QString words = refusalText(status, body, &refusal);
            fail(Failure::Refused, QStringLiteral("%1 refused the video: %2").arg(setup.service, words),
                 status, refusal);
            return;
        }
        // sessionAddress rejects a Location on another server, which is then reported as no
        // session.
        session = sessionAddress(start.url(), reply->rawHeader("Location"));
        if (!session.isValid()) {
            fail(Failure::Refused,
                 QStringLiteral("%1 answered without an upload address on its own server; nothing was sent.")
                     .arg(setup.service),
                 status);
            return;
        }
        // Lets the caller keep the address, for resume to take up later.
        emit sessionOpened(session);
        fruitless = 0;
        // PeerTube answers 200 when it holds this file already, in part or whole: asked, it
        // tells how much.
        if (status == 201 || !setup.openedWith200MayHoldBytes) {
            step = Step::Sending;
            sendPiece();
        } else {
            step = Step::Asking;
            ask();
        }
        return;
    }

    // A 200 or 201 to a piece or to a question means the service holds all of it and has ended the
    // upload; the body goes on to the readers of the final reply.
    if (status == 200 || status == 201) {
        step = Step::Idle;
        emit progress(setup.size, setup.size);
        emit finished(body);
        return;
    }
    if (status == 308) {
        const qint64 held = heldBytes(reply->rawHeader("Range"));
        // A negative value is a Range that could not be read; more than the file is impossible.
        if (held < 0 || held > setup.size) {
            fail(Failure::Refused,
                 QStringLiteral(
                     "%1 said it holds a part of the video that makes no sense; the upload stopped.")
                     .arg(setup.service),
                 status);
            return;
        }
        heldNow(held);
        return;
    }
    // The session has expired or been dropped on the service; the caller may open a new one.
    if (status == 404 || status == 410) {
        fail(Failure::SessionGone, QStringLiteral("%1 no longer knows the upload.").arg(setup.service),
             status);
        return;
    }
    ServiceRefusal refusal;
    const QString words = refusalText(status, body, &refusal);
    fail(Failure::Refused, QStringLiteral("%1 refused the video: %2").arg(setup.service, words), status,
         refusal);
}

void ResumableUpload::heldNow(qint64 held)
{
    // A service that takes nothing from piece after piece is not going to.
    if (held <= confirmed && step == Step::Sending) {
        if (++fruitless > 3) {
            fail(Failure::Refused, QStringLiteral("%1 takes no more of the video (it holds %2).")
                                       .arg(setup.service, percentText(held, setup.size)));
            return;
        }
    } else if (held > confirmed) {
        fruitless = 0;
    }
    // Taken as given even when it is less than before, so the service's own count decides where
    // the next piece starts.
    confirmed = held;
    emit progress(confirmed, setup.size);
    if (confirmed >= setup.size) {
        // Everything is there, yet the service has not ended the upload: the last piece,
        // sent again, makes it.
        confirmed = qMax<qint64>(0, setup.size - qMin(setup.pieceSize, setup.size));
    }
    step = Step::Sending;
    sendPiece();
}

void ResumableUpload::retryLater(const QString &why)
{
    // The count of fruitless tries so far picks the delay: 0 gives 1 s, 5 gives 32 s, 6 gives up.
    const int delay = retryDelay(fruitless);
    if (delay < 0) {
        fail(Failure::Unreachable, QStringLiteral("%1\n\nThe upload stopped at %2, after %3 tries.")
                                       .arg(why, percentText(confirmed, setup.size))
                                       .arg(fruitless + 1));
        return;
    }
    ++fruitless;
    // Without a session there is nothing to ask: the session is opened again.
    if (session.isValid()) {
        step = Step::Waiting;
        retryTimer.start(delay);
    } else {
        step = Step::Waiting;
        // stop does not cancel this timer, so the step check drops it once the upload has stopped
        // or started anew.
        QTimer::singleShot(delay, this, [this, self = QPointer<ResumableUpload>(this)] {
            if (!self || step != Step::Waiting)
                return;
            step = Step::Opening;
            sendOpening();
        });
    }
}

QString ResumableUpload::refusalText(int status, const QByteArray &body, ServiceRefusal *refusal) const
{
    *refusal = serviceRefusal(body);
    // For example "Quota full (quotaExceeded)", or "HTTP 403" when the body carries no message or
    // reason.
    QString words = refusal->message.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : refusal->message;
    if (!refusal->reason.isEmpty())
        words += QStringLiteral(" (%1)").arg(refusal->reason);
    return words;
}

void ResumableUpload::fail(Failure::Kind kind, const QString &text, int status, const ServiceRefusal &refusal)
{
    // Stopped first, so whoever handles failed finds the upload idle and may open or resume it
    // again.
    stop();
    Failure failure;
    failure.kind = kind;
    failure.text = text;
    failure.status = status;
    failure.refusal = refusal;
    emit failed(failure);
}
