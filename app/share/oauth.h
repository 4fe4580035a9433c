#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>

// Signs HTTP requests with OAuth 1.0 (HMAC-SHA1, RFC 5849) and keeps the current token pair.
// Tokens are kept in their URL-encoded form.
class OAuth : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray oauthToken READ oauthToken WRITE setOauthToken)
    Q_PROPERTY(QByteArray oauthTokenSecret READ oauthTokenSecret WRITE setOauthTokenSecret)

public:
    enum HttpMethod { GET = 0, POST = 1, PUT = 2, DELETE = 3 };
    Q_ENUM(HttpMethod)

    // Seconds since 1970-01-01 00:00 UTC.
    using Clock = std::function<qint64()>;
    // The next pseudo-random number for a nonce.
    using RandomSource = std::function<quint32()>;

    // Takes the studio's MySpace consumer pair from the service settings.
    explicit OAuth(QObject *parent = nullptr);

    // Tokens are kept percent-encoded the RFC 3986 way (letters, digits, "-._~" and %XX
    // only): a value is decoded and encoded again as it is set.
    QByteArray oauthToken() const { return token; }
    void setOauthToken(const QByteArray &value);
    QByteArray oauthTokenSecret() const { return tokenSecret; }
    void setOauthTokenSecret(const QByteArray &value);

    QByteArray consumerKey() const { return key; }
    QByteArray consumerSecret() const { return secret; }
    void setConsumer(const QByteArray &consumerKey, const QByteArray &consumerSecret);
    void setClock(Clock clock);
    void setRandomSource(RandomSource source);

    // Reads oauth_token and oauth_token_secret out of a form-encoded token reply; a name the
    // reply lacks leaves its token empty. Whatever bytes the reply holds, the tokens come out
    // percent-encoded, so none of them reaches a header as it stands.
    void parseTokens(const QByteArray &reply);
    // The value of the Authorization header for a `method` request to `url`, with a fresh
    // timestamp and nonce.
    QByteArray authorizationHeader(const QUrl &url, HttpMethod method);

    QByteArray generateTimestamp() const;
    QByteArray generateNonce();
    QByteArray signatureBaseString(const QUrl &url, HttpMethod method, const QByteArray &timestamp,
                                   const QByteArray &nonce) const;
    // The signature of `base`, base64 and then percent-encoded, as the header carries it.
    QByteArray generateSignature(const QByteArray &base) const;

    static QByteArray methodName(HttpMethod method);

private:
    QByteArray token;
    QByteArray tokenSecret;
    QByteArray key;
    QByteArray secret;
    Clock clock;
    RandomSource random;
};

// RFC 3986 percent-encoding: letters, digits and "-._~" stay, every other byte becomes "%XX".
QByteArray oauthPercentEncode(const QByteArray &bytes);
// The token pair of a form-encoded token reply (oauth_token, oauth_token_secret), each
// normalised by oauthNormalizedValue; a name the reply lacks gives an empty value.
struct OAuthTokenPair
{
    QByteArray token;
    QByteArray secret;
};
OAuthTokenPair oauthTokenReply(const QByteArray &reply);
// `encoded` decoded and percent-encoded again: the one form in which tokens are kept.
QByteArray oauthNormalizedValue(const QByteArray &encoded);
// HMAC-SHA1 of `message` under `key` (RFC 2104), the raw 20-byte digest.
QByteArray hmacSha1(const QByteArray &key, const QByteArray &message);
