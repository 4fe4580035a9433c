#include "stallguard.h"

#include <QLocale>
#include <QNetworkReply>

#include <atomic>

namespace {

constexpr int usualLimitMs = 120000;
std::atomic<int> processLimitMs{0};

} // namespace

StallGuard::StallGuard(const QString &service, QObject *parent)
    : QObject(parent)
    , serviceName(service)
    , limitValue(limitMs())
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] {
        fired = true;
        emit stalled();
    });
}

int StallGuard::limitMs()
{
    const int set = processLimitMs.load();
    return set > 0 ? set : usualLimitMs;
}

void StallGuard::setLimitMs(int milliseconds)
{
    processLimitMs.store(qMax(0, milliseconds));
}

QString StallGuard::limitText(int milliseconds)
{
    if (milliseconds % 1000 == 0)
        return QStringLiteral("%1 s").arg(milliseconds / 1000);
    return QStringLiteral("%1 s").arg(QLocale::c().toString(milliseconds / 1000.0, 'g', 3));
}

StallGuard *StallGuard::watch(QNetworkReply *reply, const QString &service)
{
    auto *guard = new StallGuard(service, reply);
    const auto progress = [guard] { guard->progress(); };
    connect(reply, &QNetworkReply::uploadProgress, guard, progress);
    connect(reply, &QNetworkReply::downloadProgress, guard, progress);
    connect(reply, &QNetworkReply::metaDataChanged, guard, progress);
    connect(reply, &QNetworkReply::finished, guard, &StallGuard::stop);
    connect(guard, &StallGuard::stalled, reply, &QNetworkReply::abort);
    if (!reply->isFinished())
        guard->start();
    return guard;
}

StallGuard *StallGuard::of(const QNetworkReply *reply)
{
    return reply ? reply->findChild<StallGuard *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void StallGuard::setLimit(int milliseconds)
{
    limitValue = milliseconds > 0 ? milliseconds : limitMs();
    if (timer.isActive())
        timer.start(limitValue);
}

void StallGuard::start()
{
    fired = false;
    timer.start(limitValue);
}

void StallGuard::progress()
{
    if (timer.isActive())
        timer.start(limitValue);
}

void StallGuard::stop()
{
    timer.stop();
}

QString StallGuard::failureText() const
{
    return QStringLiteral("%1 did not respond: nothing was sent or received for %2.")
        .arg(serviceName, limitText(limitValue));
}
