// A studio killed in the middle of an upload: the upload runs in a stand-in studio of its own
// (the real Publish window in orvantis-test-helper), which the test kills; the next start of
// the real studio goes on with it where the service stopped receiving, and the video arrives
// whole. The stand-ins speak plain HTTP here, on 127.0.0.1: the studio's program trusts only
// the system's certificates.

#include "share/peertubesignin.h"
#include "share/publishaccount.h"
#include "share/youtubesignin.h"

#include "publishstandin.h"
#include "testutils.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <memory>

Q_DECLARE_METATYPE(PublishService)

class TestPublishRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void killedStudioGoesOnAtNextStart_data();
    void killedStudioGoesOnAtNextStart();

private:
    QProcessEnvironment environment() const;

    // One HOME for the whole run: the children read the settings this process writes.
    std::unique_ptr<TestHome> home;
};

void TestPublishRestart::initTestCase()
{
    home = std::make_unique<TestHome>();
}

void TestPublishRestart::cleanupTestCase()
{
    home.reset();
}

QProcessEnvironment TestPublishRestart::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home->path());
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANTIS_SECRETS"), QStringLiteral("file"));
    return environment;
}

void TestPublishRestart::killedStudioGoesOnAtNextStart_data()
{
    QTest::addColumn<PublishService>("service");
    QTest::newRow("YouTube") << PublishService::YouTube;
    QTest::newRow("PeerTube") << PublishService::PeerTube;
}

void TestPublishRestart::killedStudioGoesOnAtNextStart()
{
    QFETCH(PublishService, service);
    forgetPublishing();
    QTemporaryDir folder;
    PublishStandIn standIn(folder.path(), false);
    QVERIFY(standIn.isRunning());
    constexpr qint64 piece = 256 * 1024;
    standIn.pointStudioHere(piece);
    const QString video = folder.path() + QStringLiteral("/long walk.mkv");
    const qint64 size = 8 * piece + 1234;
    QVERIFY(writeNoise(video, size));

    // Signed in by an earlier run of the studio.
    QNetworkAccessManager network;
    PublishAccount account(service, &network);
    BrowserStandIn browser;
    if (service == PublishService::YouTube) {
        YouTubeSignIn signIn;
        signIn.setBrowser([&browser](const QUrl &url) { browser.open(url); });
        QSignalSpy done(&signIn, &YouTubeSignIn::signedIn);
        signIn.start();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 20000);
        account.tokens = done.first().first().value<OAuth2Tokens>();
        account.store();
    } else {
        PeerTubeSignIn signIn(&network);
        QSignalSpy done(&signIn, &PeerTubeSignIn::signedIn);
        signIn.start(standIn.peerTubeInstance(), testPeerTubeUser, testPeerTubePassword);
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 20000);
        done.first().first().value<PeerTubeSignIn::Result>().storeIn(account);
    }
    QSettings(QStringLiteral("orvantis"), QStringLiteral("Publish"))
        .setValue(QStringLiteral("service"), publishServiceName(service));

    // The first studio publishes, slowly, and dies after a few pieces.
    standIn.set("pieceDelay", 0.25);
    QProcess first;
    first.setProcessEnvironment(environment());
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(ORVANTIS_TEST_HELPER), {QStringLiteral("publish"), video});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(first.canReadLine(), 20000);
    QCOMPARE(first.readLine().trimmed(), QByteArray("publishing"));
    QTRY_VERIFY_WITH_TIMEOUT(!standIn.uploads().isEmpty() &&
                                 standIn.uploads().first().value("held").toInteger() >= 2 * piece,
                             20000);
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(10000));
    // What the service holds once the piece that was on its way has been dealt with.
    QTest::qWait(600);
    const qint64 held = standIn.uploads().first().value("held").toInteger();
    QVERIFY(held < size);
    const int putsBefore = int(standIn.pieces().size());
    standIn.set("pieceDelay", 0);

    // The next start of the studio goes on by itself.
    QProcess studio;
    studio.setProcessEnvironment(environment());
    studio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    studio.start(QStringLiteral(ORVANTIS_PROGRAM), {});
    QVERIFY(studio.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(standIn.uploads().first().value("done").toBool(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(
        readAll(QSettings(QStringLiteral("orvantis"), QStringLiteral("Uploads")).fileName())
            .trimmed()
            .isEmpty(),
        10000);
    studio.terminate();
    QVERIFY(studio.waitForFinished(10000));

    QCOMPARE(standIn.uploads().size(), 1);
    QCOMPARE(standIn.uploads().first().value("sha256").toString(), fileHash(video));
    // It asked first, then went on from where the service said it stood.
    const QList<QJsonObject> puts = standIn.pieces();
    QVERIFY(puts.size() > putsBefore + 1);
    QCOMPARE(requestHeader(puts.at(putsBefore), "Content-Range"), "bytes */" + QByteArray::number(size));
    QVERIFY2(requestHeader(puts.at(putsBefore + 1), "Content-Range")
                 .startsWith("bytes " + QByteArray::number(held) + '-'),
             requestHeader(puts.at(putsBefore + 1), "Content-Range").constData());
    qint64 received = 0;
    for (const QJsonObject &put : puts)
        received += requestBody(put).size();
    QVERIFY2(received <= size + piece, qPrintable(QString::number(received)));
}

QTEST_MAIN(TestPublishRestart)
#include "tst_publishrestart.moc"
