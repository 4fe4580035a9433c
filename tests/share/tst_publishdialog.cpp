// The Publish window as a user meets it, against the stand-ins of YouTube and PeerTube on
// 127.0.0.1 over HTTPS: signing in (the browser played by the test), publishing with progress
// and the time left, a quota refusal in the service's words, a revoked sign-in that leads back
// to signing in and then goes on, Stop, Resume and Discard, and the YouTube client given in the
// window.

#include "share/cpublish.h"
#include "share/pendinguploads.h"
#include "share/publishaccount.h"
#include "share/resumableupload.h"
#include "share/youtubesignin.h"

#include "dialogcontrols.h"
#include "publishstandin.h"
#include "testutils.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(PublishService)

class TestPublishDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signInAndPublish_data();
    void signInAndPublish();
    void quotaIsShownAsSuch();
    void revokedSignInLeadsBackToSigningIn_data();
    void revokedSignInLeadsBackToSigningIn();
    void stopResumeAndDiscard();
    void youTubeClientGivenInTheWindow();

private:
    void addServices();
    // Signs in from the window, as a user does.
    void signIn(CPublish &dialog, PublishService service);
    QString label(CPublish &dialog, const char *name) { return control<QLabel>(&dialog, name)->text(); }

    std::unique_ptr<TestHome> home;
    std::unique_ptr<QTemporaryDir> certificates;
    std::unique_ptr<PublishStandIn> standIn;
    std::unique_ptr<BrowserStandIn> browser;
    QString video;
};

void TestPublishDialog::initTestCase()
{
    ResumableUpload::setRetryDelaysMs({50, 100, 200});
}

void TestPublishDialog::init()
{
    home = std::make_unique<TestHome>();
    forgetPublishing();
    certificates = std::make_unique<QTemporaryDir>();
    standIn = std::make_unique<PublishStandIn>(certificates->path());
    QVERIFY(standIn->isRunning());
    standIn->pointStudioHere();
    browser = std::make_unique<BrowserStandIn>();
    YouTubeSignIn::setDefaultBrowser([this](const QUrl &url) { browser->open(url); });
    video = home->path() + QStringLiteral("/Harbour walk.mp4");
    QVERIFY(writeNoise(video, 5 * 256 * 1024 + 99));
}

void TestPublishDialog::cleanup()
{
    YouTubeSignIn::setDefaultBrowser({});
    browser.reset();
    standIn.reset();
    certificates.reset();
    home.reset();
}

void TestPublishDialog::addServices()
{
    QTest::addColumn<PublishService>("service");
    QTest::newRow("YouTube") << PublishService::YouTube;
    QTest::newRow("PeerTube") << PublishService::PeerTube;
}

