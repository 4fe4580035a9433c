#include "youtuberequests.h"

#include "multipart.h"
#include "servicesettings.h"

#include <QFileInfo>

namespace {

QByteArray formValue(const QString &text)
{
    // An e-mail address keeps its "@", so ordinary accounts go out exactly as typed.
    return text.toUtf8().toPercentEncoding("@");
}

// RFC 7235 token68 without its trailing "=": what an Authorization header's token may hold.
bool isToken68(const QByteArray &token)
{
    for (const char c : token) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/';
        if (!ok)
            return false;
    }
    return true;
}

QByteArray xmlText(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

QNetworkRequest youTubeLoginRequest(const QUrl &accounts)
{
    QNetworkRequest request(withPath(accounts, QStringLiteral("/youtube/accounts/ClientLogin")));
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    return request;
}

QByteArray youTubeLoginBody(const QString &userName, const QString &password)
{
    return "Email=" + formValue(userName) + "&Passwd=" + formValue(password) + "&service=youtube&source=test";
}

QByteArray clientLoginToken(const QByteArray &reply)
{
    QList<QByteArray> lines = reply.split('\n');
    // The text after the final line break is no line; a reply that ends without one keeps
    // its last line.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {};
    const QList<QByteArray> pieces = lines.last().trimmed().split('=');
    if (pieces.size() < 2)
        return {};
    // The token goes into the Authorization header: only the characters of a token there,
    // so a CR, a quote or a space in a reply can never make a header of it.
    const QByteArray &token = pieces.at(1);
    return isToken68(token) ? token : QByteArray();
}

QByteArray youTubeEntry(const QString &title, const QString &description, const QString &tags)
{
    const QList<QByteArray> lines{
        "<?xml version=\"1.0\"?>",
        "<entry xmlns=\"http://www.w3.org/2005/Atom\"",
        "xmlns:media=\"http://search.yahoo.com/mrss/\"",
        "xmlns:yt=\"http://gdata.youtube.com/schemas/2007\">",
        "<media:group>",
        "<media:title type=\"plain\">" + xmlText(title) + "</media:title>",
        "<media:description type=\"plain\">",
        xmlText(description),
        "</media:description>",
        "<media:category scheme=\"http://gdata.youtube.com/schemas/2007/categories.cat\">People",
        "</media:category>",
        "<media:keywords>" + xmlText(tags) + "</media:keywords>",
        "</media:group>",
        "</entry>",
    };
    QByteArray entry;
    for (const QByteArray &line : lines)
        entry += line + "\r\n";
    return entry;
}

QByteArray youTubeBoundary()
{
    return QByteArrayLiteral("c86cddB1");
}

QByteArray youTubeUploadBody(const QByteArray &entry, const QByteArray &video)
{
    const QByteArray boundary = youTubeBoundary();
    return multipartPartHead(boundary, {{"Content-Type", "application/atom+xml; charset=UTF-8"}}) + entry +
           multipartPartHead(boundary,
                             {{"Content-Type", "video/mpeg"}, {"Content-Transfer-Encoding", "binary"}}) +
           video + multipartClose(boundary);
}

QByteArray youTubeSlug(const QString &path)
{
    QByteArray slug;
    for (const char byte : QFileInfo(path).fileName().toUtf8()) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value <= 0x7e && byte != '%')
            slug += byte;
        else
            slug += '%' + QByteArray::number(value, 16).toUpper().rightJustified(2, '0');
    }
    return slug;
}

QNetworkRequest youTubeUploadRequest(const QUrl &uploads, const QByteArray &token,
                                     const QByteArray &developerKey, const QString &path, qint64 bodySize)
{
    QNetworkRequest request(withPath(uploads, QStringLiteral("/feeds/api/users/default/uploads")));
    request.setRawHeader("Host", hostHeader(uploads));
    // A token or key read back from a settings file is the file's: one that could end its
    // header line is not sent.
    request.setRawHeader("Authorization", "GoogleLogin auth=" + (isToken68(token) ? token : QByteArray()));
    request.setRawHeader("GData-Version", "2");
    request.setRawHeader("X-GData-Key",
                         "key=" + (isSafeHeaderValue(developerKey) ? developerKey : QByteArray()));
    request.setRawHeader("Slug", youTubeSlug(path));
    request.setRawHeader("Content-Type", "multipart/related; boundary=\"" + youTubeBoundary() + "\"");
    request.setRawHeader("Connection", "close");
    request.setRawHeader("Content-Length", QByteArray::number(bodySize));
    return request;
}
