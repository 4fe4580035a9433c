// The Twitter dialog and its credentials dialog against a stand-in relay on 127.0.0.1: the
// account across openings, the multipart post as a form parser reads it, and every kind of
// reply.

#include "share/authdlg.h"
#include "share/ctwitter.h"
#include "share/twitterrequests.h"

#include "dialogcontrols.h"
#include "httptestserver.h"
#include "testutils.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString uploaded = QStringLiteral("Upload Sucessfull. \n\n Launch Twitter homepage?");
const QString incorrect = QStringLiteral("The username or password you entered is incorrect.");
const QString homePage = QStringLiteral("https://twitter.example");
const QString uploadPath = QStringLiteral("/api/uploadAndPost");
const QByteArray refusal = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rsp stat=\"fail\">\r\n"
                           "<err code=\"1001\" msg=\"Invalid twitter username or password\" />\r\n</rsp>\r\n";

QSettings accountSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("Twitter"));
}

void storeAccount(const QString &user, const QString &password)
{
    QSettings settings = accountSettings();
    settings.setValue(QStringLiteral("Twitter/uname"), user);
    settings.setValue(QStringLiteral("Twitter/pass"), password);
}

// Which account buttons are enabled: Authorize, Change Account, Remove Authentication, Upload.
QString accountButtons(QWidget *dialog)
{
    QString state;
    for (const char *name : {"btnAuth", "btnChangeAccount", "btnRemoveAuth", "btnUpload"})
        state += button(dialog, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return state;
}

// Answers the credentials dialog each time it is the window in front: fills in the next
// user id and password and presses OK, or, past the last entry, closes it.
class CredentialsAnswers : public QObject
{
public:
    explicit CredentialsAnswers(QList<QPair<QString, QString>> entries)
        : entries(std::move(entries))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<authdlg *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            ++shown;
            if (this->entries.isEmpty()) {
                dialog->close();
                return;
            }
            const auto [user, password] = this->entries.takeFirst();
            control<QLineEdit>(dialog, "userId")->setText(user);
            control<QLineEdit>(dialog, "password")->setText(password);
            button(dialog, "okBtn")->click();
        });
        timer.start(20);
    }

    int shown = 0;

private:
    QList<QPair<QString, QString>> entries;
    QTimer timer;
};

} // namespace

class TestTwitterDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void forms();
    void authorise();
    void accountAcrossOpenings();
    void post();
    void failures_data();
    void failures();
    void cancelDuringUpload();

private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<HttpTestServer> server;
    QTemporaryDir folder;
    QString video;
};

void TestTwitterDialog::initTestCase()
{
    home = std::make_unique<TestHome>();
    video = folder.filePath(QStringLiteral("my clip.take2.mp4"));
    QByteArray bytes;
    for (int i = 0; i < 50000; ++i)
        bytes += char(i * 13 % 256);
    // Line ends and hyphens, but never the boundary itself: no multipart body can carry that.
    bytes += "\r\n--\r\n";
    QVERIFY(writeFile(video, bytes));
}

void TestTwitterDialog::init()
{
    server = std::make_unique<HttpTestServer>();
    QVERIFY(server->isRunning());
    setServiceSetting("twitterRelay", server->address().toString());
    setServiceSetting("twitterHome", homePage);
    server->route("POST", uploadPath, 200,
                  "<?xml version=\"1.0\"?>\n<rsp stat=\"ok\">\n<mediaid>5x</mediaid>\n</rsp>\n");
}

void TestTwitterDialog::cleanup()
{
    accountSettings().clear();
    server.reset();
}

void TestTwitterDialog::forms()
{
    Ctwitter dialog;
    verifyDialogFrame(&dialog, QStringLiteral("Twitter"), QSize(526, 167));
    QCOMPARE(accountButtons(&dialog), QStringLiteral("1000"));
    QPushButton *twitter = button(&dialog, "twitterButton");
    QVERIFY(twitter->text().isEmpty());
    QVERIFY(twitter->styleSheet().contains("QPushButton#twitterButton"));
    QVERIFY(twitter->styleSheet().contains("icon_twitter_01_active_32x32.png"));
    BrowserRecorder browser;
    twitter->click();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(homePage)});

    authdlg credentials;
    verifyDialogFrame(&credentials, QStringLiteral("Twitter"), QSize(289, 144));
    QCOMPARE(control<QLabel>(&credentials, "label")->text(),
             QStringLiteral("Please enter Twitter user id and password"));
    QCOMPARE(control<QLineEdit>(&credentials, "password")->echoMode(), QLineEdit::Password);
    control<QLineEdit>(&credentials, "userId")->setText(QStringLiteral("a"));
    control<QLineEdit>(&credentials, "password")->setText(QStringLiteral("b"));
    button(&credentials, "clearBtn")->click();
    QVERIFY(control<QLineEdit>(&credentials, "userId")->text().isEmpty());
    QVERIFY(control<QLineEdit>(&credentials, "password")->text().isEmpty());
}

