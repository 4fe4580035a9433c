/*
 * Runs the publish window for YouTube and PeerTube. The two PublishAccount objects share one
 * QNetworkAccessManager and load asynchronously; accountsLoading counts them down, and then the
 * work queued through whenLoaded runs. The sign-in helpers report back through signals that store
 * the result and call signedIn, which may restart the upload held in waitingForSignIn. Uploads run
 * one PublishJob at a time, created by newJob. The job's progress, published and failed signals
 * update the form and then call resumeNext, which takes uploads from resumeQueue one after the
 * other. showState recomputes what is shown and enabled from this state, and most actions end by
 * calling it.
 */
#include "cpublish.h"

#include "ui_cpublish.h"

#include "peertubesignin.h"
#include "publishaccount.h"
#include "publishjob.h"
#include "servicesettings.h"
#include "youtubesignin.h"

#include "core/messageboxes.h"
#include "core/textcolours.h"
#include "media/runprogress.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QSettings>

namespace {

// Each call opens a fresh QSettings on this store; the constructor reads the "service" key through
// it and the service combo writes it.
QSettings publishSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("Publish"));
}

QString sizeText(qint64 bytes)
{
    // Uses one decimal and SI units (powers of 1000) in the user's locale, so 1500000 bytes reads
    // as about 1.5 MB.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString quotedName(const QString &path)
{
    // Only the file name goes between typographic quotes, not its folder, so /videos/a.mp4 shows
    // as the quoted a.mp4.
    return QStringLiteral("\u201c%1\u201d").arg(QFileInfo(path).fileName());
}

} // namespace

