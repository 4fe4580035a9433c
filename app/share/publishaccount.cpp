/*
 * Keeps one service account between runs and hands out access tokens that still work. load() reads
 * the plain settings at once and the tokens from the SecretStore later, while store() and forget()
 * write or wipe both places and emit changed(). withAccessToken() passes on the stored token while
 * it has more than two minutes left; otherwise it calls renewAccessToken(). That function queues
 * each caller that has a refresh token in waitingForRenewal, sends one refresh request, and lets
 * finishRenewal() answer the whole queue with the same outcome. revoke() asks the service to drop
 * the tokens and forgets the account whatever the service answers.
 */
#include "publishaccount.h"

#include "ownersettings.h"
#include "replywait.h"
#include "secretstore.h"
#include "servicesettings.h"
#include "stallguard.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

namespace {

// Names of the three SecretStore entries. load(), store() and forget() all use these same names,
// so renaming one leaves the entry written under the old name unread.
const QString accessKey = QStringLiteral("access_token");
const QString refreshKey = QStringLiteral("refresh_token");
const QString clientSecretKey = QStringLiteral("client_secret");

// An access token that ends within this is renewed before it is used: an upload piece sent with
// it might otherwise arrive after its end.
constexpr qint64 renewAheadSeconds = 120;

// The token and revoke endpoints take their parameters as form fields, so every formBody() sent
// from here goes out with this content type.
QNetworkRequest formRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return request;
}

} // namespace

