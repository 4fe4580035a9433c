#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// The YouTube sign-in (ClientLogin) and the direct upload (one multipart/related POST of an
// Atom entry and the video), apart from the dialog.

// The sign-in POST to the accounts host at `accounts`.
QNetworkRequest youTubeLoginRequest(const QUrl &accounts);
// The sign-in form. The two values are form-encoded as UTF-8, so a password holding "&", "+",
// "%" or letters beyond ASCII reaches the service as typed.
QByteArray youTubeLoginBody(const QString &userName, const QString &password);
// The token of a sign-in reply: the value of its last line of the form name=value, cut at a
// further "="; empty when the reply holds no such line, or when the value holds anything but
// letters, digits and "-._~+/".
QByteArray clientLoginToken(const QByteArray &reply);

// The Atom entry of a video, in UTF-8, each line ended by CR LF; the texts are escaped for XML.
QByteArray youTubeEntry(const QString &title, const QString &description, const QString &tags);
// The boundary between the entry and the video.
QByteArray youTubeBoundary();
// The multipart/related body: the entry, then the video's bytes.
QByteArray youTubeUploadBody(const QByteArray &entry, const QByteArray &video);
// The Slug header of `path`: its file name alone (the folders are the user's business), with
// every byte outside printable ASCII, and "%" itself, percent-encoded.
QByteArray youTubeSlug(const QString &path);
// The upload POST to the upload host at `uploads` for a body of `bodySize` bytes.
QNetworkRequest youTubeUploadRequest(const QUrl &uploads, const QByteArray &token,
                                     const QByteArray &developerKey, const QString &path, qint64 bodySize);