void TestTwitterDialog::authorise()
{
    Ctwitter dialog;
    dialog.show();
    {
        // An empty field is refused and the credentials dialog stays; nothing is tried online.
        ModalWatcher watcher;
        CredentialsAnswers answers({{QString(), QStringLiteral("pw")},
                                    {QStringLiteral("ann"), QString()},
                                    {QStringLiteral("ann"), QStringLiteral("pä&ss")}});
        button(&dialog, "btnAuth")->click();
        QCOMPARE(watcher.texts, (QStringList{incorrect, incorrect}));
        QCOMPARE(answers.shown, 3);
    }
    QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
    QCOMPARE(server->requestCount(), 0);
    QVERIFY(dialog.credentialsDialog());
    QCOMPARE(dialog.credentialsDialog()->enteredUserId(), QStringLiteral("ann"));
    const QSettings settings = accountSettings();
    QCOMPARE(settings.value("Twitter/uname").toString(), QStringLiteral("ann"));
    QCOMPARE(settings.value("Twitter/pass").toString(), QStringLiteral("pä&ss"));
    QVERIFY(ownerOnly(settings.fileName()));
}

void TestTwitterDialog::accountAcrossOpenings()
{
    storeAccount(QStringLiteral("ann"), QStringLiteral("pw"));
    {
        Ctwitter dialog;
        QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
        // Change Account empties the store at once; closing the credentials dialog keeps the
        // buttons as they were.
        CredentialsAnswers answers({});
        button(&dialog, "btnChangeAccount")->click();
        QCOMPARE(answers.shown, 1);
        QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
        QVERIFY(accountSettings().allKeys().isEmpty());
    }
    {
        Ctwitter dialog;
        QCOMPARE(accountButtons(&dialog), QStringLiteral("1000"));
        CredentialsAnswers answers({{QStringLiteral("bob"), QStringLiteral("pw2")}});
        button(&dialog, "btnAuth")->click();
        QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
    }
    {
        Ctwitter dialog;
        QCOMPARE(accountButtons(&dialog), QStringLiteral("0111"));
        button(&dialog, "btnRemoveAuth")->click();
        QCOMPARE(accountButtons(&dialog), QStringLiteral("1000"));
        QVERIFY(accountSettings().allKeys().isEmpty());
    }
    Ctwitter dialog;
    QCOMPARE(accountButtons(&dialog), QStringLiteral("1000"));
}

void TestTwitterDialog::post()
{
    storeAccount(QStringLiteral("ann"), QStringLiteral("pä&ss"));
    Ctwitter dialog;
    dialog.setUploadFiles({video});
    dialog.show();
    BrowserRecorder browser;
    ModalWatcher watcher(QMessageBox::Yes);
    QTimer::singleShot(0, &dialog, [&dialog] {
        QCOMPARE(control<QProgressBar>(&dialog, "progressBar")->maximum(), 0);
        QVERIFY(!button(&dialog, "btnUpload")->isEnabled());
    });
    button(&dialog, "btnUpload")->click();
    QCOMPARE(watcher.texts, QStringList{uploaded});
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(homePage)});
    QVERIFY(button(&dialog, "btnUpload")->isEnabled());
    QCOMPARE(control<QProgressBar>(&dialog, "progressBar")->maximum(), 100);
    QCOMPARE(control<QProgressBar>(&dialog, "progressBar")->value(), 0);

    QCOMPARE(server->requestCount(), 1);
    const QJsonObject request = server->request(1);
    QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(request.value("target").toString(), uploadPath);
    QCOMPARE(requestHeader(request, "Host"),
             QByteArray("127.0.0.1:") + QByteArray::number(server->address().port()));
    QCOMPARE(requestHeader(request, "Content-Type"), "multipart/form-data; boundary=" + twitterBoundary());

    // The nine pieces, byte for byte.
    const QByteArray bytes = readAll(video);
    const QByteArray delimiter = "--" + twitterBoundary() + "\r\n";
    const QList<QByteArray> pieces{
        delimiter,
        "Content-Disposition: form-data; name=\"media\"; filename=\"my clip\"\r\n",
        "Content-Type: video/mp4\r\n\r\n",
        bytes + "\r\n",
        delimiter,
        "Content-Disposition: form-data; name=\"username\"\r\n\r\nann\r\n",
        delimiter,
        "Content-Disposition: form-data; name=\"password\"\r\n\r\np\xe4&ss\r\n",
        "--" + twitterBoundary() + "--\r\n",
    };
    const QByteArray body = requestBody(request);
    int at = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        QVERIFY2(body.mid(at, pieces.at(i).size()) == pieces.at(i),
                 qPrintable(QStringLiteral("piece %1").arg(i + 1)));
        at += pieces.at(i).size();
    }
    QCOMPARE(at, body.size());
    QCOMPARE(requestHeader(request, "Content-Length"), QByteArray::number(body.size()));

    // As a form parser splits it: three fields and the close delimiter.
    const QList<RecordedPart> parts = multipartParts(request);
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0).headers,
             (QStringList{"Content-Disposition: form-data; name=\"media\"; filename=\"my clip\"",
                          "Content-Type: video/mp4"}));
    QVERIFY(parts.at(0).content == bytes);
    QCOMPARE(parts.at(1).content, QByteArray("ann"));
    QCOMPARE(parts.at(2).content, QByteArray("p\xe4&ss"));
    QVERIFY(request.value("multipart").toObject().value("closed").toBool());
}

