/*
 * Builds the addresses of a token exchange, an album list, a status and a video upload from an API
 * base URL, and wraps them in requests that carry an Authorization value the caller has already
 * built. Each endpoint passes a fixed path to withPath along with the base. The upload's content
 * type comes from mediaTypeForFile, so only the file suffix chooses it. The reply readers give
 * empty results instead of errors for missing or malformed fields. Numeric ids pass through
 * idText, so a huge, fractional or non-finite number never reaches a qint64 cast.
 */
#include "myspacerequests.h"

#include "multipart.h"
#include "servicesettings.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Percent-encoding leaves only unreserved characters, so an "&" or "=" in a title cannot start
// another query parameter.
QByteArray encoded(const QString &text)
{
    return text.toUtf8().toPercentEncoding();
}

} // namespace

QUrl mySpaceRequestTokenUrl(const QUrl &api)
{
    return withPath(api, QStringLiteral("/request_token"));
}

QUrl mySpaceAccessTokenUrl(const QUrl &api)
{
    return withPath(api, QStringLiteral("/access_token"));
}

QUrl mySpaceAlbumsUrl(const QUrl &api)
{
    return withPath(api, QStringLiteral("/1.0/albums/@me/@self"));
}

QUrl mySpaceStatusUrl(const QUrl &api)
{
    return withPath(api, QStringLiteral("/1.0/statusmood/@me/@self"));
}

QUrl mySpaceAuthorizeUrl(const QUrl &api, const QUrl &web, const QByteArray &requestToken)
{
    QUrl url = withPath(api, QStringLiteral("/authorize"));
    // The callback, the token and the permission list go into the query unencoded; the callback is
    // the web base without its trailing slash, followed by "://".
    url.setQuery(QStringLiteral("oauth_callback=") + web.toString(QUrl::StripTrailingSlash) +
                 QStringLiteral("://&oauth_token=") + QString::fromLatin1(requestToken) +
                 QStringLiteral("&myspaceid.permissions=AddPhotosAlbums|AccessToPrivateVideosPhotos"));
    return url;
}

QUrl mySpaceUploadUrl(const QUrl &api, const QString &title, const QString &tags, const QString &description)
{
    QUrl url = withPath(api, QStringLiteral("/1.0/mediaItems/@me/@self/@videos"));
    // An empty description is sent as three spaces, which is "%20%20%20" after encoding.
    const QByteArray query = "tags=" + encoded(tags) + "&title=" + encoded(title) + "&description=" +
                             encoded(description.isEmpty() ? QStringLiteral("   ") : description) +
                             "&msCategories=33&type=video";
    // The query is ASCII already, so the Latin-1 conversion loses nothing.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QNetworkRequest mySpaceApiRequest(const QUrl &address, const QByteArray &authorization)
{
    QNetworkRequest request(address);
    request.setRawHeader("Authorization", authorization);
    return request;
}

QNetworkRequest mySpaceUploadRequest(const QUrl &address, const QByteArray &authorization,
                                     const QString &path, qint64 size)
{
    QNetworkRequest request = mySpaceApiRequest(address, authorization);
    // Chosen by suffix alone: "clip.MOV" gives video/mov, and any unknown suffix gives
    // application/octet-stream.
    request.setHeader(QNetworkRequest::ContentTypeHeader, mediaTypeForFile(path));
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    return request;
}

namespace {

// A JSON number as an id: whole and within 64 bits, else nothing (a cast of 1e34 or -1e19 to
// qint64 is undefined).
QString idText(double value)
{
    // 2^63 is exactly representable; every double below it converts.
    constexpr double limit = 9223372036854775808.0;
    // The negated range test also refuses NaN, since every comparison with NaN is false. -2^63
    // passes, 2^63 fails, and 3.5 fails the trunc test.
    if (!(value >= -limit && value < limit) || value != std::trunc(value))
        return {};
    return QString::number(qint64(value));
}

} // namespace

QString mySpaceUserId(const QByteArray &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    // Only a reply that is no JSON object returns a default-constructed QString. An object without
    // a usable userId gives the empty Latin-1 literal instead.
    if (!document.isObject())
        return {};
    const QJsonValue id = document.object().value(QLatin1String("userId"));
    if (id.isDouble()) {
        const QString text = idText(id.toDouble());
        return text.isNull() ? QLatin1String("") : text;
    }
    return id.toString(QLatin1String(""));
}

QStringList mySpaceAlbumIds(const QByteArray &reply)
{
    QStringList ids;
    // Any reply that is not an object holding an "entry" array yields an empty list.
    const QJsonArray entries =
        QJsonDocument::fromJson(reply).object().value(QLatin1String("entry")).toArray();
    for (const QJsonValue &entry : entries) {
        const QJsonValue id =
            entry.toObject().value(QLatin1String("album")).toObject().value(QLatin1String("id"));
        // Entries with ids 5, 1.5 and none give "5" and "": refused numbers are skipped, but a
        // missing id becomes an empty string.
        if (id.isDouble()) {
            const QString text = idText(id.toDouble());
            if (!text.isNull())
                ids << text;
        } else {
            ids << id.toString();
        }
    }
    return ids;
}
