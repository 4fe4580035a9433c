/*
 * Gathers the service-specific rules and formats the publishing code relies on. It checks a
 * PublishRequest against each service's limits, sizes upload pieces, builds YouTube and PeerTube
 * addresses and JSON metadata, and reads the services' replies. Values taken from a reply are
 * narrowed before use: ids must be plain letters, digits, "-" and "_", names lose control
 * characters and are cut to a length, and a body that is not a JSON object reads as empty. The
 * resumable-protocol helpers at the end parse Range headers, resolve session addresses that must
 * stay on the starting server, and turn error bodies into a reason and a message.
 */
#include "publishrequests.h"

#include "replywait.h"
#include "servicesettings.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QUrlQuery>

namespace {

// YouTube pieces must be whole multiples of 256 KiB.
constexpr qint64 youTubePieceUnit = 256 * 1024;
// Any configured piece size is first bounded to 1 KiB through 1 GiB.
constexpr qint64 smallestPiece = 1024;
constexpr qint64 largestPiece = qint64(1) << 30;
// A refusal message is cut to 400 characters once its markup is removed.
constexpr int longestMessage = 400;

QJsonObject jsonObject(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Invalid JSON, an array or an empty body all give an empty object, so every lookup on it
    // returns an empty string.
    return document.isObject() ? document.object() : QJsonObject();
}

QString stringOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A value of another JSON type reads as empty: "id": 5 gives "", not "5".
    return value.isString() ? value.toString() : QString();
}

// Letters, digits, "-" and "_": what may go into an address as it is.
bool isPlainId(const QString &id, int longest = 64)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // An empty id, or one longer than `longest` characters, is refused even if every character is
    // plain.
    return !id.isEmpty() && id.size() <= longest && plain.match(id).hasMatch();
}

