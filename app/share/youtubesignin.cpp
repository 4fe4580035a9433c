#include "youtubesignin.h"

#include "publishrequests.h"
#include "replywait.h"
#include "servicesettings.h"
#include "stallguard.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRegularExpression>

namespace {

const QString serviceName = QStringLiteral("YouTube");
// Uploading is all the studio asks to do.
const QString uploadScope = QStringLiteral("https://www.googleapis.com/auth/youtube.upload");

QMutex browserLock;
YouTubeSignIn::Browser &defaultBrowser()
{
    static YouTubeSignIn::Browser browser;
    return browser;
}

// The token exchange happens inside Qt's flow: every request of this manager is watched by the
// one time limit.
class GuardedNetworkAccessManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
        StallGuard::watch(reply, serviceName);
        return reply;
    }
};

// Google's client ids and secrets are letters, digits, "-", "_" and ".". Qt writes the secret
// into the token request's form as it stands: an "&" there would add a field of its own.
bool isPlainClientValue(const QString &value)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._~-]{1,200}$"));
    return plain.match(value).hasMatch();
}

} // namespace

// Qt's reply handler drops a token endpoint's refusal without a word, which would leave a
// sign-in waiting for ever: this one tells it, in the service's words.
class LoopbackReplyHandler : public QOAuthHttpServerReplyHandler
{
    Q_OBJECT

public:
    explicit LoopbackReplyHandler(QObject *parent)
        : QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, parent)
    {
    }

    void networkReplyFinished(QNetworkReply *reply) override
    {
        if (reply->error() != QNetworkReply::NoError) {
            const QByteArray body = reply->readAll();
            const ServiceRefusal refusal = serviceRefusal(body);
            const StallGuard *guard = StallGuard::of(reply);
            const bool answered = !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull() &&
                                  !(guard && guard->hasStalled());
            QString words =
                answered && !refusal.message.isEmpty() ? refusal.message : replyFailureText(reply, body);
            if (answered && !refusal.reason.isEmpty())
                words += QStringLiteral(" (%1)").arg(refusal.reason);
            emit exchangeFailed(words);
            return;
        }
        QOAuthHttpServerReplyHandler::networkReplyFinished(reply);
        emit exchangeRead();
    }

signals:
    void exchangeFailed(const QString &message);
    // The token endpoint's answer has been read; a sign-in that is not granted by now got no
    // token from it.
    void exchangeRead();
};

YouTubeSignIn::YouTubeSignIn(QObject *parent)
    : QObject(parent)
    , manager(new GuardedNetworkAccessManager(this))
{
    const QMutexLocker locker(&browserLock);
    browser = defaultBrowser();
}

YouTubeSignIn::~YouTubeSignIn()
{
    cancel();
}

void YouTubeSignIn::setDefaultBrowser(Browser open)
{
    const QMutexLocker locker(&browserLock);
    defaultBrowser() = std::move(open);
}

bool YouTubeSignIn::isRunning() const
{
    return flow != nullptr;
}

QUrl YouTubeSignIn::redirectAddress() const
{
    return handler && handler->isListening() ? QUrl(handler->callback()) : QUrl();
}

void YouTubeSignIn::cancel()
{
    // Later: a sign-in ends inside the signals of the flow and the handler themselves.
    if (handler) {
        handler->close();
        handler->disconnect(this);
        handler->deleteLater();
    }
    if (flow) {
        flow->disconnect(this);
        flow->deleteLater();
    }
    handler = nullptr;
    flow = nullptr;
}

void YouTubeSignIn::fail(const QString &message)
{
    cancel();
    emit failed(message);
}