CPublish::CPublish(QWidget *parent)
    : CShareWidget(parent)
    , ui(std::make_unique<Ui::CPublish>())
{
    ui->setupUi(this);
    applyDarkStyle();
    // Parented to the window, so Qt deletes it with the window. The same manager goes to both
    // accounts, the PeerTube sign-in and each job.
    network = new QNetworkAccessManager(this);
    youTube = new PublishAccount(PublishService::YouTube, network, this);
    peerTube = new PublishAccount(PublishService::PeerTube, network, this);
    youTubeSignIn = new YouTubeSignIn(this);
    peerTubeSignIn = new PeerTubeSignIn(network, this);
    // The one-time code row stays hidden until PeerTubeSignIn asks for a second factor.
    ui->codeLbl->hide();
    ui->codeEdit->hide();
    ui->pendingWdgt->hide();
    ui->stopBtn->setEnabled(false);

    // Index 0 is YouTube and 1 is PeerTube, the same order the PublishService(index) casts rely
    // on. Any stored value other than "PeerTube", none included, selects YouTube. This runs before
    // the connect below, so restoring the index does not write it back.
    ui->serviceCombo->setCurrentIndex(
        publishSettings().value(QStringLiteral("service")).toString() == QLatin1String("PeerTube") ? 1 : 0);
    connect(ui->serviceCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        QSettings settings = publishSettings();
        // Stores the name publishServiceName gives, which the constructor compares with "PeerTube"
        // on the next start.
        settings.setValue(QStringLiteral("service"), publishServiceName(PublishService(index)));
        showState();
    });
    connect(ui->youTubeSignInBtn, &QPushButton::clicked, this, &CPublish::signInToYouTube);
    connect(ui->peerTubeSignInBtn, &QPushButton::clicked, this, &CPublish::signInToPeerTube);
    // Enter in the password or code field acts like the button; signInToPeerTube ignores it while
    // a sign-in runs or an account is already signed in.
    connect(ui->passwordEdit, &QLineEdit::returnPressed, this, &CPublish::signInToPeerTube);
    connect(ui->codeEdit, &QLineEdit::returnPressed, this, &CPublish::signInToPeerTube);
    // Both remove buttons share one handler, which acts on the service the combo shows.
    connect(ui->youTubeRemoveBtn, &QPushButton::clicked, this, &CPublish::removeAccount);
    connect(ui->peerTubeRemoveBtn, &QPushButton::clicked, this, &CPublish::removeAccount);
    // activated fires only on the user's choice, not on the rebuild in showPeerTubeAccount, so
    // refilling the combo does not rewrite the stored channel.
    connect(ui->channelCombo, &QComboBox::activated, this, &CPublish::chooseChannel);
    connect(ui->publishBtn, &QPushButton::clicked, this, &CPublish::publish);
    connect(ui->stopBtn, &QPushButton::clicked, this, &CPublish::stop);
    connect(ui->closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->resumeBtn, &QPushButton::clicked, this, &CPublish::resumePending);
    connect(ui->discardBtn, &QPushButton::clicked, this, &CPublish::discardPending);

    connect(youTubeSignIn, &YouTubeSignIn::signedIn, this, [this](const OAuth2Tokens &tokens) {
        youTube->tokens = tokens;
        // The user name is cleared, so showYouTubeAccount falls back to the text without a channel
        // name.
        youTube->userName.clear();
        youTube->store();
        signedIn(PublishService::YouTube);
    });
    connect(youTubeSignIn, &YouTubeSignIn::failed, this, [this](const QString &message) {
        showState();
        showNotice(message);
    });
    connect(peerTubeSignIn, &PeerTubeSignIn::signedIn, this, [this](const PeerTubeSignIn::Result &result) {
        result.storeIn(*peerTube);
        // The password leaves the form as soon as the sign-in succeeds, and the code row is hidden
        // again for the next sign-in.
        ui->passwordEdit->clear();
        ui->codeEdit->clear();
        ui->codeLbl->hide();
        ui->codeEdit->hide();
        signedIn(PublishService::PeerTube);
    });
    connect(peerTubeSignIn, &PeerTubeSignIn::oneTimeCodeNeeded, this, [this] {
        ui->codeLbl->show();
        ui->codeEdit->show();
        showState();
        // This text is set after showState so it replaces whatever that wrote. Later refreshes
        // leave it alone while the code field is visible and no sign-in runs, because that is the
        // one case where showPeerTubeAccount writes nothing.
        ui->peerTubeStateLbl->setText(QStringLiteral(
            "Your account asks for a second factor: enter the code your authenticator app shows, "
            "then press Sign in again."));
        ui->codeEdit->setFocus();
    });
    connect(peerTubeSignIn, &PeerTubeSignIn::failed, this, [this](const QString &message) {
        showState();
        showNotice(message);
    });

    // accountsLoading starts at 2, one per account, so only the second load callback to finish
    // runs the queued work.
    for (PublishAccount *account : {youTube, peerTube}) {
        account->load(this, [this] {
            if (--accountsLoading > 0)
                return;
            // The queue is swapped out before it runs. A callback that calls whenLoaded again then
            // finds accountsLoading at 0 and runs at once, instead of appending to the list being
            // iterated.
            const QList<std::function<void()>> waiting = std::exchange(afterLoading, {});
            for (const auto &then : waiting)
                then();
            showState();
        });
    }
    // Shows the loading state at once; buttons that need an account stay disabled while
    // accountsLoading is above zero.
    showState();
}

CPublish::~CPublish() = default;

PublishAccount *CPublish::account(PublishService service) const
{
    // Any service other than YouTube maps to the PeerTube account.
    return service == PublishService::YouTube ? youTube : peerTube;
}

PublishService CPublish::currentService() const
{
    // Relies on the combo order matching PublishService: index 0 is YouTube, index 1 is PeerTube.
    return PublishService(ui->serviceCombo->currentIndex());
}

bool CPublish::isPublishing() const
{
    // job is a QPointer, so it reads null once the job object has been deleted, for example after
    // newJob's deleteLater has taken effect.
    return job && job->isRunning();
}

