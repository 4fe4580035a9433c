#pragma once

#include "oauth2.h"
#include "publishrequests.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class SecretStore;

// The account the studio publishes to on one service, as it keeps it between runs: the
// tokens in the SecretStore (the keyring when one runs, else the account's owner-only file),
// the rest (the PeerTube instance, the user, the channel, when the access token expires) in
// that file. Never a password. It hands out access tokens fresh: one that has expired, or is
// about to, is renewed with the refresh token first.
class PublishAccount : public QObject
{
    Q_OBJECT

public:
    PublishAccount(PublishService service, QNetworkAccessManager *manager, QObject *parent = nullptr);

    PublishService service() const { return serviceValue; }
    QString serviceName() const { return publishServiceName(serviceValue); }

    // Reads the stored account; `done` runs once its tokens are there too (from the keyring:
    // later), unless `context` has gone meanwhile.
    void load(QObject *context, std::function<void()> done);
    bool isSignedIn() const { return !tokens.refresh.isEmpty() || !tokens.access.isEmpty(); }
    // Names the account among others, for the uploads it left unfinished.
    QString key() const;
    // "ann on video.example.org", "your YouTube channel".
    QString description() const;

    // Stores everything; forget() removes everything, kept nowhere any more.
    void store();
    void forget();

    struct Access
    {
        QByteArray token;
        // Why there is none; empty when `token` is there.
        QString failure;
        // The service no longer accepts the account's tokens (revoked, expired for good): the
        // user has to sign in again.
        bool signInNeeded = false;
    };
    using AccessDone = std::function<void(const Access &access)>;
    // Hands `done` an access token that works for a while yet, renewing it first if needed.
    void withAccessToken(AccessDone done);
    // Renews the access token whatever its time, after the service refused it.
    void renewAccessToken(AccessDone done);
    // Tells the service to revoke the tokens, then forgets the account; `done` gets what the
    // service said when it could not be told (the account is forgotten all the same).
    void revoke(std::function<void(const QString &failure)> done);

    // The account, as signing in fills it.
    QUrl instance;    // PeerTube
    QString userName; // PeerTube's user; YouTube's channel once known
    QString clientId; // PeerTube's local client (YouTube's comes from the service settings)
    QString clientSecret;
    qint64 channelId = 0; // PeerTube
    QString channelName;
    QList<PeerTubeChannel> channels;
    OAuth2Tokens tokens;

signals:
    // The account was stored, forgotten or its tokens renewed.
    void changed();

private:
    QString application() const;
    QUrl tokenUrl() const;
    QString usedClientId() const;
    QString usedClientSecret() const;
    void finishRenewal(const Access &access);

    PublishService serviceValue;
    QPointer<QNetworkAccessManager> manager;
    SecretStore *secrets = nullptr;
    QList<AccessDone> waitingForRenewal;
};
