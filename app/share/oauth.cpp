#include "oauth.h"

#include "servicesettings.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>

QByteArray oauthPercentEncode(const QByteArray &bytes)
{
    // Qt keeps exactly the unreserved characters and writes upper-case hexadecimal digits.
    return bytes.toPercentEncoding();
}

QByteArray hmacSha1(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
}

OAuth::OAuth(QObject *parent)
    : QObject(parent)
    , key(serviceKey("mySpaceConsumerKey"))
    , secret(serviceKey("mySpaceConsumerSecret"))
    , clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    // Seeded from the system: two signers made in the same second must not draw the same
    // nonces, or the service takes the second request for a replay.
    random = [generator = QRandomGenerator::securelySeeded()]() mutable { return generator.generate(); };
}

void OAuth::setConsumer(const QByteArray &consumerKey, const QByteArray &consumerSecret)
{
    key = consumerKey;
    secret = consumerSecret;
}

void OAuth::setClock(Clock value)
{
    clock = std::move(value);
}

void OAuth::setRandomSource(RandomSource source)
{
    random = std::move(source);
}

void OAuth::parseTokens(const QByteArray &reply)
{
    QByteArray newToken;
    QByteArray newSecret;
    for (const QByteArray &pair : reply.split('&')) {
        const int equals = pair.indexOf('=');
        const QByteArray name = pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        if (name == "oauth_token")
            newToken = value;
        else if (name == "oauth_token_secret")
            newSecret = value;
    }
    token = newToken;
    tokenSecret = newSecret;
}

QByteArray OAuth::methodName(HttpMethod method)
{
    switch (method) {
    case GET:
        return "GET";
    case POST:
        return "POST";
    case PUT:
        return "PUT";
    case DELETE:
        return "DELETE";
    }
    return "GET";
}

QByteArray OAuth::generateTimestamp() const
{
    return QByteArray::number(clock());
}

QByteArray OAuth::generateNonce()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray nonce;
    for (int i = 0; i < 16; ++i)
        nonce += alphabet[random() % 62];
    return nonce;
}

QByteArray OAuth::signatureBaseString(const QUrl &url, HttpMethod method, const QByteArray &timestamp,
                                      const QByteArray &nonce) const
{
    QList<QByteArray> parameters;
    // Query items as they stand in the address, still encoded.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &item : query.split('&')) {
        if (!item.isEmpty())
            parameters << item;
    }
    parameters << "oauth_consumer_key=" + key;
    if (!token.isEmpty())
        parameters << "oauth_token=" + token;
    parameters << QByteArray("oauth_signature_method=HMAC-SHA1") << "oauth_timestamp=" + timestamp
               << "oauth_nonce=" + nonce << QByteArray("oauth_version=1.0");
    std::sort(parameters.begin(), parameters.end());
    for (QByteArray &parameter : parameters)
        parameter = oauthPercentEncode(parameter);

    // A port the scheme does not imply belongs to the signed address; services that are
    // reached on their usual port sign the bare host.
    QByteArray baseUrl = url.scheme().toLatin1() + "://" + url.host(QUrl::FullyEncoded).toLatin1();
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort)
        baseUrl += ':' + QByteArray::number(url.port());
    baseUrl += url.path(QUrl::FullyEncoded).toLatin1();

    return methodName(method) + '&' + oauthPercentEncode(baseUrl) + '&' + parameters.join("%26");
}

QByteArray OAuth::generateSignature(const QByteArray &base) const
{
    return oauthPercentEncode(hmacSha1(secret + '&' + tokenSecret, base).toBase64());
}

QByteArray OAuth::authorizationHeader(const QUrl &url, HttpMethod method)
{
    const QByteArray timestamp = generateTimestamp();
    const QByteArray nonce = generateNonce();
    const QByteArray signature = generateSignature(signatureBaseString(url, method, timestamp, nonce));
    QByteArray header = "OAuth oauth_consumer_key=\"" + key + "\",";
    if (!token.isEmpty())
        header += "oauth_token=\"" + token + "\",";
    header += "oauth_signature_method=\"HMAC-SHA1\",";
    header += "oauth_signature=\"" + signature + "\",";
    header += "oauth_timestamp=\"" + timestamp + "\",";
    header += "oauth_nonce=\"" + nonce + "\",";
    header += "oauth_version=\"1.0\"";
    return header;
}
