/*
 * Uploads queued videos one at a time, each through its own PublishJob. add appends to waiting and
 * calls next only when current is -1. next takes the oldest entry, and the job's published or
 * failed signal reports the result and calls next again, until the list is empty and idle is
 * emitted.
 */
#include "publishqueue.h"

#include "share/publishaccount.h"
#include "share/publishjob.h"

#include <QFileInfo>
#include <QNetworkAccessManager>

PublishQueue::PublishQueue(PublishAccount *account, QNetworkAccessManager *manager, Privacy privacy,
                           QObject *parent)
    : QObject(parent)
    , account(account)
    , manager(manager)
    , privacy(privacy)
{
}

bool PublishQueue::isIdle() const
{
    return current < 0 && waiting.isEmpty();
}

void PublishQueue::add(int index, const QString &path)
{
    waiting.append({index, path});
    if (current < 0)
        next();
}

void PublishQueue::stop()
{
    waiting.clear();
    if (job)
        job->stop();
    // idle is emitted here only when an upload was running.
    if (current >= 0) {
        current = -1;
        emit idle();
    }
}

void PublishQueue::next()
{
    // deleteLater is used because next runs from inside this job's own signal handler.
    if (job)
        job->deleteLater();
    job = nullptr;
    current = -1;
    if (waiting.isEmpty()) {
        emit idle();
        return;
    }
    const auto [index, path] = waiting.takeFirst();
    current = index;
    PublishRequest request;
    request.path = path;
    request.title = QFileInfo(path).completeBaseName();
    request.privacy = privacy;
    request.channelId = account->channelId;
    job = new PublishJob(account, manager, this);
    int reported = -1;
    connect(job, &PublishJob::progress, this, [this, index, reported](qint64 sent, qint64 total) mutable {
        // With reported at -1, 0% gives 0 > 0 and is skipped. 10% is reported, 25% is reported
        // next, and 100% never is.
        const int percent = total > 0 ? int(sent * 100 / total) : 0;
        // A line every tenth, as the burn-in's.
        if (percent / 10 > reported / 10 && percent < 100) {
            reported = percent;
            emit progress(index, percent);
        }
    });
    connect(job, &PublishJob::published, this, [this, index](const QUrl &link) {
        emit published(index, link, QString());
        next();
    });
    connect(job, &PublishJob::failed, this, [this, index](const QString &message, bool signInNeeded) {
        // A failure passes an empty URL.
        emit published(index, {},
                       signInNeeded ? message + QStringLiteral(" (Sign in in the studio's Publish window.)")
                                    : message);
        next();
    });
    job->start(request);
}
