#include "oauth2.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// A token endpoint's reply is no place for a novel.
constexpr int longestDescription = 400;
constexpr int longestToken = 4096;

QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

QByteArray tokenValue(const QJsonObject &object, const char *key)
{
    const QByteArray token = text(object, key).toLatin1();
    return isBearerToken(token) ? token : QByteArray();
}

} // namespace

bool isBearerToken(const QByteArray &token)
{
    if (token.isEmpty() || token.size() > longestToken)
        return false;
    qsizetype end = token.size();
    while (end > 1 && token.at(end - 1) == '=')
        --end;
    for (qsizetype i = 0; i < end; ++i) {
        const char c = token.at(i);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/';
        if (!ok)
            return false;
    }
    return true;
}

QByteArray bearerHeader(const QByteArray &token)
{
    return isBearerToken(token) ? "Bearer " + token : QByteArray();
}

OAuth2TokenReply readTokenReply(const QByteArray &body, const QDateTime &now)
{
    OAuth2TokenReply reply;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        reply.error = QStringLiteral("invalid_reply");
        reply.description = QStringLiteral("The sign-in service answered with something that is no token.");
        return reply;
    }
    const QJsonObject object = document.object();
    // RFC 6749 puts the code in "error"; PeerTube puts it in "code" and its words in "error"
    // and "detail".
    const QString code = text(object, "code");
    const QString error = text(object, "error");
    if (!code.isEmpty() || !error.isEmpty()) {
        reply.error = code.isEmpty() ? error : code;
        for (const QString &candidate : {text(object, "error_description"), text(object, "detail"),
                                         code.isEmpty() ? QString() : error}) {
            if (!candidate.isEmpty()) {
                reply.description = candidate.left(longestDescription);
                break;
            }
        }
        return reply;
    }
    reply.tokens.access = tokenValue(object, "access_token");
    reply.tokens.refresh = tokenValue(object, "refresh_token");
    const QJsonValue expiresIn = object.value(QLatin1String("expires_in"));
    // A number, or a number in a string as some services send it.
    const double seconds = expiresIn.isString() ? expiresIn.toString().toDouble() : expiresIn.toDouble(-1);
    if (seconds > 0 && seconds < 10.0 * 365 * 24 * 3600)
        reply.tokens.expires = now.addSecs(qint64(seconds));
    if (reply.tokens.access.isEmpty()) {
        reply.error = QStringLiteral("invalid_reply");
        reply.description =
            text(object, "access_token").isEmpty()
                ? QStringLiteral("The sign-in service sent no access token.")
                : QStringLiteral("The sign-in service sent an access token that cannot be used.");
    }
    return reply;
}

QByteArray formBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    return body;
}

QByteArray pkceVerifier()
{
    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    return random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray pkceChallenge(const QByteArray &verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
