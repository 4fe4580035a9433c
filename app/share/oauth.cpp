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

QByteArray oauthNormalizedValue(const QByteArray &encoded)
{
    return oauthPercentEncode(QByteArray::fromPercentEncoding(encoded));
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

void OAuth::setOauthToken(const QByteArray &value)
{
    token = oauthNormalizedValue(value);
}

void OAuth::setOauthTokenSecret(const QByteArray &value)
{
    tokenSecret = oauthNormalizedValue(value);
}

OAuthTokenPair oauthTokenReply(const QByteArray &reply)
{
    OAuthTokenPair pair;
    for (const QByteArray &item : reply.split('&')) {
        const int equals = item.indexOf('=');
        const QByteArray name = item.left(equals);
        // A form-encoded value: "+" is a space.
        const QByteArray value =
            equals < 0 ? QByteArray() : QByteArray(item.mid(equals + 1)).replace('+', "%20");
        if (name == "oauth_token")
            pair.token = oauthNormalizedValue(value);
        else if (name == "oauth_token_secret")
            pair.secret = oauthNormalizedValue(value);
    }
    return pair;
}

void OAuth::parseTokens(const QByteArray &reply)
{
    const OAuthTokenPair pair = oauthTokenReply(reply);
    token = pair.token;
    tokenSecret = pair.secret;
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
    // Every parameter as its encoded name and value: the query's items decoded the way a form
    // is ("+" a space) and encoded again, so that the signer and the verifying service start
    // from the same bytes however the address wrote them.
    QList<QPair<QByteArray, QByteArray>> parameters;
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &item : query.split('&')) {
        if (item.isEmpty())
            continue;
        const int equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        parameters.append({oauthNormalizedValue(QByteArray(name).replace('+', "%20")),
                           oauthNormalizedValue(QByteArray(value).replace('+', "%20"))});
    }
    parameters.append({"oauth_consumer_key", oauthPercentEncode(key)});
    if (!token.isEmpty())
        parameters.append({"oauth_token", token});
    parameters.append({QByteArray("oauth_signature_method"), QByteArray("HMAC-SHA1")});
    parameters.append({"oauth_timestamp", oauthPercentEncode(timestamp)});
    parameters.append({"oauth_nonce", oauthPercentEncode(nonce)});
    parameters.append({QByteArray("oauth_version"), QByteArray("1.0")});
    // By name, and by value where names repeat.
    std::sort(parameters.begin(), parameters.end());
    QByteArray joined;
    for (const auto &[name, value] : std::as_const(parameters)) {
        if (!joined.isEmpty())
            joined += '&';
        joined += name + '=' + value;
    }

    // A port the scheme does not imply belongs to the signed address; services that are
    // reached on their usual port sign the bare host.
    QByteArray baseUrl = url.scheme().toLower().toLatin1() + "://" + url.host(QUrl::FullyEncoded).toLatin1();
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort)
        baseUrl += ':' + QByteArray::number(url.port());
    baseUrl += url.path(QUrl::FullyEncoded).toLatin1();

    return methodName(method) + '&' + oauthPercentEncode(baseUrl) + '&' + oauthPercentEncode(joined);
}

QByteArray OAuth::generateSignature(const QByteArray &base) const
{
    return oauthPercentEncode(hmacSha1(oauthPercentEncode(secret) + '&' + tokenSecret, base).toBase64());
}

QByteArray OAuth::authorizationHeader(const QUrl &url, HttpMethod method)
{
    const QByteArray timestamp = generateTimestamp();
    const QByteArray nonce = generateNonce();
    const QByteArray signature = generateSignature(signatureBaseString(url, method, timestamp, nonce));
    // Every value percent-encoded: nothing a reply or a setting holds can end the header or
    // one of its quoted values.
    QByteArray header = "OAuth oauth_consumer_key=\"" + oauthPercentEncode(key) + "\",";
    if (!token.isEmpty())
        header += "oauth_token=\"" + token + "\",";
    header += "oauth_signature_method=\"HMAC-SHA1\",";
    header += "oauth_signature=\"" + signature + "\",";
    header += "oauth_timestamp=\"" + timestamp + "\",";
    header += "oauth_nonce=\"" + nonce + "\",";
    header += "oauth_version=\"1.0\"";
    return header;
}
