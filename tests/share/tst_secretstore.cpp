// Where passwords and tokens are kept: the owner-only settings file when no keyring runs, and
// the Secret Service (and no file at all) when one does. The keyring half runs on a private
// bus with a keyring of its own (withkeyring.sh); elsewhere it is skipped.

#include "share/cfacebook.h"
#include "share/cmail.h"
#include "share/httpclient.h"
#include "share/secretstore.h"
#include "share/youtubeuploader.h"

#include "dialogcontrols.h"
#include "httptestserver.h"
#include "testutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

const QString password = QStringLiteral("k3yring-only pässword");

// The files under `folder` that hold `secret`, in UTF-8 or in the settings file's escaped form.
QStringList filesHolding(const QString &folder, const QString &secret)
{
    QStringList found;
    if (folder.isEmpty())
        return found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QByteArray bytes = readAll(path);
        if (bytes.contains(secret.toUtf8()) || bytes.contains(QByteArray("k3yring-only")))
            found << path;
    }
    return found;
}

// What the Secret Service holds for `service` and `key`, asked with libsecret's own tool.
QString keyringValue(const QString &service, const QString &key)
{
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), key});
    if (!lookup.waitForFinished(10000))
        return {};
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

bool keyringExpected()
{
    return qEnvironmentVariableIsSet("ORVANTIS_EXPECT_KEYRING");
}

// The keyring half runs only where withkeyring.sh has started a keyring for it.
#define REQUIRE_KEYRING()                                                                                    \
    do {                                                                                                     \
        if (!keyringExpected())                                                                              \
            QSKIP("No keyring of the test's own here; withkeyring.sh runs this part.");                      \
        SecretStore::setPolicy(SecretStore::Policy::Auto);                                                   \
        QVERIFY(SecretStore::usesKeyring());                                                                 \
    } while (false)

} // namespace

class TestSecretStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void nothingStartsAKeyring();
    void fileWhenNoKeyring();
    void keyringHoldsWhatIsWritten();
    void keyringTakesOverWhatAFileHeld();
    void mailPasswordInNoFile();
    void youTubeAccountInNoFile();
    void facebookTokenInNoFile();

private:
    std::unique_ptr<TestHome> home;
};

void TestSecretStore::initTestCase()
{
    home = std::make_unique<TestHome>();
}

void TestSecretStore::cleanup()
{
    SecretStore::setPolicy(qEnvironmentVariable("ORVANTIS_SECRETS") == QLatin1String("file")
                               ? SecretStore::Policy::FileOnly
                               : SecretStore::Policy::Auto);
    for (const char *application : {"Test", "Mail", "YouTube", "Facebook", "Services"})
        QSettings(QStringLiteral("orvantis"), QLatin1String(application)).clear();
}

void TestSecretStore::nothingStartsAKeyring()
{
    if (SecretStore::keyringRunning())
        QSKIP("A keyring runs on this bus already.");
    // Asking, reading and writing with no keyring running use the file, and leave the
    // Secret Service unstarted even where the bus could start one on demand.
    SecretStore::setPolicy(SecretStore::Policy::Auto);
    QVERIFY(!SecretStore::usesKeyring());
    SecretStore store(QStringLiteral("Test"), QString());
    store.write({{QStringLiteral("pass"), password}});
    QString read;
    store.read({QStringLiteral("pass")}, this, [&read](const QMap<QString, QString> &values) {
        read = values.value(QStringLiteral("pass"));
    });
    QCOMPARE(read, password);
    QTest::qWait(300);
    // Only a bus that runs is asked (without one, Qt would try to start a bus to ask).
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        QVERIFY(!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value());
}

void TestSecretStore::fileWhenNoKeyring()
{
    SecretStore::setPolicy(SecretStore::Policy::FileOnly);
    SecretStore store(QStringLiteral("Test"), QStringLiteral("Group"));
    QSignalSpy written(&store, &SecretStore::written);
    store.write({{QStringLiteral("pass"), password}, {QStringLiteral("token"), QStringLiteral("T")}});
    QCOMPARE(written.size(), 1);
    const QString file = QSettings(QStringLiteral("orvantis"), QStringLiteral("Test")).fileName();
    QVERIFY(ownerOnly(file));
    QSettings settings(QStringLiteral("orvantis"), QStringLiteral("Test"));
    QCOMPARE(settings.value(QStringLiteral("Group/pass")).toString(), password);

    // Read at once, absent keys empty.
    QMap<QString, QString> values;
    store.read({QStringLiteral("pass"), QStringLiteral("missing")}, this,
               [&values](const QMap<QString, QString> &read) { values = read; });
    QCOMPARE(values.value(QStringLiteral("pass")), password);
    QVERIFY(values.contains(QStringLiteral("missing")) && values.value(QStringLiteral("missing")).isEmpty());

    store.remove({QStringLiteral("pass")});
    settings.sync();
    QVERIFY(!settings.contains(QStringLiteral("Group/pass")));
    QCOMPARE(settings.value(QStringLiteral("Group/token")).toString(), QStringLiteral("T"));
}

