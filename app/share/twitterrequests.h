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
// The body: the video of `path` (its bytes `video`, its name in a plain and an extended form,
// its type from the fixed table of suffixes), then the user name and the password, as
// Latin-1 without line breaks.
QByteArray twitterUploadBody(const QString &path, const QByteArray &video, const QString &userName,
                             const QString &password);
// Why the relay refused a post, as its reply `body` says; empty when it did not refuse.
QString relayRefusal(const QByteArray &body);