void TestTwitterDialog::failures_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("messages");

    const QString refused = QStringLiteral("Error::Invalid twitter username or password");
    QTest::newRow("relay refuses") << true << 200 << refusal << QStringList{refused};
    QTest::newRow("error status with the relay's message")
        << true << 403 << refusal
        << QStringList{"Error::" + QString::number(QNetworkReply::ContentAccessDenied),
                       "Error::*server replied: Forbidden", refused};
    QTest::newRow("error status without a status element")
        << true << 502 << QByteArray("Bad gateway")
        << QStringList{"Error::" + QString::number(QNetworkReply::UnknownServerError),
                       "Error::*server replied: Bad Gateway"};
    QTest::newRow("network error") << false << 0 << QByteArray()
                                   << QStringList{"Error::" +
                                                      QString::number(QNetworkReply::ConnectionRefusedError),
                                                  "Error::Connection refused"};
}

void TestTwitterDialog::failures()
{
    QFETCH(bool, reachable);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, messages);

    if (reachable)
        server->route("POST", uploadPath, status, reply);
    else
        setServiceSetting("twitterRelay", closedAddress().toString());
    storeAccount(QStringLiteral("ann"), QStringLiteral("pw"));
    Ctwitter dialog;
    dialog.setUploadFiles({video});
    dialog.show();
    {
        ModalWatcher watcher(QMessageBox::Yes);
        button(&dialog, "btnUpload")->click();
        // No success question follows a failure.
        QCOMPARE(watcher.texts.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i) {
            const QString &expected = messages.at(i);
            if (expected.contains(QLatin1Char('*')))
                QVERIFY2(watcher.texts.at(i).startsWith(expected.section('*', 0, 0)) &&
                             watcher.texts.at(i).endsWith(expected.section('*', 1)),
                         qPrintable(watcher.texts.at(i)));
            else
                QCOMPARE(watcher.texts.at(i), expected);
        }
        QCOMPARE(server->requestCount(), reachable ? 1 : 0);
        QVERIFY(dialog.uploadsStopped());
        QVERIFY(button(&dialog, "btnUpload")->isEnabled());

        // Upload again: back at once, nothing sent, nothing said.
        button(&dialog, "btnUpload")->click();
        QVERIFY(button(&dialog, "btnUpload")->isEnabled());
        QCOMPARE(watcher.texts.size(), messages.size());
        QCOMPARE(server->requestCount(), reachable ? 1 : 0);
    }
    // Change Account and a new login make uploads possible again.
    setServiceSetting("twitterRelay", server->address().toString());
    server->route("POST", uploadPath, 200, "<rsp stat=\"ok\"></rsp>");
    CredentialsAnswers answers({{QStringLiteral("bob"), QStringLiteral("pw2")}});
    button(&dialog, "btnChangeAccount")->click();
    ModalWatcher watcher(QMessageBox::No);
    button(&dialog, "btnUpload")->click();
    QCOMPARE(watcher.texts, QStringList{uploaded});
    const QList<RecordedPart> parts = multipartParts(server->request(reachable ? 2 : 1));
    QCOMPARE(parts.value(1).content, QByteArray("bob"));
}

void TestTwitterDialog::cancelDuringUpload()
{
    server->route("POST", uploadPath, 200, "<rsp stat=\"ok\"></rsp>", 1);
    storeAccount(QStringLiteral("ann"), QStringLiteral("pw"));
    Ctwitter dialog;
    dialog.setUploadFiles({video, video});
    dialog.show();
    QSignalSpy closed(&dialog, &Ctwitter::closeTwitter);
    QTimer canceller;
    connect(&canceller, &QTimer::timeout, &dialog, [&] {
        if (server->requestCount() == 1) {
            QVERIFY(dialog.isWaiting());
            button(&dialog, "btnCancel")->click();
            canceller.stop();
        }
    });
    canceller.start(20);
    ModalWatcher watcher(QMessageBox::Yes);
    button(&dialog, "btnUpload")->click();
    // The upload under way ran to its end unseen; the second file never went.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(closed.size(), 1);
    QVERIFY(watcher.texts.isEmpty());
    QCOMPARE(server->requestCount(), 1);
    QVERIFY(!dialog.isWaiting());
}

QTEST_MAIN(TestTwitterDialog)
#include "tst_twitterdialog.moc"