bool isControl(QChar c)
{
    // Covers the C0 and C1 controls, which include "\n" and "\t", format characters such as bidi
    // marks, and the Unicode line and paragraph separators.
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Whether `text` holds a control character other than those in `allowed`.
bool holdsControl(const QString &text, const QString &allowed = QString())
{
    for (const QChar c : text) {
        if (isControl(c) && !allowed.contains(c))
            return true;
    }
    return false;
}

QString withoutControls(const QString &text)
{
    QString clean;
    for (const QChar c : text) {
        if (!isControl(c))
            clean += c;
    }
    return clean;
}

QString withoutMarkup(QString text)
{
    // Tags are removed and whitespace runs collapsed before control characters are dropped, so a
    // newline becomes a space instead of joining two words. For example, "<p>Quota\n exceeded</p>"
    // becomes "Quota exceeded".
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    text.replace(markup, QString());
    return withoutControls(text.replace(space, QStringLiteral(" ")).trimmed()).left(longestMessage);
}

QJsonArray tagArray(const QStringList &tags)
{
    QJsonArray array;
    for (const QString &tag : tags)
        array.append(tag);
    return array;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

QString publishServiceName(PublishService service)
{
    return service == PublishService::YouTube ? QStringLiteral("YouTube") : QStringLiteral("PeerTube");
}

QStringList parseTags(const QString &typed)
{
    QStringList tags;
    // For example, "cats, ,red fox," gives ["cats", "red fox"]. Empty pieces are dropped, and
    // duplicates are kept.
    for (const QString &piece : typed.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty())
            tags << tag;
    }
    return tags;
}

Outcome checkPublishRequest(PublishService service, const PublishRequest &request)
{
    // The checks run in order and the first failure is returned: the file, the title, control
    // characters, then the service's own limits.
    const QFileInfo file(request.path);
    if (request.path.isEmpty() || !file.isFile())
        return Outcome::failure(
            QStringLiteral("Select a video first: \"%1\" is no video file.").arg(request.path));
    if (!file.isReadable())
        return Outcome::failure(QStringLiteral("\"%1\" cannot be read.").arg(file.fileName()));
    if (file.size() == 0)
        return Outcome::failure(QStringLiteral("\"%1\" is empty.").arg(file.fileName()));

    // Lengths are measured on the trimmed title, while control characters are looked for in the
    // untrimmed one.
    const QString title = request.title.trimmed();
    if (title.isEmpty())
        return Outcome::failure(QStringLiteral("Please enter a title for the video."));
    if (holdsControl(request.title))
        return Outcome::failure(QStringLiteral("The title holds a line break or another control character."));
    if (holdsControl(request.description, QStringLiteral("\n\t")))
        return Outcome::failure(QStringLiteral("The description holds a control character."));
    for (const QString &tag : request.tags) {
        if (holdsControl(tag))
            return Outcome::failure(QStringLiteral("A tag holds a control character."));
    }

    if (service == PublishService::YouTube) {
        // The length counts UTF-16 code units, the same way QString::size() does.
        if (title.size() > 100)
            return Outcome::failure(
                QStringLiteral("YouTube takes titles of at most 100 characters; this one has %1.")
                    .arg(title.size()));
        if (title.contains(QLatin1Char('<')) || title.contains(QLatin1Char('>')) ||
            request.description.contains(QLatin1Char('<')) || request.description.contains(QLatin1Char('>')))
            return Outcome::failure(
                QStringLiteral("YouTube takes no \"<\" or \">\" in a title or a description."));
        // The description limit is counted in UTF-8 bytes, not characters.
        if (request.description.toUtf8().size() > 5000)
            return Outcome::failure(QStringLiteral("YouTube takes descriptions of at most 5000 bytes."));
        // YouTube counts a tag with a space as if it stood in quotes, and the commas between.
        int tagLength = 0;
        for (const QString &tag : request.tags)
            tagLength += int(tag.size()) + (tag.contains(QLatin1Char(' ')) ? 2 : 0) + 1;
        if (tagLength - 1 > 500)
            return Outcome::failure(QStringLiteral("YouTube takes at most 500 characters of tags."));
        return Outcome::success();
    }

    if (title.size() < 3 || title.size() > 120)
        return Outcome::failure(
            QStringLiteral("PeerTube takes names of 3 to 120 characters; this one has %1.")
                .arg(title.size()));
    if (request.description.size() > 10000)
        return Outcome::failure(QStringLiteral("PeerTube takes descriptions of at most 10000 characters."));
    if (request.tags.size() > 5)
        return Outcome::failure(QStringLiteral("PeerTube takes at most 5 tags."));
    for (const QString &tag : request.tags) {
        if (tag.size() < 2 || tag.size() > 30)
            return Outcome::failure(
                QStringLiteral("PeerTube takes tags of 2 to 30 characters: \"%1\".").arg(tag));
    }
    // A channel is required only for PeerTube; YouTube returns before this check.
    if (request.channelId <= 0)
        return Outcome::failure(QStringLiteral("Choose the PeerTube channel the video goes to."));
    return Outcome::success();
}

qint64 pieceSize(PublishService service, qint64 configured)
{
    // For example, a configured 5,000,000 stays 5,000,000 after bounding; YouTube rounds it down
    // to 19 × 262144 = 4,980,736. A configured 100 becomes 1024, which YouTube raises to 262144
    // and PeerTube keeps.
    const qint64 size = qBound(smallestPiece, configured, largestPiece);
    if (service == PublishService::YouTube)
        return qMax(youTubePieceUnit, size / youTubePieceUnit * youTubePieceUnit);
    return size;
}

qint64 configuredPieceSize()
{
    const QSettings settings(QStringLiteral("orvantis"), QStringLiteral("Publish"));
    // The default is 8 MiB. It is read from the shared "Publish" settings, not from a per-account
    // file.
    return settings.value(QStringLiteral("pieceSize"), qint64(8) * 1024 * 1024).toLongLong();
}

// ---- YouTube

QUrl youTubeAuthorizationUrl()
{
    return serviceUrl("googleAccounts", QStringLiteral("/o/oauth2/v2/auth"));
}

QUrl youTubeTokenUrl()
{
    return serviceUrl("googleOAuth", QStringLiteral("/token"));
}

QUrl youTubeRevokeUrl()
{
    return serviceUrl("googleOAuth", QStringLiteral("/revoke"));
}

QUrl youTubeUploadUrl()
{
    // The query asks for the resumable protocol and says the metadata body carries the snippet and
    // status parts.
    QUrl url = serviceUrl("youTubeApi", QStringLiteral("/upload/youtube/v3/videos"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uploadType"), QStringLiteral("resumable"));
    query.addQueryItem(QStringLiteral("part"), QStringLiteral("snippet,status"));
    url.setQuery(query);
    return url;
}

QByteArray youTubeVideoResource(const PublishRequest &request)
{
    // Indexed by int(request.privacy), so only the values 0 to 2 have a name here.
    static const char *const privacy[] = {"private", "unlisted", "public"};
    // The title is trimmed here, the same way checkPublishRequest measured it.
    QJsonObject snippet{{"title", request.title.trimmed()},
                        {"description", request.description},
                        // People & Blogs, the category the studio has always filed videos under.
                        {"categoryId", "22"}};
    // The tags key is left out entirely when there are no tags.
    if (!request.tags.isEmpty())
        snippet.insert("tags", tagArray(request.tags));
    const QJsonObject status{{"privacyStatus", QLatin1String(privacy[int(request.privacy)])}};
    return QJsonDocument(QJsonObject{{"snippet", snippet}, {"status", status}})
        .toJson(QJsonDocument::Compact);
}

QString youTubeVideoId(const QByteArray &reply)
{
    const QString id = stringOf(jsonObject(reply), "id");
    // An id that is not plain becomes empty, and youTubeWatchUrl() then returns an invalid URL for
    // it.
    return isPlainId(id) ? id : QString();
}

QString youTubeChannelTitle(const QByteArray &reply)
{
    const QJsonObject snippet = jsonObject(reply).value(QLatin1String("snippet")).toObject();
    // The channel title comes from the reply's snippet, loses its control characters and is cut to
    // 200 characters.
    return withoutControls(stringOf(snippet, "channelTitle")).left(200);
}

QUrl youTubeWatchUrl(const QString &videoId)
{
    // Only a plain id reaches the query, so it needs no percent-encoding.
    if (!isPlainId(videoId))
        return {};
    QUrl url = serviceUrl("youTubeSite", QStringLiteral("/watch"));
    url.setQuery(QStringLiteral("v=") + videoId);
    return url;
}

// ---- PeerTube

InstanceAddress peerTubeInstance(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {{},
                QStringLiteral("Type the address of your PeerTube instance, such as peertube.example.org.")};
    for (const QChar c : text) {
        if (isControl(c) || c.isSpace())
            return {{}, QStringLiteral("The instance address holds a space or a control character.")};
    }
    // Text without a scheme is read as https. StrictMode refuses malformed percent-encoding
    // instead of repairing it.
    const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text,
                   QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return {{}, QStringLiteral("\"%1\" is no address of a server.").arg(text)};
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return {{}, QStringLiteral("PeerTube is reached over https, not %1.").arg(url.scheme())};
    if (!url.userInfo().isEmpty())
        return {{}, QStringLiteral("Leave the user name out of the instance address: type it below.")};
    // Only an empty path or "/" passes.
    if (url.hasQuery() || url.hasFragment() || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return {{},
                QStringLiteral("Type the instance's address alone, such as peertube.example.org, without a "
                               "path.")};
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host()))
        return {
            {},
            QStringLiteral("Plain http would send your password and your tokens unencrypted: use https://%1.")
                .arg(url.authority())};
    // The origin is rebuilt from scheme, host and port alone, which drops a trailing "/". When no
    // port was typed, the port is -1.
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host());
    origin.setPort(url.port());
    return {origin, QString()};
}

QUrl peerTubeUrl(const QUrl &instance, const QString &path)
{
    return withPath(instance, path);
}

PeerTubeClient peerTubeClient(const QByteArray &reply)
{
    // Both the client id and the secret must be 1 to 128 letters or digits; otherwise the pair is
    // returned empty.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,128}$"));
    const QJsonObject object = jsonObject(reply);
    const QString id = stringOf(object, "client_id");
    const QString secret = stringOf(object, "client_secret");
    if (!plain.match(id).hasMatch() || !plain.match(secret).hasMatch())
        return {};
    return {id, secret};
}

PeerTubeUser peerTubeUser(const QByteArray &reply)
{
    const QJsonObject object = jsonObject(reply);
    PeerTubeUser user;
    user.name = withoutControls(stringOf(object, "username")).left(100);
    for (const QJsonValue &value : object.value(QLatin1String("videoChannels")).toArray()) {
        const QJsonObject channel = value.toObject();
        // JSON numbers arrive as doubles. A missing id, 0, 12.5 or one of 9e15 or more is skipped,
        // and only whole values from 1 up are kept.
        const double id = channel.value(QLatin1String("id")).toDouble(0);
        if (id < 1 || id > 9e15 || id != qint64(id))
            continue;
        user.channels.append({qint64(id), withoutControls(stringOf(channel, "name")).left(100),
                              withoutControls(stringOf(channel, "displayName")).left(100)});
    }
    return user;
}

QByteArray peerTubeVideoResource(const PublishRequest &request)
{
    // PeerTube's own numbers for the three.
    static const int privacy[] = {3, 2, 1};
    // channelId goes in as a double because QJsonValue holds every number that way.
    QJsonObject video{{"channelId", double(request.channelId)},
                      {"name", request.title.trimmed()},
                      {"filename", QFileInfo(request.path).fileName()},
                      {"privacy", privacy[int(request.privacy)]}};
    // The description key is left out when the description is empty.
    if (!request.description.isEmpty())
        video.insert("description", request.description);
    if (!request.tags.isEmpty())
        video.insert("tags", tagArray(request.tags));
    return QJsonDocument(video).toJson(QJsonDocument::Compact);
}

QUrl peerTubeWatchUrl(const QUrl &instance, const QByteArray &reply)
{
    const QJsonObject video = jsonObject(reply).value(QLatin1String("video")).toObject();
    // The shortUUID is tried first, then the uuid, then the numeric id. For example, a video with
    // only "id": 42 gets the link instance + "/w/42".
    QString id = stringOf(video, "shortUUID");
    if (!isPlainId(id))
        id = stringOf(video, "uuid");
    if (!isPlainId(id)) {
        const double number = video.value(QLatin1String("id")).toDouble(0);
        id = number >= 1 && number < 9e15 ? QString::number(qint64(number)) : QString();
    }
    if (!isPlainId(id))
        return {};
    return withPath(instance, QStringLiteral("/w/") + id);
}

// ---- The resumable protocol

qint64 heldBytes(const QByteArray &range)
{
    // An empty Range header means the service holds nothing yet, which is 0 bytes.
    if (range.isEmpty())
        return 0;
    // Only a range starting at 0 is accepted. For example, "bytes=0-1048575" gives 1048576, while
    // "bytes=100-200" or any other shape gives -1. Eighteen digits plus one cannot overflow
    // qint64.
    static const QRegularExpression held(QStringLiteral("^bytes=0-([0-9]{1,18})$"));
    const QRegularExpressionMatch match = held.match(QString::fromLatin1(range.trimmed()));
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const qint64 last = match.captured(1).toLongLong(&ok);
    return ok ? last + 1 : -1;
}

QUrl sessionAddress(const QUrl &start, const QByteArray &location)
{
    // A byte below 0x21 (the controls and space) or DEL rejects the whole address.
    for (const char c : location) {
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f)
            return {};
    }
    const QUrl relative = QUrl::fromEncoded(location, QUrl::StrictMode);
    if (location.isEmpty() || !relative.isValid())
        return {};
    // A relative Location such as "/upload?id=x" resolves onto the starting server. An absolute
    // one that names another scheme, host or effective port, or carries user info, is refused.
    const QUrl session = start.resolved(relative);
    if (!session.isValid() || !session.userInfo().isEmpty() ||
        session.scheme().compare(start.scheme(), Qt::CaseInsensitive) != 0 ||
        session.host().compare(start.host(), Qt::CaseInsensitive) != 0 ||
        defaultPort(session) != defaultPort(start))
        return {};
    return session;
}

