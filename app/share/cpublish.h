#pragma once

#include "pendinguploads.h"
#include "publishrequests.h"
#include "sharewidget.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class PeerTubeSignIn;
class PublishAccount;
class PublishJob;
class QCloseEvent;
class QNetworkAccessManager;
class YouTubeSignIn;

namespace Ui {
class CPublish;
}

// The "Publish" window: puts the current video on YouTube or on a PeerTube instance. It signs
// in (YouTube in the browser, PeerTube with the user's password, which it keeps nowhere),
// takes title, description, tags, privacy and the PeerTube channel, and uploads in pieces with
// the progress and the time left. An upload goes on while the window is closed; one that a
// closed or crashed studio left unfinished goes on at the next start; one that was stopped
// waits for Resume or Discard.
class CPublish : public CShareWidget
{
    Q_OBJECT

public:
    explicit CPublish(QWidget *parent = nullptr);
    ~CPublish() override;

    // The video to publish, and its name as the title to start from. An upload under way keeps
    // its own video.
    void setVideo(const QString &path);
    // Goes on with the uploads a studio that ended before them left unfinished, one after the
    // other; false when there are none.
    bool resumeInterrupted();
    bool isPublishing() const;

    PublishAccount *account(PublishService service) const;
    PublishService currentService() const;

signals:
    void closePublish();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void whenLoaded(std::function<void()> then);
    void showState();
    void showYouTubeAccount();
    void showPeerTubeAccount();
    void showPending();
    void setFormEnabled(bool on);

    void signInToYouTube();
    void signInToPeerTube();
    void removeAccount();
    void chooseChannel(int index);
    void publish();
    void stop();
    void resumePending();
    void discardPending();
    void resumeNext();

    PublishJob *newJob(PublishService service);
    void showProgress(qint64 sent, qint64 total);
    void published(const QUrl &link);
    void failed(const QString &message, bool signInNeeded);
    void signedIn(PublishService service);
    // The kept upload the pending row offers, if any.
    PendingUpload offered() const;

    std::unique_ptr<Ui::CPublish> ui;
    QNetworkAccessManager *network = nullptr;
    PublishAccount *youTube = nullptr;
    PublishAccount *peerTube = nullptr;
    int accountsLoading = 2;
    QList<std::function<void()>> afterLoading;
    YouTubeSignIn *youTubeSignIn = nullptr;
    PeerTubeSignIn *peerTubeSignIn = nullptr;
    QPointer<PublishJob> job;
    PublishService jobService = PublishService::YouTube;
    QString videoPath;
    QList<PendingUpload> resumeQueue;
    // An upload that waits for its account to sign in again.
    QString waitingForSignIn;
    QElapsedTimer pace;
    qint64 paceFrom = -1;
};
