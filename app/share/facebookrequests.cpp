/*
 * Builds Facebook login and video-upload requests from their inputs alone. The login half builds
 * the authorize URLs. It also reads the address the login view reached into a token outcome, a
 * refusal, or the default kind. The upload half builds the /me/videos URL and a multipart body
 * with one part holding the whole file. facebookUploadBody joins facebookPartHead, the file bytes
 * and facebookPartTail; facebookUploadRequest must get the same boundary and that body's size.
 */
#include "facebookrequests.h"

#include "multipart.h"
#include "servicesettings.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString queryValue(const QString &text)
{
    // Percent-encodes every reserved character, so a title "a&b c" becomes a%26b%20c and cannot
    // split the query.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

int effectivePort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool samePage(const QUrl &address, const QUrl &page)
{
    // Matches scheme, host, port and encoded path only. Query and fragment are ignored, and an
    // address carrying user info never matches.
    return address.isValid() && address.scheme().compare(page.scheme(), Qt::CaseInsensitive) == 0 &&
           address.host().compare(page.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(address) == effectivePort(page) &&
           address.path(QUrl::FullyEncoded) == page.path(QUrl::FullyEncoded) && address.userInfo().isEmpty();
}

bool isPrintableToken(const QString &token)
{
    // A token must be non-empty and made only of printable ASCII, with no spaces.
    if (token.isEmpty())
        return false;
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

const QString deniedQuery = QStringLiteral(
    "error_reason=user_denied&error=access_denied&error_description=The+user+denied+your+request.");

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

FacebookLoginOutcome facebookLoginOutcome(const QUrl &address, const QUrl &redirect)
{
    FacebookLoginOutcome outcome;
    // Only an address on the redirect page itself, whose fragment starts with access_token=, can
    // yield a token.
    if (samePage(address, redirect)) {
        const QString marker = QStringLiteral("access_token=");
        // As a person reads it: the view hands "|" over as "%7C".
        const QString fragment = address.fragment(QUrl::FullyDecoded);
        if (address.hasFragment() && fragment.startsWith(marker)) {
            const QString token = fragment.mid(marker.size());
            // A token holding spaces or control characters gives the default outcome, not a token.
            if (!isPrintableToken(token))
                return outcome;
            outcome.kind = FacebookLoginOutcome::Token;
            outcome.token = token;
            // Token "A|B-123|C" splits on | into A, B-123 and C. The second piece splits on - into
            // B and 123, so profileId is 123. Without a second piece or a dash, profileId stays
            // empty.
            const QStringList pieces = token.split(QLatin1Char('|'));
            if (pieces.size() > 1 && !pieces.at(1).isEmpty()) {
                const QStringList idPieces = pieces.at(1).split(QLatin1Char('-'));
                if (idPieces.size() > 1)
                    outcome.profileId = idPieces.at(1);
            }
            return outcome;
        }
    }
    // The service sends a refusal back to the redirect page the login named; its plain HTTP
    // form is taken as well.
    QUrl plain = redirect;
    plain.setScheme(QStringLiteral("http"));
    // A refusal needs no fragment and a query exactly equal to deniedQuery; any other address
    // keeps the default kind.
    if ((samePage(address, redirect) || samePage(address, plain)) && !address.hasFragment() &&
        address.query(QUrl::FullyEncoded) == deniedQuery)
        outcome.kind = FacebookLoginOutcome::Denied;
    return outcome;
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
    // The boundary is the time as HH:mm:ss in base64, so two bodies built in the same second share
    // it.
    return time.toString(QStringLiteral("HH:mm:ss")).toUtf8().toBase64();
}

QByteArray facebookPartHead(const QByteArray &boundary, const QString &path)
{
    return multipartPartHead(boundary,
                             {{"Content-Disposition", formDataDisposition({}, QFileInfo(path).fileName())},
                              {"Content-Type", mediaTypeForFile(path)}});
}

QByteArray facebookPartTail(const QByteArray &boundary)
{
    return multipartClose(boundary);
}

QByteArray facebookUploadBody(const QByteArray &boundary, const QString &path)
{
    QByteArray body = facebookPartHead(boundary, path);
    QFile file(path);
    // A file that cannot be opened still yields a body with head and tail and no content.
    if (file.open(QIODevice::ReadOnly)) {
        // Read straight into the body: a video is big, and a second copy of it is not needed.
        const qint64 start = body.size();
        body.resize(start + file.size());
        const qint64 read = file.read(body.data() + start, file.size());
        // If the read fails (-1) or comes up short, the body is cut back to the bytes actually
        // read, so the tail follows them directly.
        body.resize(start + qMax<qint64>(read, 0));
    }
    body += facebookPartTail(boundary);
    return body;
}

QNetworkRequest facebookUploadRequest(const QUrl &address, const QByteArray &boundary, qint64 bodySize)
{
    QNetworkRequest request(address);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    // Content-Length comes from bodySize as passed, so it must equal the size of the body that is
    // sent.
    request.setRawHeader("Content-Length", QByteArray::number(bodySize));
    return request;
}
