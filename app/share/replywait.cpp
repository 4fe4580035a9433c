#include "replywait.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

bool waitForReply(QNetworkReply *reply, int timeoutMs)
{
    if (reply->isFinished())
        return true;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    if (timeoutMs > 0) {
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
    }
    loop.exec();
    return reply->isFinished();
}

QString serviceMessage(const QByteArray &body)
{
    // Long pages are cut: a message box is no place for a whole document.
    constexpr int longest = 400;
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isObject()) {
        for (const char *key : {"message", "error_description", "error"}) {
            const QJsonValue value = json.object().value(QLatin1String(key));
            if (value.isString())
                return value.toString().left(longest);
            if (value.isObject() && value.toObject().value(QLatin1String("message")).isString())
                return value.toObject().value(QLatin1String("message")).toString().left(longest);
        }
    }
    QString text = QString::fromUtf8(body);
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    if (text.trimmed().startsWith(QLatin1Char('<')))
        text.replace(markup, QStringLiteral(" "));
    return text.replace(space, QStringLiteral(" ")).trimmed().left(longest);
}

QString replyFailureText(const QNetworkReply *reply, const QByteArray &body)
{
    const QString message = serviceMessage(body);
    return message.isEmpty() ? reply->errorString() : message;
}
