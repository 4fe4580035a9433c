#pragma once

#include "publishrequests.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class PublishAccount;
class QNetworkAccessManager;
class QNetworkReply;

// One video sent by the resumable protocol that YouTube and PeerTube share. A POST opens a
// session (its address comes back in Location); PUTs carry the video in pieces
// ("Content-Range: bytes a-b/total"), each answered 308 with the Range the service holds,
// until the last one is answered 200 or 201. After a dropped connection, an answer of a busy
// server (5xx, 429) or a restart, "PUT bytes */total" asks how much the service holds, and the
// upload goes on from there: no more than the piece that was on its way is sent twice. An
// access token the service refuses is renewed once per request. Requests go out once: the
// network layer never sends a piece again by itself.
class ResumableUpload : public QObject
{
    Q_OBJECT

public:
    struct Setup
    {
        // The name failures are told with ("YouTube", "PeerTube (video.example.org)").
        QString service;
        QString path;
        qint64 size = 0;
        QByteArray pieceType;
        qint64 pieceSize = 8 * 1024 * 1024;
        // A session opened with 200 may hold part of the file already (PeerTube); otherwise
        // 200 and 201 both open a new one (Google always answers 200).
        bool openedWith200MayHoldBytes = false;
    };

    struct Failure
    {
        enum Kind {
            Refused,     // the service said no (quota, a file too large, a bad request)
            Unreachable, // the network failed, or the service stopped answering
            SignIn,      // the service no longer takes the account's tokens
            SessionGone, // the service has forgotten the session (404, 410)
            Local        // the video could not be read, or changed meanwhile
        };
        Kind kind = Refused;
        QString text;
        ServiceRefusal refusal;
        int status = 0;
    };

    ResumableUpload(PublishAccount *account, QNetworkAccessManager *manager, QObject *parent = nullptr);
    ~ResumableUpload() override;

    // The waits before asking again after a transient failure, in a row without progress:
    // 1, 2, 4, 8, 16 and 32 s, then the upload fails. Tests set shorter ones for the whole
    // process (an empty list restores these).
    static void setRetryDelaysMs(const QList<int> &delays);

    // Opens a session with `start` (the Authorization header is added) and `body`, then sends.
    void open(const Setup &setup, const QNetworkRequest &start, const QByteArray &body);
    // Goes on with the session at `session`: asks how much the service holds first.
    void resume(const Setup &setup, const QUrl &session);
    // Ends what is under way without a word; the session stays as it is at the service.
    void stop();

    bool isRunning() const { return step != Step::Idle; }
    QUrl sessionUrl() const { return session; }
    // Bytes the service has confirmed.
    qint64 confirmedBytes() const { return confirmed; }
    // Bytes put into requests so far, over all pieces, resent ones included.
    qint64 bytesSent() const { return sentTotal; }

signals:
    void sessionOpened(const QUrl &session);
    // `sent` counts what the service holds and what is on its way.
    void progress(qint64 sent, qint64 total);
    void finished(const QByteArray &reply);
    void failed(const ResumableUpload::Failure &failure);

private:
    enum class Step { Idle, Opening, Sending, Asking, Waiting };

    void sendOpening();
    void sendPiece();
    void ask();
    // Sends the request of the current step with a fresh access token.
    void withToken(std::function<void(const QByteArray &token)> send);
    void watch(QNetworkReply *reply);
    void answered(QNetworkReply *reply);
    void heldNow(qint64 held);
    void retryLater(const QString &why);
    void fail(Failure::Kind kind, const QString &text, int status = 0, const ServiceRefusal &refusal = {});
    QString refusalText(int status, const QByteArray &body, ServiceRefusal *refusal) const;

    QPointer<PublishAccount> account;
    QPointer<QNetworkAccessManager> manager;
    Setup setup;
    QNetworkRequest start;
    QByteArray startBody;
    QUrl session;
    qint64 confirmed = 0;
    qint64 pieceStart = 0;
    qint64 sentTotal = 0;
    Step step = Step::Idle;
    // The step a renewed token or a wait goes back to.
    Step pending = Step::Idle;
    bool renewed = false;
    int fruitless = 0;
    QPointer<QNetworkReply> current;
    QTimer retryTimer;
};
Q_DECLARE_METATYPE(ResumableUpload::Failure)