void TestSecretStore::keyringHoldsWhatIsWritten()
{
    REQUIRE_KEYRING();
    SecretStore store(QStringLiteral("Test"), QString());
    QSignalSpy written(&store, &SecretStore::written);
    store.write({{QStringLiteral("pass"), password}});
    QVERIFY(written.wait(20000));
    QCOMPARE(keyringValue(QStringLiteral("orvantis/Test"), QStringLiteral("pass")), password);
    QVERIFY(!QSettings(QStringLiteral("orvantis"), QStringLiteral("Test")).contains(QStringLiteral("pass")));

    // Read back later, from the event loop; a reader that went meanwhile hears nothing.
    QMap<QString, QString> values;
    auto gone = std::make_unique<QObject>();
    bool goneCalled = false;
    store.read({QStringLiteral("pass")}, gone.get(),
               [&goneCalled](const QMap<QString, QString> &) { goneCalled = true; });
    gone.reset();
    store.read({QStringLiteral("pass")}, this,
               [&values](const QMap<QString, QString> &read) { values = read; });
    QVERIFY(values.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(values.value(QStringLiteral("pass")), password, 20000);
    QVERIFY(!goneCalled);

    store.remove({QStringLiteral("pass")});
    QVERIFY(written.wait(20000));
    QVERIFY(keyringValue(QStringLiteral("orvantis/Test"), QStringLiteral("pass")).isEmpty());
}

void TestSecretStore::keyringTakesOverWhatAFileHeld()
{
    REQUIRE_KEYRING();
    // An account remembered before the keyring ran: still read, and moved at the next write.
    {
        QSettings settings(QStringLiteral("orvantis"), QStringLiteral("Test"));
        settings.setValue(QStringLiteral("pass"), QStringLiteral("old"));
    }
    SecretStore store(QStringLiteral("Test"), QString());
    QMap<QString, QString> values;
    store.read({QStringLiteral("pass")}, this,
               [&values](const QMap<QString, QString> &read) { values = read; });
    QTRY_COMPARE_WITH_TIMEOUT(values.value(QStringLiteral("pass")), QStringLiteral("old"), 20000);

    QSignalSpy written(&store, &SecretStore::written);
    store.write({{QStringLiteral("pass"), QStringLiteral("new")}});
    QVERIFY(written.wait(20000));
    QVERIFY(!QSettings(QStringLiteral("orvantis"), QStringLiteral("Test")).contains(QStringLiteral("pass")));
    QCOMPARE(keyringValue(QStringLiteral("orvantis/Test"), QStringLiteral("pass")), QStringLiteral("new"));
    store.remove({QStringLiteral("pass")});
    QVERIFY(written.wait(20000));
}

void TestSecretStore::mailPasswordInNoFile()
{
    REQUIRE_KEYRING();
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    {
        CMail dialog;
        dialog.setServerOverride(QStringLiteral("127.0.0.1"), port);
        line(&dialog, "reciverLineEdit")->setText(QStringLiteral("ann@example.test"));
        line(&dialog, "senderLineEdit")->setText(QStringLiteral("me@example.test"));
        line(&dialog, "unameLineEdit")->setText(QStringLiteral("Me"));
        line(&dialog, "passwdLineEdit")->setText(password);
        line(&dialog, "subLineEdit")->setText(QStringLiteral("s"));
        control<QCheckBox>(&dialog, "checkRememberMe")->setChecked(true);
        ModalWatcher watcher;
        button(&dialog, "sendBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.texts.size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(keyringValue(QStringLiteral("orvantis/Mail"), QStringLiteral("pass")),
                                  password, 20000);
    }
    // In the keyring, and in no file: not the settings, not the keyring's own (encrypted) files.
    QCOMPARE(filesHolding(home->path(), password), QStringList());
    QCOMPARE(filesHolding(qEnvironmentVariable("KEYRING_HOME"), password), QStringList());
    QVERIFY(QSettings(QStringLiteral("orvantis"), QStringLiteral("Mail"))
                .contains(QStringLiteral("Mail/mailid")));

    // The next dialog gets it back without waiting on the keyring: the form fills once it answers.
    CMail again;
    QTRY_COMPARE_WITH_TIMEOUT(line(&again, "passwdLineEdit")->text(), password, 20000);
    QVERIFY(control<QCheckBox>(&again, "checkRememberMe")->isChecked());
    QCOMPARE(line(&again, "senderLineEdit")->text(), QStringLiteral("me@example.test"));

    // Sending unticked forgets it, in the keyring too.
    again.setServerOverride(QStringLiteral("127.0.0.1"), port);
    line(&again, "reciverLineEdit")->setText(QStringLiteral("ann@example.test"));
    line(&again, "unameLineEdit")->setText(QStringLiteral("Me"));
    line(&again, "subLineEdit")->setText(QStringLiteral("s"));
    control<QCheckBox>(&again, "checkRememberMe")->setChecked(false);
    ModalWatcher watcher;
    button(&again, "sendBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(keyringValue(QStringLiteral("orvantis/Mail"), QStringLiteral("pass")).isEmpty(),
                             20000);
}

void TestSecretStore::youTubeAccountInNoFile()
{
    REQUIRE_KEYRING();
    HttpTestServer server;
    QVERIFY(server.isRunning());
    server.route("POST", "/youtube/accounts/ClientLogin", 200, "SID=s\nAuth=T0ken\n");
    server.route("POST", "/feeds/api/users/default/uploads", 201, "<entry/>");
    setServiceSetting("youTubeAccounts", server.address().toString());
    setServiceSetting("youTubeUploads", server.address().toString());
    const QString video = home->path() + QStringLiteral("/clip.mp4");
    QVERIFY(writeFile(video, "video"));
    {
        YoutubeUploader dialog;
        dialog.refreshAccountState();
        dialog.show();
        button(&dialog, "newAuthBtn")->click();
        line(&dialog, "unameLEdit")->setText(QStringLiteral("ann@example.com"));
        line(&dialog, "passLEdit")->setText(password);
        button(&dialog, "authBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(keyringValue(QStringLiteral("orvantis/YouTube"), QStringLiteral("auth")),
                                  QStringLiteral("T0ken"), 20000);
    }
    // Each secret is written on its own: the password may land after the token.
    QTRY_COMPARE_WITH_TIMEOUT(keyringValue(QStringLiteral("orvantis/YouTube"), QStringLiteral("password")),
                              password, 20000);
    QCOMPARE(filesHolding(home->path(), password), QStringList());
    QCOMPARE(filesHolding(home->path(), QStringLiteral("T0ken")), QStringList());

    // The next opening uploads with the token the keyring hands back.
    YoutubeUploader again;
    again.refreshAccountState();
    again.setUploadFiles({video});
    again.show();
    QTRY_COMPARE_WITH_TIMEOUT(again.authToken(), QByteArray("T0ken"), 20000);
    line(&again, "titleLEdit")->setText(QStringLiteral("t"));
    ModalWatcher watcher(QMessageBox::No);
    button(&again, "uploadBtn")->click();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts.size(), 1, 20000);
    QCOMPARE(requestHeader(server.request(2), "Authorization"), QByteArray("GoogleLogin auth=T0ken"));
    button(&again, "removeAuthBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        keyringValue(QStringLiteral("orvantis/YouTube"), QStringLiteral("auth")).isEmpty(), 20000);
}

void TestSecretStore::facebookTokenInNoFile()
{
    REQUIRE_KEYRING();
    // The login's end hands the token to the keyring; the dialog shows the account once the
    // keyring has answered.
    int error = 0;
    QVERIFY(HttpClient::instance()->finishedNetWorkSlot(
        {QUrl(QStringLiteral("https://www.facebook.com/connect/login_success.html#access_token=FbT0ken")),
         QNetworkReply::NoError, QStringLiteral("text/html")},
        error));
    HttpClient::instance()->clearLoginFlag();
    QTRY_COMPARE_WITH_TIMEOUT(
        keyringValue(QStringLiteral("orvantis/Facebook"), QStringLiteral("access_token")),
        QStringLiteral("FbT0ken"), 20000);
    QCOMPARE(filesHolding(home->path(), QStringLiteral("FbT0ken")), QStringList());
    CFacebook dialog;
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(&dialog, "lblWelcome")->text(), QStringLiteral("Authorized"),
                              20000);
    button(&dialog, "btnRemoveAuth")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        keyringValue(QStringLiteral("orvantis/Facebook"), QStringLiteral("access_token")).isEmpty(), 20000);
}

QTEST_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
