#include "twitterrequests.h"

#include "servicesettings.h"

#include <QFileInfo>
#include <QRegularExpression>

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
    const QByteArray delimiter = "--" + twitterBoundary() + "\r\n";
    const QFileInfo file(path);
    QByteArray body;
    body += delimiter;
    body +=
        "Content-Disposition: form-data; name=\"media\"; filename=\"" + file.baseName().toLatin1() + "\"\r\n";
    body += "Content-Type: video/" + file.suffix().toLatin1() + "\r\n\r\n";
    body += video + "\r\n";
    body += delimiter;
    body += "Content-Disposition: form-data; name=\"username\"\r\n\r\n" + userName.toLatin1() + "\r\n";
    body += delimiter;
    body += "Content-Disposition: form-data; name=\"password\"\r\n\r\n" + password.toLatin1() + "\r\n";
    body += "--" + twitterBoundary() + "--\r\n";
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
