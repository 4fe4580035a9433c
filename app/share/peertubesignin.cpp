#include "peertubesignin.h"

#include "publishaccount.h"
#include "replywait.h"
#include "stallguard.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

const QString serviceName = QStringLiteral("PeerTube");

} // namespace

void PeerTubeSignIn::Result::storeIn(PublishAccount &account) const
{
    const bool sameAccount = account.instance == instance && account.userName == user.name;
    account.instance = instance;
    account.userName = user.name;
    account.clientId = client.id;
    account.clientSecret = client.secret;
    account.tokens = tokens;
    account.channels = user.channels;
    const auto kept =
        std::find_if(user.channels.begin(), user.channels.end(),
                     [&](const PeerTubeChannel &channel) { return channel.id == account.channelId; });
    const PeerTubeChannel chosen =
        sameAccount && kept != user.channels.end() ? *kept : user.channels.value(0);
    account.channelId = chosen.id;
    account.channelName = chosen.displayName.isEmpty() ? chosen.name : chosen.displayName;
    account.store();
}

PeerTubeSignIn::PeerTubeSignIn(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , manager(manager)
{
}

bool PeerTubeSignIn::isRunning() const
{
    return reply != nullptr;
}

void PeerTubeSignIn::cancel()
{
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    reply = nullptr;
}

void PeerTubeSignIn::fail(const QString &message)
{
    cancel();
    emit failed(message);
}

void PeerTubeSignIn::expect(QNetworkReply *sent, std::function<void(const QByteArray &body)> read)
{
    reply = sent;
    StallGuard::watch(sent, QStringLiteral("%1 (%2)").arg(serviceName, result.instance.authority()));
    connect(sent, &QNetworkReply::finished, this, [this, sent, read] {
        sent->deleteLater();
        if (reply != sent)
            return;
        reply = nullptr;
        const QByteArray body = sent->isOpen() ? sent->readAll() : QByteArray();
        if (sent->error() == QNetworkReply::NoError) {
            read(body);
            return;
        }
        const ServiceRefusal refusal = serviceRefusal(body);
        if (refusal.reason == QLatin1String("missing_two_factor")) {
            emit oneTimeCodeNeeded();
            return;
        }
        const bool answered = !sent->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
        const StallGuard *guard = StallGuard::of(sent);
        if (!answered || (guard && guard->hasStalled()) || refusal.message.isEmpty())
            fail(QStringLiteral("%1: %2").arg(result.instance.authority(), replyFailureText(sent, body)));
        else
            fail(QStringLiteral("%1 refused the sign-in: %2")
                     .arg(result.instance.authority(), refusal.message));
    });
}

void PeerTubeSignIn::start(const QString &instance, const QString &userName, const QString &password,
                           const QString &oneTimeCode)
{
    cancel();
    result = {};
    const InstanceAddress address = peerTubeInstance(instance);
    if (!address.problem.isEmpty()) {
        emit failed(address.problem);
        return;
    }
    if (userName.trimmed().isEmpty() || password.isEmpty()) {
        emit failed(QStringLiteral("Enter your PeerTube user name and password."));
        return;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,10}$"));
    if (!oneTimeCode.isEmpty() && !digits.match(oneTimeCode.trimmed()).hasMatch()) {
        emit failed(QStringLiteral("The two-factor code is the number your authenticator app shows."));
        return;
    }
    if (!manager) {
        emit failed(QStringLiteral("The studio is closing."));
        return;
    }
    result.instance = address.url;
    QNetworkRequest request(peerTubeUrl(result.instance, QStringLiteral("/api/v1/oauth-clients/local")));
    expect(manager->get(request), [this, userName, password, oneTimeCode](const QByteArray &body) {
        result.client = peerTubeClient(body);
        if (result.client.id.isEmpty()) {
            fail(
                QStringLiteral("%1 did not answer as a PeerTube instance does (it named no client to sign in "
                               "with).")
                    .arg(result.instance.authority()));
            return;
        }
        requestToken(userName, password, oneTimeCode);
    });
}

void PeerTubeSignIn::requestToken(const QString &userName, const QString &password,
                                  const QString &oneTimeCode)
{
    QNetworkRequest request(peerTubeUrl(result.instance, QStringLiteral("/api/v1/users/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    if (!oneTimeCode.isEmpty())
        request.setRawHeader("x-peertube-otp", oneTimeCode.trimmed().toLatin1());
    const QByteArray body = formBody({{QStringLiteral("client_id"), result.client.id},
                                      {QStringLiteral("client_secret"), result.client.secret},
                                      {QStringLiteral("grant_type"), QStringLiteral("password")},
                                      {QStringLiteral("response_type"), QStringLiteral("code")},
                                      {QStringLiteral("username"), userName.trimmed()},
                                      {QStringLiteral("password"), password}});
    expect(postOnce(manager, request, body), [this](const QByteArray &replyBody) {
        const OAuth2TokenReply read = readTokenReply(replyBody, QDateTime::currentDateTimeUtc());
        if (!read.error.isEmpty() || read.tokens.refresh.isEmpty()) {
            fail(QStringLiteral("%1 refused the sign-in: %2")
                     .arg(result.instance.authority(), read.description.isEmpty()
                                                           ? QStringLiteral("it sent no tokens.")
                                                           : read.description));
            return;
        }
        result.tokens = read.tokens;
        requestUser();
    });
}

void PeerTubeSignIn::requestUser()
{
    if (!manager) {
        fail(QStringLiteral("The studio is closing."));
        return;
    }
    QNetworkRequest request(peerTubeUrl(result.instance, QStringLiteral("/api/v1/users/me")));
    request.setRawHeader("Authorization", bearerHeader(result.tokens.access));
    expect(manager->get(request), [this](const QByteArray &body) {
        result.user = peerTubeUser(body);
        if (result.user.name.isEmpty()) {
            fail(QStringLiteral("%1 did not say who is signed in.").arg(result.instance.authority()));
            return;
        }
        if (result.user.channels.isEmpty()) {
            fail(QStringLiteral("Your account on %1 has no channel to publish to: create one on the instance "
                                "first.")
                     .arg(result.instance.authority()));
            return;
        }
        emit signedIn(result);
    });
}