PublishAccount::PublishAccount(PublishService service, QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , serviceValue(service)
    , manager(manager)
{
    // The store takes the same per-service name as the settings file, so the YouTube and PeerTube
    // accounts keep their tokens apart. This object is passed as its parent.
    secrets = new SecretStore(application(), QString(), this);
}

QString PublishAccount::application() const
{
    // For example "PublishYouTube" or "PublishPeerTube": the QSettings application name and the
    // SecretStore name for this service.
    return QStringLiteral("Publish") + serviceName();
}

QString PublishAccount::key() const
{
    if (serviceValue == PublishService::YouTube)
        return serviceName();
    return serviceName() + QLatin1Char(' ') + userName + QLatin1Char('@') + instance.toString();
}

QString PublishAccount::description() const
{
    if (serviceValue == PublishService::YouTube)
        return userName.isEmpty() ? QStringLiteral("your YouTube channel")
                                  : QStringLiteral("\"%1\"").arg(userName);
    return QStringLiteral("%1 on %2").arg(userName, instance.authority());
}

void PublishAccount::load(QObject *context, std::function<void()> done)
{
    // Every field is overwritten here. A key that store() left out, such as no channel or no
    // expiry, reads back as empty, 0 or an invalid date.
    QSettings settings(QStringLiteral("orvantis"), application());
    instance = QUrl(settings.value(QStringLiteral("instance")).toString());
    userName = settings.value(QStringLiteral("user")).toString();
    clientId = settings.value(QStringLiteral("clientId")).toString();
    channelId = settings.value(QStringLiteral("channel")).toLongLong();
    channelName = settings.value(QStringLiteral("channelName")).toString();
    tokens.expires = settings.value(QStringLiteral("expires")).toDateTime();
    // Cleared first, so a second load() does not append the channels twice.
    channels.clear();
    const int count = settings.beginReadArray(QStringLiteral("channels"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        channels.append({settings.value(QStringLiteral("id")).toLongLong(),
                         settings.value(QStringLiteral("name")).toString(),
                         settings.value(QStringLiteral("displayName")).toString()});
    }
    settings.endArray();
    // The keyring may answer after `context` is deleted. The QPointer lets the callback see that
    // and skip `done`, while still filling in the tokens.
    const QPointer<QObject> alive(context);
    secrets->read({accessKey, refreshKey, clientSecretKey}, this,
                  [this, alive, done](const QMap<QString, QString> &values) {
                      // Tokens are kept as Latin-1 bytes because they go straight into an
                      // Authorization header.
                      tokens.access = values.value(accessKey).toLatin1();
                      tokens.refresh = values.value(refreshKey).toLatin1();
                      clientSecret = values.value(clientSecretKey);
                      // What a file holds is the file's: a token that could end its header
                      // line is no token.
                      if (!isBearerToken(tokens.access))
                          tokens.access.clear();
                      if (!isBearerToken(tokens.refresh))
                          tokens.refresh.clear();
                      if (alive)
                          done();
                  });
}

void PublishAccount::store()
{
    QSettings settings(QStringLiteral("orvantis"), application());
    prepareOwnerOnly(settings);
    // Cleared before writing, so a key no longer set, such as a removed channel or an unknown
    // expiry, does not survive from an earlier store().
    settings.clear();
    if (serviceValue == PublishService::PeerTube)
        settings.setValue(QStringLiteral("instance"), instance.toString());
    settings.setValue(QStringLiteral("user"), userName);
    if (!clientId.isEmpty())
        settings.setValue(QStringLiteral("clientId"), clientId);
    if (channelId > 0)
        settings.setValue(QStringLiteral("channel"), channelId);
    if (!channelName.isEmpty())
        settings.setValue(QStringLiteral("channelName"), channelName);
    if (tokens.expires.isValid())
        settings.setValue(QStringLiteral("expires"), tokens.expires);
    settings.beginWriteArray(QStringLiteral("channels"), int(channels.size()));
    for (int i = 0; i < channels.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("id"), channels.at(i).id);
        settings.setValue(QStringLiteral("name"), channels.at(i).name);
        settings.setValue(QStringLiteral("displayName"), channels.at(i).displayName);
    }
    settings.endArray();
    syncOwnerOnly(settings);
    // All three entries are written even when empty, which overwrites whatever the store held
    // before.
    secrets->write({{accessKey, QString::fromLatin1(tokens.access)},
                    {refreshKey, QString::fromLatin1(tokens.refresh)},
                    {clientSecretKey, clientSecret}});
    emit changed();
}

void PublishAccount::forget()
{
    // Only the tokens, secret and channels are cleared in memory; instance, userName and clientId
    // keep their values here even though the file is wiped below.
    tokens = {};
    clientSecret.clear();
    channels.clear();
    channelId = 0;
    channelName.clear();
    QSettings settings(QStringLiteral("orvantis"), application());
    settings.clear();
    syncOwnerOnly(settings);
    secrets->remove({accessKey, refreshKey, clientSecretKey});
    emit changed();
}

QUrl PublishAccount::tokenUrl() const
{
    return serviceValue == PublishService::YouTube
               ? youTubeTokenUrl()
               : peerTubeUrl(instance, QStringLiteral("/api/v1/users/token"));
}

QString PublishAccount::usedClientId() const
{
    return serviceValue == PublishService::YouTube ? serviceSetting("youTubeClientId") : clientId;
}

QString PublishAccount::usedClientSecret() const
{
    return serviceValue == PublishService::YouTube ? serviceSetting("youTubeClientSecret") : clientSecret;
}

void PublishAccount::withAccessToken(AccessDone done)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An access token with an invalid expiry is used as it is. For example, with 100 seconds left,
    // 100 > 120 fails and the token is renewed first; with 300 seconds left, it is handed out.
    if (!tokens.access.isEmpty() &&
        (!tokens.expires.isValid() || now.secsTo(tokens.expires) > renewAheadSeconds)) {
        done({tokens.access, QString(), false});
        return;
    }
    renewAccessToken(std::move(done));
}

