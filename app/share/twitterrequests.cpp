#include "twitterrequests.h"

#include "multipart.h"
#include "servicesettings.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A value of a field: a line break in it could start a delimiter line of its own.
QByteArray withoutLineBreaks(QByteArray value)
{
    value.replace('\r', "").replace('\n', "");
    return value;
}

} // namespace

QByteArray twitterBoundary()
{
    return QByteArrayLiteral("------------------------------ell-tj-lfu-lqdwjc");
}

QNetworkRequest twitterUploadRequest(const QUrl &relay)
{
    QNetworkRequest request(withPath(relay, QStringLiteral("/api/uploadAndPost")));
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + twitterBoundary());
    request.setRawHeader("Host", hostHeader(relay));
    return request;
}

QByteArray twitterUploadBody(const QString &path, const QByteArray &video, const QString &userName,
                             const QString &password)
{
    const QByteArray boundary = twitterBoundary();
    const QFileInfo file(path);
    QByteArray body;
    // The relay's field is the name without its suffixes.
    body +=
        multipartPartHead(boundary, {{"Content-Disposition", formDataDisposition("media", file.baseName())},
                                     {"Content-Type", mediaTypeForFile(path)}});
    body += video + "\r\n";
    body += multipartPartHead(boundary, {{"Content-Disposition", "form-data; name=\"username\""}});
    body += withoutLineBreaks(userName.toLatin1()) + "\r\n";
    body += multipartPartHead(boundary, {{"Content-Disposition", "form-data; name=\"password\""}});
    body += withoutLineBreaks(password.toLatin1()) + "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}

QString relayRefusal(const QByteArray &body)
{
    QString text = QString::fromLatin1(body);
    text.remove(QStringLiteral("\r\n"));
    text.remove(QLatin1Char('\n'));
    static const QRegularExpression status(QStringLiteral("<rsp stat=\"(\\S+)\">"));
    const QRegularExpressionMatch statusMatch = status.match(text);
    if (!statusMatch.hasMatch() || statusMatch.captured(1) == QLatin1String("ok"))
        return {};
    static const QRegularExpression refusal(QStringLiteral("<err .* msg=\"([^\"]*)\""));
    const QString message = refusal.match(text).captured(1);
    // A status other than ok is a refusal even when the relay gives no reason for it.
    return message.isEmpty() ? statusMatch.captured(1) : message;
}
