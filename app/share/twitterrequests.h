#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// The Twitter post through a video relay, apart from the dialog: one multipart/form-data POST
// carries the video with the account's user name and password.

// The boundary between the parts of the body.
QByteArray twitterBoundary();
// The POST to the relay at `relay` (its "/api/uploadAndPost").
QNetworkRequest twitterUploadRequest(const QUrl &relay);
// The body: the video of `path` (its bytes `video`), then the user name and the password,
// all texts as Latin-1.
QByteArray twitterUploadBody(const QString &path, const QByteArray &video, const QString &userName,
                             const QString &password);
// Why the relay refused a post, as its reply `body` says; empty when it did not refuse.
QString relayRefusal(const QByteArray &body);
