#include "facebookrequests.h"

#include "servicesettings.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString queryValue(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QUrl facebookRedirectPage(const QUrl &web)
{
    return withPath(web, QStringLiteral("/connect/login_success.html"));
}

QUrl facebookLoginUrl(const QUrl &graph, const QString &appId, const QUrl &redirect)
{
    const QString scope = QStringLiteral("scope=user_photos,user_videos,"
                                         "user_activities,user_groups,user_interests,"
                                         "user_likes,user_notes,user_online_presence,"
                                         "user_status,read_friendlists,read_requests,"
                                         "offline_access,friends_activities,friends_events,friends_groups,"
                                         "friends_likes,friends_notes,"
                                         "friends_online_presence,publish_stream,read_mailbox");
    QUrl url = withPath(graph, QStringLiteral("/oauth/authorize"));
    url.setQuery(QStringLiteral("client_id=") + appId + QStringLiteral("&redirect_uri=") +
                 redirect.toString() + QStringLiteral("&type=user_agent&display=popup&") + scope);
    return url;
}

QUrl facebookFirstUseUrl(const QUrl &graph, const QString &appId, const QUrl &redirect)
{
    QUrl url = withPath(graph, QStringLiteral("/oauth/authorize"));
    url.setQuery(QStringLiteral("client_id=") + appId + QStringLiteral("&redirect_uri=") +
                 redirect.toString());
    return url;
}

QUrl facebookUploadUrl(const QUrl &videoHost, const QString &title, const QString &description,
                       const QString &token)
{
    QUrl url = withPath(videoHost, QStringLiteral("/me/videos"));
    url.setQuery(QStringLiteral("title=") + queryValue(title) + QStringLiteral("&description=") +
                 queryValue(description) + QStringLiteral("&access_token=") + token);
    return url;
}

QByteArray facebookBoundary(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss")).toUtf8().toBase64();
}

QByteArray facebookPartHead(const QByteArray &boundary, const QString &path)
{
    const QFileInfo file(path);
    QByteArray name;
    for (const char byte : file.fileName().toUtf8()) {
        if (byte == '"')
            name += "%22";
        else if (byte == '\r')
            name += "%0D";
        else if (byte == '\n')
            name += "%0A";
        else
            name += byte;
    }
    return "--" + boundary + "\r\n" + "Content-Disposition: form-data; filename=\"" + name + "\"\r\n" +
           "Content-Type: video/" + file.suffix().toUtf8() + "\r\n\r\n";
}

QByteArray facebookPartTail(const QByteArray &boundary)
{
    return "\r\n--" + boundary + "--\r\n";
}

QByteArray facebookUploadBody(const QByteArray &boundary, const QString &path)
{
    QByteArray body = facebookPartHead(boundary, path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Read straight into the body: a video is big, and a second copy of it is not needed.
        const qint64 start = body.size();
        body.resize(start + file.size());
        const qint64 read = file.read(body.data() + start, file.size());
        body.resize(start + qMax<qint64>(read, 0));
    }
    body += facebookPartTail(boundary);
    return body;
}

QNetworkRequest facebookUploadRequest(const QUrl &address, const QByteArray &boundary, qint64 bodySize)
{
    QNetworkRequest request(address);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.setRawHeader("Content-Length", QByteArray::number(bodySize));
    return request;
}