void PublishAccount::renewAccessToken(AccessDone done)
{
    // With no refresh token there is nothing to renew. The caller is answered at once with
    // signInNeeded set, and it is not queued.
    if (tokens.refresh.isEmpty()) {
        done({{}, QStringLiteral("Sign in to %1 first.").arg(serviceName()), true});
        return;
    }
    waitingForRenewal.append(std::move(done));
    // One renewal at a time: a second caller waits for the first one's token.
    if (waitingForRenewal.size() > 1)
        return;
    // The queue answered here holds only this caller, because only the first caller reaches this
    // point.
    if (!manager) {
        finishRenewal({{}, QStringLiteral("The studio is closing."), false});
        return;
    }
    // For YouTube the client id and secret come from the service settings; for PeerTube they are
    // the ones stored with the account.
    const QByteArray body = formBody({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                      {QStringLiteral("refresh_token"), QString::fromLatin1(tokens.refresh)},
                                      {QStringLiteral("client_id"), usedClientId()},
                                      {QStringLiteral("client_secret"), usedClientSecret()}});
    QNetworkReply *reply = postOnce(manager, formRequest(tokenUrl()), body);
    StallGuard::watch(reply, serviceName());
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A reply that is no longer open has no body to read, and an empty body reads as a token
        // reply with neither tokens nor an error.
        const QByteArray replyBody = reply->isOpen() ? reply->readAll() : QByteArray();
        const OAuth2TokenReply read = readTokenReply(replyBody, QDateTime::currentDateTimeUtc());
        const StallGuard *guard = StallGuard::of(reply);
        // No HTTP status means the request never got an answer, and a stalled transfer counts the
        // same way. Neither says anything about the tokens, so they are kept and signInNeeded
        // stays false.
        const bool networkFailed = (guard && guard->hasStalled()) ||
                                   reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
        if (networkFailed) {
            finishRenewal({{}, replyFailureText(reply, replyBody), false});
            return;
        }
        if (!read.error.isEmpty()) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QString words = read.description.isEmpty() ? read.error : read.description;
            // The refresh token was revoked or has expired for good: no later try can work,
            // only a new sign-in. Anything else (a service that is down) may pass.
            const bool revoked =
                (status == 400 || status == 401) && (read.error == QLatin1String("invalid_grant") ||
                                                     read.error == QLatin1String("invalid_token") ||
                                                     read.error == QLatin1String("unauthorized_client"));
            if (!revoked) {
                finishRenewal(
                    {{},
                     QStringLiteral("%1 could not renew the studio's sign-in: %2").arg(serviceName(), words),
                     false});
                return;
            }
            // The dead tokens are cleared and stored, so isSignedIn() turns false and later calls
            // fail at once instead of asking the service again.
            tokens = {};
            store();
            finishRenewal({{},
                           QStringLiteral("%1 no longer accepts the studio's sign-in (%2). Sign in again.")
                               .arg(serviceName(), words),
                           true});
            return;
        }
        tokens.access = read.tokens.access;
        // Google keeps the refresh token it gave; PeerTube hands out a new one each time.
        if (!read.tokens.refresh.isEmpty())
            tokens.refresh = read.tokens.refresh;
        tokens.expires = read.tokens.expires;
        store();
        finishRenewal({tokens.access, QString(), false});
    });
}

void PublishAccount::finishRenewal(const Access &access)
{
    // The queue is emptied before any callback runs. A callback that calls renewAccessToken()
    // again therefore starts a fresh request instead of joining the list being answered.
    const QList<AccessDone> waiting = std::exchange(waitingForRenewal, {});
    for (const AccessDone &done : waiting)
        done(access);
}

void PublishAccount::revoke(std::function<void(const QString &failure)> done)
{
    // The callbacks may run after this object is deleted. `finish` forgets the account only while
    // the object exists, but always calls `done`.
    const QPointer<PublishAccount> self(this);
    const auto finish = [self, done](const QString &failure) {
        if (self)
            self->forget();
        done(failure);
    };
    // When the account is not signed in, or there is no network manager, nothing is sent; the
    // account is forgotten locally with no failure.
    if (!isSignedIn() || !manager) {
        finish(QString());
        return;
    }
    // Any reply other than NoError yields a failure text for `done`, but `finish` forgets the
    // account in either case.
    const auto send = [this, finish](QNetworkReply *reply) {
        StallGuard::watch(reply, serviceName());
        connect(reply, &QNetworkReply::finished, this, [reply, finish] {
            reply->deleteLater();
            const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
            finish(reply->error() == QNetworkReply::NoError ? QString() : replyFailureText(reply, body));
        });
    };
    if (serviceValue == PublishService::YouTube) {
        // RFC 7009: revoking the refresh token ends the access tokens made from it too.
        const QByteArray token = tokens.refresh.isEmpty() ? tokens.access : tokens.refresh;
        send(postOnce(manager, formRequest(youTubeRevokeUrl()),
                      formBody({{QStringLiteral("token"), QString::fromLatin1(token)}})));
        return;
    }
    // PeerTube's revoke endpoint needs a working bearer token, so an expired access token is
    // renewed before the revoke is sent.
    withAccessToken([this, send, finish](const Access &access) {
        if (access.token.isEmpty() || !manager) {
            // Nothing left to revoke: the service no longer takes the tokens anyway.
            finish(access.signInNeeded ? QString() : access.failure);
            return;
        }
        QNetworkRequest request(peerTubeUrl(instance, QStringLiteral("/api/v1/users/revoke-token")));
        request.setRawHeader("Authorization", bearerHeader(access.token));
        send(postOnce(manager, request, QByteArray()));
    });
}