void CPublish::whenLoaded(std::function<void()> then)
{
    // Once both accounts have loaded, then runs at once; before that it waits in afterLoading for
    // the last load callback in the constructor.
    if (accountsLoading == 0)
        then();
    else
        afterLoading.append(std::move(then));
}

void CPublish::setVideo(const QString &path)
{
    // While an upload runs, the path is left alone, so the form keeps showing the job's own video.
    if (isPublishing())
        return;
    // Only a different path resets the form, so picking the same video again keeps what the user
    // typed. Switching to clip.final.mp4 sets the title to clip.final.
    const bool otherVideo = path != videoPath;
    videoPath = path;
    if (otherVideo) {
        ui->titleEdit->setText(QFileInfo(path).completeBaseName());
        ui->descriptionEdit->clear();
        ui->resultLbl->clear();
        ui->progressLbl->clear();
        ui->progressBar->setValue(0);
    }
    showState();
}

// ---- What the window shows

void CPublish::showState()
{
    const bool running = isPublishing();
    // The stack pages follow the service combo index: page 0 is YouTube, page 1 is PeerTube.
    ui->accountStack->setCurrentIndex(ui->serviceCombo->currentIndex());
    // The account box is as tall as the service shown needs, not as the taller of the two.
    for (int page = 0; page < ui->accountStack->count(); ++page) {
        const bool shown = page == ui->accountStack->currentIndex();
        ui->accountStack->widget(page)->setSizePolicy(QSizePolicy::Preferred,
                                                      shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    ui->serviceCombo->setEnabled(!running);
    showYouTubeAccount();
    showPeerTubeAccount();
    ui->fileLbl->setText(videoPath.isEmpty()
                             ? QStringLiteral("Select a video in the library or the album first.")
                             : QFileInfo(videoPath).fileName());
    ui->fileLbl->setToolTip(videoPath);
    const bool signingIn = youTubeSignIn->isRunning() || peerTubeSignIn->isRunning();
    setFormEnabled(!running);
    // Publish needs all of these: no running job, no sign-in under way for either service, both
    // accounts loaded, a chosen video, and the shown service signed in.
    ui->publishBtn->setEnabled(!running && !signingIn && accountsLoading == 0 && !videoPath.isEmpty() &&
                               account(currentService())->isSignedIn());
    ui->stopBtn->setEnabled(running);
    showPending();
}

void CPublish::setFormEnabled(bool on)
{
    for (QWidget *field :
         std::initializer_list<QWidget *>{ui->titleEdit, ui->descriptionEdit, ui->tagsEdit, ui->privacyCombo})
        field->setEnabled(on);
}

void CPublish::showYouTubeAccount()
{
    // Only a YouTube job counts here, so a PeerTube upload leaves YouTube's sign-in and remove
    // buttons usable.
    const bool running = isPublishing() && jobService == PublishService::YouTube;
    const bool signingIn = youTubeSignIn->isRunning();
    const bool signedIn = youTube->isSignedIn();
    ui->youTubeClientWdgt->setVisible(!signedIn && !signingIn);
    ui->youTubeSignInBtn->setVisible(!signedIn);
    // While a sign-in runs, the same button cancels it, because signInToYouTube checks isRunning
    // first.
    ui->youTubeSignInBtn->setText(signingIn ? QStringLiteral("Cancel sign-in")
                                            : QStringLiteral("Sign in with Google..."));
    ui->youTubeSignInBtn->setEnabled(accountsLoading == 0 && !running);
    ui->youTubeRemoveBtn->setEnabled(signedIn && !running);
    // The client fields are filled from the stored service settings only when the id field is
    // empty, so each refresh does not overwrite what the user is typing.
    if (!signedIn && !signingIn && ui->clientIdEdit->text().isEmpty()) {
        ui->clientIdEdit->setText(serviceSetting("youTubeClientId"));
        ui->clientSecretEdit->setText(serviceSetting("youTubeClientSecret"));
    }
    if (accountsLoading > 0)
        ui->youTubeStateLbl->setText(QStringLiteral("Reading the account..."));
    else if (signingIn)
        ui->youTubeStateLbl->setText(QStringLiteral("Google's sign-in page is open in your browser: sign in "
                                                    "there and allow the studio to upload. The "
                                                    "studio waits for the answer."));
    else if (signedIn)
        ui->youTubeStateLbl->setText(
            youTube->userName.isEmpty()
                ? QStringLiteral("Signed in to YouTube.")
                : QStringLiteral("Signed in to YouTube, channel \u201c%1\u201d.").arg(youTube->userName));
    else
        ui->youTubeStateLbl->setText(QStringLiteral("Not signed in."));
}

void CPublish::showPeerTubeAccount()
{
    const bool running = isPublishing() && jobService == PublishService::PeerTube;
    const bool signingIn = peerTubeSignIn->isRunning();
    const bool signedIn = peerTube->isSignedIn();
    // The instance, user, password and code fields lock while signed in or while a sign-in is
    // under way.
    for (QWidget *field :
         std::initializer_list<QWidget *>{ui->instanceEdit, ui->userEdit, ui->passwordEdit, ui->codeEdit})
        field->setEnabled(!signedIn && !signingIn);
    ui->passwordLbl->setVisible(!signedIn);
    ui->passwordEdit->setVisible(!signedIn);
    ui->peerTubeSignInBtn->setVisible(!signedIn);
    ui->peerTubeSignInBtn->setEnabled(accountsLoading == 0 && !signingIn);
    ui->peerTubeRemoveBtn->setEnabled(signedIn && !running && !signingIn);
    // Filled from the stored account only when empty, so the user's edits survive each refresh.
    if (ui->instanceEdit->text().isEmpty() && !peerTube->instance.isEmpty())
        ui->instanceEdit->setText(peerTube->instance.toString());
    if (ui->userEdit->text().isEmpty())
        ui->userEdit->setText(peerTube->userName);
    // The channel list is rebuilt on every refresh and selects the stored channelId. With no
    // match, the combo stays on the first item added.
    ui->channelCombo->clear();
    for (const PeerTubeChannel &channel : std::as_const(peerTube->channels)) {
        // A channel without a display name shows its name; the id rides along as item data for
        // chooseChannel.
        ui->channelCombo->addItem(channel.displayName.isEmpty() ? channel.name : channel.displayName,
                                  QVariant::fromValue(channel.id));
        if (channel.id == peerTube->channelId)
            ui->channelCombo->setCurrentIndex(ui->channelCombo->count() - 1);
    }
    ui->channelCombo->setEnabled(signedIn && !running);
    // The checks run in order: loading, then signing in, then signed in. With the code row shown
    // and none of these true, the label keeps the second-factor prompt.
    if (accountsLoading > 0)
        ui->peerTubeStateLbl->setText(QStringLiteral("Reading the account..."));
    else if (signingIn)
        ui->peerTubeStateLbl->setText(QStringLiteral("Signing in..."));
    else if (signedIn)
        ui->peerTubeStateLbl->setText(QStringLiteral("Signed in as %1.").arg(peerTube->description()));
    else if (!ui->codeEdit->isVisible())
        ui->peerTubeStateLbl->setText(QStringLiteral("Sign in with the account of your PeerTube instance. "
                                                     "The password goes to the instance once and is "
                                                     "kept nowhere."));
}

PendingUpload CPublish::offered() const
{
    // The running job's upload id is excluded, so the pending row never offers the upload that is
    // going on.
    const QString running = isPublishing() ? job->pending().id : QString();
    // Returns the first kept upload for the shown service; an empty PendingUpload, whose id is
    // empty, means there is none.
    for (const PendingUpload &upload : pendingUploads()) {
        if (upload.service == currentService() && upload.id != running)
            return upload;
    }
    return {};
}

void CPublish::showPending()
{
    const PendingUpload upload = offered();
    if (upload.id.isEmpty() || isPublishing()) {
        ui->pendingWdgt->hide();
        return;
    }
    // The wording separates an upload the user stopped from one left unfinished by a close or
    // crash.
    QString text = upload.stoppedByUser ? QStringLiteral("The upload of %1 to %2 was stopped before its end.")
                                        : QStringLiteral("The upload of %1 to %2 has not ended.");
    text = text.arg(quotedName(upload.request.path), publishServiceName(upload.service));
    // Only the upload held for a sign-in gets this note, because signedIn resumes it by itself.
    if (upload.id == waitingForSignIn)
        text += QStringLiteral(" It goes on once you have signed in again.");
    ui->pendingLbl->setText(text);
    // Resume is enabled only while the upload's own account is signed in; Discard stays available.
    ui->resumeBtn->setEnabled(account(upload.service)->isSignedIn());
    ui->pendingWdgt->show();
}

// ---- Accounts

void CPublish::signInToYouTube()
{
    // A second press while the browser sign-in runs cancels it instead of starting another.
    if (youTubeSignIn->isRunning()) {
        youTubeSignIn->cancel();
        showState();
        return;
    }
    const QString clientId = ui->clientIdEdit->text().trimmed();
    const QString clientSecret = ui->clientSecretEdit->text().trimmed();
    // The trimmed id and secret are written to the service settings only when they differ from
    // what is stored, before the sign-in starts.
    if (clientId != serviceSetting("youTubeClientId"))
        storeServiceSetting("youTubeClientId", clientId);
    if (clientSecret != serviceSetting("youTubeClientSecret"))
        storeServiceSetting("youTubeClientSecret", clientSecret);
    youTubeSignIn->start();
    showState();
}

void CPublish::signInToPeerTube()
{
    if (peerTubeSignIn->isRunning() || peerTube->isSignedIn())
        return;
    // The code is passed only when its row is shown, that is after the instance asked for a second
    // factor; otherwise an empty string goes.
    peerTubeSignIn->start(ui->instanceEdit->text(), ui->userEdit->text(), ui->passwordEdit->text(),
                          ui->codeEdit->isVisible() ? ui->codeEdit->text() : QString());
    showState();
}

void CPublish::signedIn(PublishService service)
{
    showState();
    // An upload that stopped for want of a sign-in goes on by itself.
    if (waitingForSignIn.isEmpty() || isPublishing())
        return;
    // Only the held upload of the service that just signed in is resumed, so a sign-in to the
    // other service leaves it waiting. It goes to the front of resumeQueue, ahead of uploads still
    // queued.
    for (const PendingUpload &upload : pendingUploads()) {
        if (upload.id == waitingForSignIn && upload.service == service) {
            waitingForSignIn.clear();
            resumeQueue.prepend(upload);
            resumeNext();
            return;
        }
    }
}

void CPublish::removeAccount()
{
    PublishAccount *chosen = account(currentService());
    const QString question =
        QStringLiteral("Remove %1 from the studio? %2 is told to stop taking the studio's uploads for it; to "
                       "publish again, you sign in again.")
            .arg(currentService() == PublishService::YouTube ? QStringLiteral("the YouTube account")
                                                             : chosen->description(),
                 chosen->serviceName());
    if (askYesNo(this, question) != AnswerYes)
        return;
    // The revoke callback can arrive after the window is gone. So it holds a QPointer and a copy
    // of the service name instead of reaching them through this.
    const QPointer<CPublish> self(this);
    const QString service = chosen->serviceName();
    chosen->revoke([self, service](const QString &failure) {
        if (self)
            self->showState();
        // The notice shows even when the window is gone, since it uses no member of it.
        if (!failure.isEmpty())
            showNotice(
                QStringLiteral("The studio has forgotten the account, but %1 could not be told: %2\n\nYou "
                               "can end the studio's access in your account's security settings on %1.")
                    .arg(service, failure));
    });
    // Refreshes at once as well, without waiting for the revoke callback.
    showState();
}

void CPublish::chooseChannel(int index)
{
    // An item without a positive id, or a pick of the channel already stored, changes nothing.
    // Otherwise the id and the shown text are stored on the account.
    const qint64 id = ui->channelCombo->itemData(index).toLongLong();
    if (id <= 0 || id == peerTube->channelId)
        return;
    peerTube->channelId = id;
    peerTube->channelName = ui->channelCombo->itemText(index);
    peerTube->store();
}

// ---- Uploads

PublishJob *CPublish::newJob(PublishService service)
{
    // The old job is deleted later, not at once, because this can run inside that job's own
    // signal: published and failed end in resumeNext, which calls back here.
    if (job)
        job->deleteLater();
    job = new PublishJob(account(service), network, this);
    // jobService tells the account views and published which service the current job serves.
    jobService = service;
    // -1 marks that this job's first progress report has not come yet; showProgress takes that
    // report as the base for the pace.
    paceFrom = -1;
    connect(job, &PublishJob::progress, this, &CPublish::showProgress);
    connect(job, &PublishJob::published, this, &CPublish::published);
    connect(job, &PublishJob::failed, this, &CPublish::failed);
    ui->resultLbl->clear();
    ui->progressBar->setValue(0);
    ui->progressLbl->setText(QStringLiteral("Starting the upload..."));
    return job;
}

void CPublish::publish()
{
    if (isPublishing())
        return;
    const PublishService service = currentService();
    PublishRequest request;
    request.path = videoPath;
    request.title = ui->titleEdit->text();
    request.description = ui->descriptionEdit->toPlainText();
    request.tags = parseTags(ui->tagsEdit->text());
    // Privacy is cast straight from the combo index, so the combo order must match the Privacy
    // values.
    request.privacy = Privacy(ui->privacyCombo->currentIndex());
    // YouTube requests carry channel 0.
    request.channelId = service == PublishService::PeerTube ? peerTube->channelId : 0;
    // A request that fails the check stops here with a notice, before any job is made.
    const Outcome checked = checkPublishRequest(service, request);
    if (!checked) {
        showNotice(checked.message);
        return;
    }
    newJob(service)->start(request);
    showState();
}

void CPublish::stop()
{
    if (!job)
        return;
    job->stop();
    // The queue is emptied, so no queued upload starts after the stopped one.
    resumeQueue.clear();
    ui->progressLbl->setText(QStringLiteral("Stopped. Resume goes on where it stopped."));
    showState();
}

void CPublish::resumePending()
{
    const PendingUpload upload = offered();
    if (upload.id.isEmpty() || isPublishing())
        return;
    // Put at the front, so it runs ahead of any uploads still queued from start-up.
    resumeQueue.prepend(upload);
    resumeNext();
}

void CPublish::discardPending()
{
    const PendingUpload upload = offered();
    if (upload.id.isEmpty() || isPublishing())
        return;
    if (askYesNo(this, QStringLiteral("Discard the upload of %1? What %2 has received of it is thrown away.")
                           .arg(quotedName(upload.request.path), publishServiceName(upload.service))) !=
        AnswerYes)
        return;
    // A job on the stack with no parent, made only to call discard for the kept upload.
    PublishJob discarding(account(upload.service), network);
    discarding.discard(upload);
    // If this was the upload held for a sign-in, it is forgotten, so signedIn no longer resumes
    // it.
    if (waitingForSignIn == upload.id)
        waitingForSignIn.clear();
    showState();
}

bool CPublish::resumeInterrupted()
{
    // Uploads the user stopped are left to the pending row; only the others are queued, in the
    // order pendingUploads gives.
    for (const PendingUpload &upload : pendingUploads()) {
        if (!upload.stoppedByUser)
            resumeQueue.append(upload);
    }
    if (resumeQueue.isEmpty())
        return false;
    // The combo shows the first queued service at once. The start waits for both accounts, because
    // resumeNext checks isSignedIn.
    ui->serviceCombo->setCurrentIndex(int(resumeQueue.first().service));
    whenLoaded([this] { resumeNext(); });
    return true;
}

void CPublish::resumeNext()
{
    if (isPublishing() || resumeQueue.isEmpty())
        return;
    // One upload leaves the queue per call; published and failed call back here to take the next.
    const PendingUpload upload = resumeQueue.takeFirst();
    ui->serviceCombo->setCurrentIndex(int(upload.service));
    // Without a sign-in, the upload is held by id and the queue pauses here. The rest goes on
    // after signedIn resumes this upload and its job ends.
    if (!account(upload.service)->isSignedIn()) {
        waitingForSignIn = upload.id;
        showState();
        return;
    }
    // The form is refilled from the kept request so it shows what is uploading; the path is set
    // directly, since setVideo refuses while a job runs.
    videoPath = upload.request.path;
    ui->titleEdit->setText(upload.request.title);
    ui->descriptionEdit->setPlainText(upload.request.description);
    ui->tagsEdit->setText(upload.request.tags.join(QStringLiteral(", ")));
    ui->privacyCombo->setCurrentIndex(int(upload.request.privacy));
    newJob(upload.service)->resume(upload);
    // Set after newJob, which wrote "Starting the upload...".
    ui->progressLbl->setText(QStringLiteral("Going on with the upload of %1...").arg(quotedName(videoPath)));
    showState();
}

void CPublish::showProgress(qint64 sent, qint64 total)
{
    // The first report of a job fixes the base. A resume whose first report says 600 MB of 1000 MB
    // measures pace over the remaining 400 MB only.
    if (paceFrom < 0) {
        paceFrom = sent;
        pace.start();
    }
    // With no total known, the bar and text stay as they are, though the base is already fixed.
    if (total <= 0)
        return;
    // Thousandths of the whole file: 250 MB sent of 1000 MB gives 250.
    const int permille = int(sent * 1000 / total);
    ui->progressBar->setValue(permille);
    // The pace of this run alone: what went before a resume took no time of it.
    RunProgress progress = runProgress(double(sent - paceFrom), double(total - paceFrom), pace.elapsed());
    // The shown share covers the whole file, while the time left comes from this run's pace.
    progress.permille = permille;
    ui->progressLbl->setText(
        QStringLiteral("%1 of %2 \u00b7 %3").arg(sizeText(sent), sizeText(total), progressText(progress)));
}

void CPublish::published(const QUrl &link)
{
    ui->progressBar->setValue(ui->progressBar->maximum());
    ui->progressLbl->setText(QStringLiteral("Published to %1.").arg(publishServiceName(jobService)));
    if (link.isValid()) {
        // The address is fully encoded and HTML-escaped before it goes into the rich-text link, so
        // characters such as & or quotes cannot break the markup.
        const QString address = link.toString(QUrl::FullyEncoded).toHtmlEscaped();
        ui->resultLbl->setText(
            QStringLiteral("<a href=\"%1\" style=\"color: " ORVANTIS_LINK_TEXT ";\">%1</a>").arg(address));
    }
    showState();
    // Then the next queued upload, if any, starts.
    resumeNext();
}

void CPublish::failed(const QString &message, bool signInNeeded)
{
    // A sign-in failure holds the job's upload id for signedIn and pauses the queue; any other
    // failure moves on to the next queued upload.
    if (signInNeeded && job)
        waitingForSignIn = job->pending().id;
    ui->progressLbl->setText(message);
    showState();
    showNotice(message);
    if (!signInNeeded)
        resumeNext();
}

void CPublish::closeEvent(QCloseEvent *event)
{
    // An upload goes on out of sight; opening the window again shows it.
    emit closePublish();
    event->accept();
}