void YouTubeSignIn::start()
{
    cancel();
    const QString clientId = serviceSetting("youTubeClientId");
    const QString clientSecret = serviceSetting("youTubeClientSecret");
    if (clientId.isEmpty() || clientSecret.isEmpty()) {
        emit failed(QStringLiteral("The studio has no OAuth client for YouTube yet. Create one of the type "
                                   "\"Desktop app\" in your Google "
                                   "Cloud project (with the YouTube Data API v3 switched on) and enter its "
                                   "client ID and client secret "
                                   "here (they are kept as youTubeClientId and youTubeClientSecret in "
                                   "~/.config/orvantis/Services.conf)."));
        return;
    }
    if (!isPlainClientValue(clientId) || !isPlainClientValue(clientSecret)) {
        emit failed(QStringLiteral("The YouTube client ID or client secret holds a character that no Google "
                                   "client has: copy them again from your Google Cloud project."));
        return;
    }

    handler = new LoopbackReplyHandler(this);
    if (!handler->isListening()) {
        fail(QStringLiteral("The studio could not listen on 127.0.0.1 for Google's answer."));
        return;
    }
    handler->setCallbackText(
        QStringLiteral("The studio has your answer. You can close this page and go back to Orvantis."));

    flow = new QOAuth2AuthorizationCodeFlow(manager, this);
    flow->setAuthorizationUrl(youTubeAuthorizationUrl());
    flow->setAccessTokenUrl(youTubeTokenUrl());
    flow->setClientIdentifier(clientId);
    flow->setClientIdentifierSharedKey(clientSecret);
    flow->setScope(uploadScope);
    flow->setReplyHandler(handler);

    // PKCE (RFC 7636): whoever catches the code on its way back cannot use it without the
    // verifier, which never leaves the studio before the code comes back.
    const QByteArray verifier = pkceVerifier();
    const QByteArray challenge = pkceChallenge(verifier);
    flow->setModifyParametersFunction(
        [verifier, challenge](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                // A refresh token, so the sign-in lasts; asked anew each time, since Google
                // gives one only with a consent.
                parameters->insert(QStringLiteral("access_type"), QStringLiteral("offline"));
                parameters->insert(QStringLiteral("prompt"), QStringLiteral("consent"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
                // Qt 6.4 hands the code on percent-encoded, and encodes it again when it writes the
                // body: Google's codes ("4/0A...") would arrive as "4%2F0A..." and be refused.
                const auto code = parameters->find(QStringLiteral("code"));
                if (code != parameters->end())
                    *code = QUrl::fromPercentEncoding(code->toByteArray());
            }
        });

    connect(flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl &url) {
        if (browser)
            browser(url);
        else
            QDesktopServices::openUrl(url);
    });
    connect(flow, &QAbstractOAuth2::error, this,
            [this](const QString &error, const QString &description, const QUrl &) {
                const QString reason = error.left(80);
                fail(reason == QLatin1String("access_denied")
                         ? QStringLiteral("The sign-in was not allowed in the browser; nothing changed.")
                         : QStringLiteral("Google refused the sign-in: %1")
                               .arg(description.isEmpty() ? reason : description.left(400)));
            });
    connect(handler, &LoopbackReplyHandler::exchangeFailed, this, [this](const QString &message) {
        fail(QStringLiteral("Google refused the sign-in: %1").arg(message));
    });
    connect(handler, &LoopbackReplyHandler::exchangeRead, this, [this] {
        if (flow && flow->status() != QAbstractOAuth::Status::Granted)
            fail(QStringLiteral("Google's answer to the sign-in held no token."));
    });
    connect(flow, &QAbstractOAuth::granted, this, [this] {
        OAuth2Tokens tokens;
        tokens.access = flow->token().toLatin1();
        tokens.refresh = flow->refreshToken().toLatin1();
        tokens.expires = flow->expirationAt().toUTC();
        // Tokens go into headers later: only such as may stand there as they are.
        if (!isBearerToken(tokens.access) || !isBearerToken(tokens.refresh)) {
            fail(tokens.refresh.isEmpty()
                     ? QStringLiteral("Google's answer to the sign-in held no refresh token.")
                     : QStringLiteral("Google's answer to the sign-in held a token that cannot "
                                      "be used."));
            return;
        }
        cancel();
        emit signedIn(tokens);
    });
    flow->grant();
}

#include "youtubesignin.moc"
