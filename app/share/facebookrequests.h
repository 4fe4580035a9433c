#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QTime>
#include <QUrl>

// The Facebook login addresses and the video upload (one multipart/form-data POST per file),
// apart from the dialog.

// The redirect page of the login on the web host `web`; the service hands the access token
// back in the fragment of its address.
QUrl facebookRedirectPage(const QUrl &web);
// The login page of the Graph API host `graph`: the user-agent flow for the application
// `appId`, returning to `redirect`, with every permission the studio asks for.
QUrl facebookLoginUrl(const QUrl &graph, const QString &appId, const QUrl &redirect);
// The page shown once in the browser before the dialog first opens.
QUrl facebookFirstUseUrl(const QUrl &graph, const QString &appId, const QUrl &redirect);

// What one page of the login means for it.
struct FacebookLoginOutcome
{
    enum Kind {
        // Any other page: the login goes on.
        GoesOn,
        // The redirect page with an access token in its fragment.
        Token,
        // The redirect page telling that the user denied the request.
        Denied,
    };
    Kind kind = GoesOn;
    // Everything after "access_token=" in the fragment, as a person reads it.
    QString token;
    // The user's numeric id, when the token carries one between vertical bars ("a|b-12345|c").
    QString profileId;
};
// The meaning of the page at `address` for a login returning to `redirect`. Only the redirect
// address itself (scheme, host, port and path) ends the login: with a token of printable ASCII
// in its fragment, or with the service's refusal in its query (which may also come back over
// plain HTTP). A token on any other page, or one holding spaces or control characters, is no
// token.
FacebookLoginOutcome facebookLoginOutcome(const QUrl &address, const QUrl &redirect);

// The upload address on the video host `videoHost`. Title and description are sent as query
// values, each percent-encoded in full, so "&", "#", "+" or "=" in them reach the service as
// typed; the token goes in as it was captured, so a token that carries further fragment
// parameters ("TOKEN&expires_in=0") passes them on as parameters of their own.
QUrl facebookUploadUrl(const QUrl &videoHost, const QString &title, const QString &description,
                       const QString &token);
// The boundary of an upload started at `time`: base64 of its text in the form HH:mm:ss.
QByteArray facebookBoundary(const QTime &time);
// The part's head: delimiter, Content-Disposition with the file name of `path` (no folders,
// in a plain and an extended form) and the Content-Type of its suffix.
QByteArray facebookPartHead(const QByteArray &boundary, const QString &path);
// CR LF, the closing delimiter, CR LF.
QByteArray facebookPartTail(const QByteArray &boundary);
// Head, the bytes of the file at `path` (none when it cannot be read) and tail.
QByteArray facebookUploadBody(const QByteArray &boundary, const QString &path);
// The POST of a body of `bodySize` bytes to `address`.
QNetworkRequest facebookUploadRequest(const QUrl &address, const QByteArray &boundary, qint64 bodySize);
