#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

// OAuth 2.0 (RFC 6749) as the publishing services speak it: the tokens of an account, the
// reader of a token endpoint's reply, form bodies, and the PKCE pair of a sign-in (RFC 7636).

struct OAuth2Tokens
{
    QByteArray access;
    QByteArray refresh;
    // When the access token stops working; invalid when the service did not say.
    QDateTime expires;

    bool isEmpty() const { return access.isEmpty() && refresh.isEmpty(); }
};
Q_DECLARE_METATYPE(OAuth2Tokens)

struct OAuth2TokenReply
{
    OAuth2Tokens tokens;
    // The error code of a refusal ("invalid_grant", PeerTube's "missing_two_factor"); empty
    // when the reply held tokens.
    QString error;
    // What the service said about it, in its own words.
    QString description;
};

// Reads a token endpoint's JSON reply, received at `now`. A token that could not stand in an
// Authorization header as it is (anything but the characters of RFC 7235's token68) counts as
// no token at all: a reply never reaches a header unchecked.
OAuth2TokenReply readTokenReply(const QByteArray &body, const QDateTime &now);

// Whether `token` may follow "Bearer " in an Authorization header: 1 to 4096 characters of
// letters, digits and "-._~+/", with "=" only at its end.
bool isBearerToken(const QByteArray &token);
// "Bearer " and the token; a token that is none gives an empty header value.
QByteArray bearerHeader(const QByteArray &token);

// An application/x-www-form-urlencoded body: names and values in UTF-8, every byte but the
// unreserved ones of RFC 3986 percent-encoded (so "+", "&" and "=" in a password arrive as
// typed).
QByteArray formBody(const QList<QPair<QString, QString>> &fields);

// A PKCE code verifier: 32 bytes from the system's random source, base64url without padding
// (43 characters).
QByteArray pkceVerifier();
// The S256 challenge of `verifier`: BASE64URL(SHA256(verifier)) without padding.
QByteArray pkceChallenge(const QByteArray &verifier);