void TestPublishDialog::signIn(CPublish &dialog, PublishService service)
{
    control<QComboBox>(&dialog, "serviceCombo")->setCurrentIndex(int(service));
    if (service == PublishService::YouTube) {
        QTRY_VERIFY(button(&dialog, "youTubeSignInBtn")->isEnabled());
        button(&dialog, "youTubeSignInBtn")->click();
        QCOMPARE(button(&dialog, "youTubeSignInBtn")->text(), QStringLiteral("Cancel sign-in"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.account(service)->isSignedIn(), 20000);
        QVERIFY(label(dialog, "youTubeStateLbl").startsWith("Signed in to YouTube"));
        QVERIFY(!button(&dialog, "youTubeSignInBtn")->isVisible());
        return;
    }
    QTRY_VERIFY(button(&dialog, "peerTubeSignInBtn")->isEnabled());
    line(&dialog, "instanceEdit")->setText(standIn->peerTubeInstance());
    line(&dialog, "userEdit")->setText(testPeerTubeUser);
    line(&dialog, "passwordEdit")->setText(testPeerTubePassword);
    button(&dialog, "peerTubeSignInBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.account(service)->isSignedIn(), 20000);
    QVERIFY(line(&dialog, "passwordEdit")->text().isEmpty());
    QVERIFY(label(dialog, "peerTubeStateLbl").startsWith("Signed in as ann on 127.0.0.1:"));
}

void TestPublishDialog::signInAndPublish_data()
{
    addServices();
}

void TestPublishDialog::signInAndPublish()
{
    QFETCH(PublishService, service);
    // Slow enough that the time left shows.
    standIn->set("pieceDelay", 0.35);
    CPublish dialog;
    dialog.setVideo(video);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Publish"));
    QCOMPARE(line(&dialog, "titleEdit")->text(), QStringLiteral("Harbour walk"));
    QCOMPARE(label(dialog, "fileLbl"), QStringLiteral("Harbour walk.mp4"));
    QVERIFY(!button(&dialog, "publishBtn")->isEnabled());
    signIn(dialog, service);
    QVERIFY(button(&dialog, "publishBtn")->isEnabled());

    if (service == PublishService::PeerTube) {
        auto *channels = control<QComboBox>(&dialog, "channelCombo");
        QCOMPARE(channels->count(), 2);
        QCOMPARE(channels->currentText(), QStringLiteral("Ann's videos"));
        channels->setCurrentIndex(1);
        emit channels->activated(1);
    }
    line(&dialog, "tagsEdit")->setText(QStringLiteral("boats, , harbour "));
    control<QPlainTextEdit>(&dialog, "descriptionEdit")->setPlainText(QStringLiteral("At dawn."));
    control<QComboBox>(&dialog, "privacyCombo")->setCurrentIndex(2);
    QStringList shown;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { shown << label(dialog, "progressLbl"); });
    watch.start(50);
    button(&dialog, "publishBtn")->click();
    QVERIFY(!button(&dialog, "publishBtn")->isEnabled());
    QVERIFY(button(&dialog, "stopBtn")->isEnabled());
    QVERIFY(!control<QComboBox>(&dialog, "serviceCombo")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(label(dialog, "progressLbl").startsWith("Published to"), 30000);
    watch.stop();

    // The bar went along, and the time left showed once the pace was known.
    QVERIFY2(std::any_of(shown.begin(), shown.end(),
                         [](const QString &text) { return text.contains(" of ") && text.contains("left"); }),
             qPrintable(shown.join(" | ")));
    QCOMPARE(control<QProgressBar>(&dialog, "progressBar")->value(), 1000);
    QVERIFY(label(dialog, "resultLbl").contains("https://127.0.0.1:"));
    const QJsonObject upload = standIn->uploads().value(0);
    QCOMPARE(upload.value("sha256").toString(), fileHash(video));
    const QJsonObject meta = upload.value("meta").toObject();
    if (service == PublishService::YouTube) {
        QCOMPARE(meta.value("snippet").toObject().value("tags").toArray(), (QJsonArray{"boats", "harbour"}));
        QCOMPARE(meta.value("status").toObject().value("privacyStatus").toString(), QStringLiteral("public"));
    } else {
        QCOMPARE(meta.value("channelId").toInt(), 9);
        QCOMPARE(meta.value("privacy").toInt(), 1);
        QCOMPARE(meta.value("description").toString(), QStringLiteral("At dawn."));
    }
    QVERIFY(button(&dialog, "publishBtn")->isEnabled());
    QVERIFY(!control<QWidget>(&dialog, "pendingWdgt")->isVisible());
}

void TestPublishDialog::quotaIsShownAsSuch()
{
    standIn->set("quotaExceeded", true);
    CPublish dialog;
    dialog.setVideo(video);
    dialog.show();
    signIn(dialog, PublishService::YouTube);
    ModalWatcher boxes;
    button(&dialog, "publishBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), 20000);
    QCOMPARE(boxes.texts.first(),
             QStringLiteral("YouTube refused the video: The request cannot be completed because "
                            "you have exceeded your quota. (quotaExceeded)"));
    QCOMPARE(label(dialog, "progressLbl"), boxes.texts.first());
    // Still signed in, and ready for another try.
    QVERIFY(dialog.account(PublishService::YouTube)->isSignedIn());
    QVERIFY(button(&dialog, "publishBtn")->isEnabled());
}

void TestPublishDialog::revokedSignInLeadsBackToSigningIn_data()
{
    addServices();
}

void TestPublishDialog::revokedSignInLeadsBackToSigningIn()
{
    QFETCH(PublishService, service);
    CPublish dialog;
    dialog.setVideo(video);
    dialog.show();
    signIn(dialog, service);
    standIn->set("pieceDelay", 0.3);
    ModalWatcher boxes;
    button(&dialog, "publishBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        !standIn->uploads().isEmpty() && standIn->uploads().first().value("held").toInt() > 0, 20000);
    // Access taken back at the service while the video goes up.
    standIn->revokeTokens();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), 20000);
    QVERIFY2(boxes.texts.first().contains("no longer accepts the studio's sign-in"),
             qPrintable(boxes.texts.first()));
    QVERIFY(!dialog.account(service)->isSignedIn());
    QVERIFY(!button(&dialog, "publishBtn")->isEnabled());
    QVERIFY(control<QWidget>(&dialog, "pendingWdgt")->isVisible());
    QVERIFY2(label(dialog, "pendingLbl").contains("goes on once you have signed in again"),
             qPrintable(label(dialog, "pendingLbl")));
    if (service == PublishService::YouTube)
        QVERIFY(button(&dialog, "youTubeSignInBtn")->isVisible());
    else
        QVERIFY(line(&dialog, "passwordEdit")->isVisible() && line(&dialog, "passwordEdit")->isEnabled());

    // Signed in again, the upload goes on by itself from where the service stopped taking it.
    standIn->set("pieceDelay", 0);
    const qint64 held = standIn->uploads().first().value("held").toInteger();
    signIn(dialog, service);
    QTRY_VERIFY_WITH_TIMEOUT(label(dialog, "progressLbl").startsWith("Published to"), 30000);
    QCOMPARE(standIn->uploads().size(), 1);
    QCOMPARE(standIn->uploads().first().value("sha256").toString(), fileHash(video));
    const QList<QJsonObject> pieces = standIn->pieces();
    qint64 afterSignIn = -1;
    for (const QJsonObject &piece : pieces) {
        const QByteArray range = requestHeader(piece, "Content-Range");
        if (!range.startsWith("bytes */"))
            afterSignIn = range.mid(6, range.indexOf('-') - 6).toLongLong();
    }
    QVERIFY(afterSignIn >= held);
}

void TestPublishDialog::stopResumeAndDiscard()
{
    standIn->set("pieceDelay", 0.3);
    CPublish dialog;
    dialog.setVideo(video);
    dialog.show();
    signIn(dialog, PublishService::PeerTube);
    button(&dialog, "publishBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        !standIn->uploads().isEmpty() && standIn->uploads().first().value("held").toInt() > 0, 20000);
    button(&dialog, "stopBtn")->click();
    QVERIFY(!dialog.isPublishing());
    QVERIFY(control<QWidget>(&dialog, "pendingWdgt")->isVisible());
    QVERIFY2(label(dialog, "pendingLbl").contains("\u201cHarbour walk.mp4\u201d to PeerTube was stopped"),
             qPrintable(label(dialog, "pendingLbl")));
    QCOMPARE(pendingUploads().size(), 1);
    QVERIFY(pendingUploads().first().stoppedByUser);

    // Resume: on from where the service stands, to the end.
    standIn->set("pieceDelay", 0);
    button(&dialog, "resumeBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(label(dialog, "progressLbl").startsWith("Published to"), 30000);
    QCOMPARE(standIn->uploads().size(), 1);
    QCOMPARE(standIn->uploads().first().value("sha256").toString(), fileHash(video));
    QVERIFY(pendingUploads().isEmpty());

    // Discard: the service is told, and nothing is kept.
    standIn->set("pieceDelay", 0.3);
    line(&dialog, "titleEdit")->setText(QStringLiteral("Second try"));
    button(&dialog, "publishBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        standIn->uploads().size() == 2 && standIn->uploads().at(1).value("held").toInt() > 0, 20000);
    button(&dialog, "stopBtn")->click();
    ModalWatcher yes(QMessageBox::Yes);
    button(&dialog, "discardBtn")->click();
    QTRY_VERIFY(!yes.texts.isEmpty());
    QVERIFY(yes.texts.first().startsWith("Discard the upload of \u201cHarbour walk.mp4\u201d?"));
    QTRY_COMPARE(standIn->requests("DELETE", "/api/v1/videos/upload-resumable").size(), 1);
    QVERIFY(pendingUploads().isEmpty());
    QVERIFY(!control<QWidget>(&dialog, "pendingWdgt")->isVisible());
}

void TestPublishDialog::youTubeClientGivenInTheWindow()
{
    setServiceSetting("youTubeClientId", QString());
    setServiceSetting("youTubeClientSecret", QString());
    CPublish dialog;
    dialog.setVideo(video);
    dialog.show();
    control<QComboBox>(&dialog, "serviceCombo")->setCurrentIndex(0);
    QTRY_VERIFY(button(&dialog, "youTubeSignInBtn")->isEnabled());
    QVERIFY(line(&dialog, "clientIdEdit")->isVisible());
    {
        ModalWatcher boxes;
        button(&dialog, "youTubeSignInBtn")->click();
        QTRY_VERIFY(!boxes.texts.isEmpty());
        QVERIFY(boxes.texts.first().contains("Desktop app"));
    }
    QVERIFY(standIn->requests("GET", "/o/oauth2/v2/auth").isEmpty());

    line(&dialog, "clientIdEdit")->setText(QStringLiteral(" ") + testClientId);
    line(&dialog, "clientSecretEdit")->setText(testClientSecret);
    button(&dialog, "youTubeSignInBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.account(PublishService::YouTube)->isSignedIn(), 20000);
    QVERIFY(!line(&dialog, "clientIdEdit")->isVisible());
    // Kept in the one service settings group, in a file of the user's alone.
    const QString services =
        QSettings(serviceSettingsOrganisation(), serviceSettingsApplication()).fileName();
    QVERIFY(ownerOnly(services));
    QCOMPARE(QSettings(services, QSettings::IniFormat).value("Services/youTubeClientId").toString(),
             testClientId);
}

QTEST_MAIN(TestPublishDialog)
#include "tst_publishdialog.moc"
