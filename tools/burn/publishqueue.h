#pragma once

#include "share/publishrequests.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

class PublishAccount;
class PublishJob;
class QNetworkAccessManager;

// Publishes what a batch has burnt, one video after the other while the batch goes on, to the
// account the studio signed in to: each under its file's name as the title, with the privacy
// asked for, to the channel chosen in the studio.
class PublishQueue : public QObject
{
    Q_OBJECT

public:
    PublishQueue(PublishAccount *account, QNetworkAccessManager *manager, Privacy privacy,
                 QObject *parent = nullptr);

    // Publishes the burnt video `path` of the batch's video `index`, after those before it.
    void add(int index, const QString &path);
    bool isIdle() const;
    // Stops the upload under way; it stays kept, to be resumed in the studio's Publish window.
    void stop();

signals:
    // How far the upload of video `index` is, 0 to 100.
    void progress(int index, int percent);
    // `link` is the video's page (possibly invalid); `failure` says why it failed, else empty.
    void published(int index, const QUrl &link, const QString &failure);
    // Nothing waits to be published any more.
    void idle();

private:
    void next();

    QPointer<PublishAccount> account;
    QPointer<QNetworkAccessManager> manager;
    Privacy privacy;
    QList<QPair<int, QString>> waiting;
    QPointer<PublishJob> job;
    int current = -1;
};