ServiceRefusal serviceRefusal(const QByteArray &body)
{
    const QJsonObject object = jsonObject(body);
    ServiceRefusal refusal;
    const QJsonValue error = object.value(QLatin1String("error"));
    // The three shapes are tried in order; the first that matches decides both the reason and the
    // message.
    if (error.isObject()) {
        // Google's APIs: {"error": {"code": 403, "message": "...", "errors": [{"reason": "..."}]}}
        const QJsonObject details = error.toObject();
        refusal.message = stringOf(details, "message");
        // The reason comes from the first entry of "errors". A missing or empty array reads as an
        // empty object, and then "status" is used instead.
        refusal.reason =
            stringOf(details.value(QLatin1String("errors")).toArray().at(0).toObject(), "reason");
        if (refusal.reason.isEmpty())
            refusal.reason = stringOf(details, "status");
    } else if (!stringOf(object, "code").isEmpty()) {
        // PeerTube's problem documents: the code, and the words in "detail" (and "error").
        refusal.reason = stringOf(object, "code");
        for (const char *key : {"detail", "error", "title"}) {
            refusal.message = stringOf(object, key);
            if (!refusal.message.isEmpty())
                break;
        }
    } else if (error.isString()) {
        // OAuth 2.0 token endpoints.
        refusal.reason = error.toString();
        refusal.message = stringOf(object, "error_description");
    }
    // The fallback text is used only when no known shape gave either a reason or a message.
    if (refusal.message.isEmpty() && refusal.reason.isEmpty())
        refusal.message = serviceMessage(body);
    // A reason that is not a plain id of at most 80 characters is dropped, while the message is
    // kept.
    refusal.reason = isPlainId(refusal.reason, 80) ? refusal.reason : QString();
    refusal.message = withoutMarkup(refusal.message);
    return refusal;
}
