#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

// The requests of the MySpace upload and the readers of its replies, apart from the dialog.
// `api` is the address of the service's API host, `web` that of its web host.

QUrl mySpaceRequestTokenUrl(const QUrl &api);
QUrl mySpaceAccessTokenUrl(const QUrl &api);
QUrl mySpaceAlbumsUrl(const QUrl &api);
QUrl mySpaceStatusUrl(const QUrl &api);
// The page where the user lets the studio at the account, for the request token as the
// service sent it.
QUrl mySpaceAuthorizeUrl(const QUrl &api, const QUrl &web, const QByteArray &requestToken);
// The address a video goes to, with its details in the query. Each text is percent-encoded
// whole, so "&", "#" or "+" in a title stay part of the title; an empty description is sent
// as three spaces.
QUrl mySpaceUploadUrl(const QUrl &api, const QString &title, const QString &tags, const QString &description);
// The POST of one video's bytes: `authorization` signs it, the type comes from the fixed
// table of the file's suffix ("video/mov" for clip.mov).
QNetworkRequest mySpaceUploadRequest(const QUrl &address, const QByteArray &authorization,
                                     const QString &path, qint64 size);
// A GET of the API, signed by `authorization`.
QNetworkRequest mySpaceApiRequest(const QUrl &address, const QByteArray &authorization);

// The user's id in a status reply; null when the reply is no JSON object, empty when it holds
// no id: a number is an id only when it is whole and fits 64 bits.
QString mySpaceUserId(const QByteArray &reply);
// The ids of the albums an album list names; a number that is no whole 64-bit value is left
// out.
QStringList mySpaceAlbumIds(const QByteArray &reply);
