/*
 * Blocks on a reply in a nested event loop, posts bodies through a device that cannot be rewound,
 * so a dropped connection cannot send them twice, and turns a failed reply into words for the
 * user. replyFailureText looks first at the StallGuard attached to the reply, then at a refused
 * resend, then at the service's own message from serviceMessage, and only then at the network
 * layer's error text.
 */
#include "replywait.h"

#include "stallguard.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <cstring>

bool waitForReply(QNetworkReply *reply, int timeoutMs)
{
    // A reply that has already finished will not emit finished again, so the loop would sit until
    // the timer ran out, or forever when there is no limit.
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
    // On a timeout this returns false while the reply is still running; aborting it is left to the
    // caller.
    loop.exec();
    return reply->isFinished();
}

namespace {

// A body that can be read once: the network layer cannot rewind it to send it again.
class OnceOnlyBody : public QIODevice
{
public:
    OnceOnlyBody(const QByteArray &bytes, QObject *parent)
        : QIODevice(parent)
        , bytes(bytes)
    {
        open(QIODevice::ReadOnly);
    }
    // Being sequential, and refusing reset and seek, keeps the network layer from rewinding this
    // body to resend it on a new connection.
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    // What readData has not handed out yet, plus whatever the base class already holds in its
    // buffer.
    qint64 bytesAvailable() const override { return bytes.size() - at + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return at >= bytes.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(bytes.size()) - at);
        // -1 at the end tells QIODevice the data is over, rather than a read of zero bytes.
        if (count <= 0)
            return -1;
        std::memcpy(data, bytes.constData() + at, size_t(count));
        at += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray bytes;
    qint64 at = 0;
};

} // namespace

QNetworkReply *postOnce(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &body)
{
    // A sequential device has no size of its own, so the length has to be given here; not
    // buffering keeps the layer from keeping a copy it could send again.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // Made without a parent and given to the reply afterwards, so it is deleted with the reply and
    // lives exactly as long as the upload does.
    auto *device = new OnceOnlyBody(body, nullptr);
    QNetworkReply *reply = manager->post(request, device);
    device->setParent(reply);
    return reply;
}

QString serviceMessage(const QByteArray &body)
{
    // Long pages are cut: a message box is no place for a whole document.
    constexpr int longest = 400;
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isObject()) {
        // Tried in this order, the first string found wins; an object value such as
        // {"error":{"message":"Quota"}} gives its inner message.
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
    // Tags are stripped only when the body begins with "<": "<p>Quota <b>full</b></p>" ends as
    // "Quota full", while plain text that merely contains "<" keeps it.
    if (text.trimmed().startsWith(QLatin1Char('<')))
        text.replace(markup, QStringLiteral(" "));
    return text.replace(space, QStringLiteral(" ")).trimmed().left(longest);
}

QString replyFailureText(const QNetworkReply *reply, const QByteArray &body)
{
    const StallGuard *guard = StallGuard::of(reply);
    // A stall is reported with its guard's own text, ahead of whatever error the aborted reply
    // carries.
    if (guard && guard->hasStalled())
        return guard->failureText();
    if (reply->error() == QNetworkReply::ContentReSendError)
        return QStringLiteral("%1: the connection broke off before the service answered. The request was not "
                              "sent again: look at the service before you try again.")
            .arg(guard ? guard->service() : QStringLiteral("The service"));
    const QString message = serviceMessage(body);
    return message.isEmpty() ? reply->errorString() : message;
}
