#pragma once

#include "core/outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The requests and replies of publishing a video to YouTube (Data API v3) and to PeerTube (REST
// API v1), apart from the network: what the user asked for and its checks, the bodies sent,
// and the readers of what the services answer. Nothing a service answers or a user types
// reaches a header or an address without passing through here.

enum class PublishService { YouTube, PeerTube };

// "YouTube", "PeerTube".
QString publishServiceName(PublishService service);

enum class Privacy { Private, Unlisted, Public };

// What the user asked to publish.
struct PublishRequest
{
    QString path;
    QString title;
    QString description;
    QStringList tags;
    Privacy privacy = Privacy::Private;
    // The PeerTube channel the video goes to.
    qint64 channelId = 0;
};

// The tags of a comma-separated list as typed: trimmed, empty ones left out.
QStringList parseTags(const QString &typed);
// Checks the request against the service's own rules before anything is sent, so the user
// hears at once what to change: a title (YouTube: at most 100 characters, no "<" or ">";
// PeerTube: 3 to 120), the description's length, the tags, no control characters (a line
// break only in the description), a PeerTube channel, and a video that can be read.
Outcome checkPublishRequest(PublishService service, const PublishRequest &request);

// The size of the pieces a resumable upload sends, from the one that is set: YouTube takes
// multiples of 256 KiB only.
qint64 pieceSize(PublishService service, qint64 configured);
// The piece size that is set: "pieceSize" in bytes in the Publish settings (organisation
// "orvantis", application "Publish"), 8 MiB unless set otherwise.
qint64 configuredPieceSize();

// ---- YouTube

QUrl youTubeAuthorizationUrl();
QUrl youTubeTokenUrl();
QUrl youTubeRevokeUrl();
// The POST that opens a resumable upload session.
QUrl youTubeUploadUrl();
// The video resource sent with it: snippet (title, description, tags, category) and status
// (privacy), as JSON.
QByteArray youTubeVideoResource(const PublishRequest &request);
// The id of the uploaded video in the final reply; empty when the reply holds none that can be
// part of an address.
QString youTubeVideoId(const QByteArray &reply);
// The channel the video went to, from the same reply.
QString youTubeChannelTitle(const QByteArray &reply);
// The page of the video on the site.
QUrl youTubeWatchUrl(const QString &videoId);

// ---- PeerTube

// The instance a user typed ("peertube.example.org", "https://video.example.net:8443/"): its
// origin, always HTTPS, except plain HTTP written out for this computer itself
// ("http://127.0.0.1:9000"). `problem` says what is wrong with anything else (a path, a user,
// a query, control characters, another scheme).
struct InstanceAddress
{
    QUrl url;
    QString problem;
};
InstanceAddress peerTubeInstance(const QString &typed);
// `path` on the instance.
QUrl peerTubeUrl(const QUrl &instance, const QString &path);

// The client of the instance's own web pages (GET /api/v1/oauth-clients/local), through which
// applications sign in with the password grant.
struct PeerTubeClient
{
    QString id;
    QString secret;
};
// Empty when the reply holds no client of letters and digits.
PeerTubeClient peerTubeClient(const QByteArray &reply);

struct PeerTubeChannel
{
    qint64 id = 0;
    QString name;
    QString displayName;
};
struct PeerTubeUser
{
    QString name;
    QList<PeerTubeChannel> channels;
};
// The user and the channels of GET /api/v1/users/me.
PeerTubeUser peerTubeUser(const QByteArray &reply);
// The body of POST /api/v1/videos/upload-resumable: channel, name, file name (no folders),
// privacy, description and tags, as JSON.
QByteArray peerTubeVideoResource(const PublishRequest &request);
// The page of the uploaded video, from the final reply; invalid when the reply names none.
QUrl peerTubeWatchUrl(const QUrl &instance, const QByteArray &reply);

// ---- The resumable protocol both speak

// How many bytes the service holds, from the Range header of a 308 answer ("bytes=0-N" gives
// N + 1; none at all gives 0); -1 for anything else.
qint64 heldBytes(const QByteArray &range);
// The upload session of a Location header, resolved against the address `start` it answered
// (PeerTube writes "//host/path"); invalid unless it lies on the very server `start` names
// (scheme, host and port), so no token or video ever goes anywhere else.
QUrl sessionAddress(const QUrl &start, const QByteArray &location);

// What a service said when it refused: its reason code ("quotaExceeded", "quota_reached",
// "invalid_grant") and its message, without markup.
struct ServiceRefusal
{
    QString reason;
    QString message;
};
ServiceRefusal serviceRefusal(const QByteArray &body);
