// The Mail dialog as the user meets it: its checks, the remembered account, failures and
// success, and the studio mailing its current video to a real SMTP server.

#include "share/cmail.h"
#include "share/letter.h"

#include "core/appfolders.h"
#include "library/xmlparser.h"
#include "shell/mainwindow.h"

#include "dialogcontrols.h"
#include "libraryfixture.h"
#include "smtptestserver.h"
#include "testutils.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

QPushButton *sendButton(QWidget *dialog)
{
    // Finds the dialog's Send button by its object name.
    return control<QPushButton>(dialog, "sendBtn");
}

QProgressBar *progress(QWidget *dialog)
{
    // Finds the progress bar, which the checks expect to be hidden while the dialog is idle.
    return control<QProgressBar>(dialog, "mailstatuspbar");
}

// Default values that pass every check, so each test can break exactly one field and see only that
// field's message.
struct Form
{
    // A display name plus an angle-bracket address, the form the receiver field accepts.
    QString to = QStringLiteral("Ann Lee <ann@example.test>");
    QString sender = QStringLiteral("me@example.test");
    QString name = QStringLiteral("Me");
    QString password = QStringLiteral("secret");
    QString subject = QStringLiteral("My clip");
    QString text = QStringLiteral("Have a look.");
};

// Writes each Form field into its line edit by object name. The Bcc, host and port fields are left
// untouched, so they keep whatever the dialog starts with.
void fill(CMail &dialog, const Form &form)
{
    line(&dialog, "reciverLineEdit")->setText(form.to);
    line(&dialog, "senderLineEdit")->setText(form.sender);
    line(&dialog, "unameLineEdit")->setText(form.name);
    line(&dialog, "passwdLineEdit")->setText(form.password);
    line(&dialog, "subLineEdit")->setText(form.subject);
    control<QTextEdit>(&dialog, "msgTxtEdit")->setPlainText(form.text);
}

// A port on 127.0.0.1 where nothing listens.
QString closedPort()
{
    // Listens on a free local port and reads its number. The server closes on return, so nothing
    // listens there afterwards and a connection to it is refused.
    QTcpServer server;
    // Returns an empty string when no port could be opened.
    if (!server.listen(QHostAddress::LocalHost))
        return {};
    return QString::number(server.serverPort());
}

QString mailSettingsFile()
{
    // The path of the settings file the dialog stores its account in; it uses the same names as
    // cleanup.
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("Mail")).fileName();
}

} // namespace

// Every slot shares one TestHome, the data folders and a trusted certificate, all set up in
// initTestCase. cleanup wipes the stored mail settings after each slot, so an account remembered
// in one slot cannot fill in the next slot's dialog.
class TestMailDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void form();
    void presets_data();
    void presets();
    void validation_data();
    void validation();
    void refusedFields_data();
    void refusedFields();
    void customServerFields();
    void customServer_data();
    void customServer();
    void rememberMe();
    void failureKeepsTheDialogOpen_data();
    void failureKeepsTheDialogOpen();
    void reopeningLetsARunningMailFinish();
    void destroyingTheDialogEndsItsSend();
    void studioMailsTheCurrentVideo();

private:
    // Created once in initTestCase and kept for the whole run.
    std::unique_ptr<TestHome> home;
    QTemporaryDir folder;
    // A short test video that is added to the library for the studio tests and attached by them.
    QString clip;
};

void TestMailDialog::initTestCase()
{
    // Settings find their folder once per process: one home for every test here.
    home = std::make_unique<TestHome>();
    QVERIFY(setUpDataFolders().ok);
    QVERIFY(XMLParser().ensureDocument().ok);
    switchOffGettingStartedGuide();
    // One certificate, handed to trustCertificate, for every TLS test server in this file.
    QVERIFY(makeCertificate(folder.path(), QStringLiteral("server")));
    trustCertificate(folder.filePath(QStringLiteral("server.pem")));
    clip = folder.filePath(QStringLiteral("clip.avi"));
    QVERIFY(makeTestClip(clip, 1));
}

void TestMailDialog::cleanup()
{
    // rememberMe and customServer store an account. Without this step the next slot's CMail would
    // start with those fields already filled in.
    QSettings(QStringLiteral("orvantis"), QStringLiteral("Mail")).clear();
}

void TestMailDialog::form()
{
    CMail dialog;
    // Checks the dialog's frame: the title "Mail" and a size of 608 by 377.
    verifyDialogFrame(&dialog, QStringLiteral("Mail"), QSize(608, 377));
    QCOMPARE(line(&dialog, "reciverLineEdit")->placeholderText(), QStringLiteral("email-id(required)"));
    QCOMPARE(line(&dialog, "bccLineEdit")->placeholderText(), QStringLiteral("optional"));
    QCOMPARE(line(&dialog, "passwdLineEdit")->echoMode(), QLineEdit::Password);
    // The default body text a new dialog starts with.
    QCOMPARE(control<QTextEdit>(&dialog, "msgTxtEdit")->toPlainText(), QStringLiteral("Sent from Orvantis"));
    QVERIFY(control<QTextEdit>(&dialog, "attachmentTxtEdit")->isReadOnly());
    QVERIFY(progress(&dialog)->isHidden());
    QVERIFY(!control<QCheckBox>(&dialog, "checkRememberMe")->isChecked());

    // Only file names are shown, joined by "; ". The two paths here become "clip.mp4; b.avi".
    dialog.setAttachmentFiles({QStringLiteral("/some/folder/clip.mp4"), QStringLiteral("/other/b.avi")});
    QCOMPARE(control<QTextEdit>(&dialog, "attachmentTxtEdit")->toPlainText(),
             QStringLiteral("clip.mp4; b.avi"));
}

void TestMailDialog::presets_data()
{
    // The rows cover preset indexes 0 to 2. An empty port means the request carries no port of its
    // own. The maximum is the progress bar's range while sending.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("useSsl");
    QTest::addColumn<int>("maximum");

    QTest::newRow("Yahoo") << 0 << "smtp.mail.yahoo.com"
                           << "" << false << 20;
    QTest::newRow("Gmail") << 1 << "smtp.gmail.com"
                           << "465" << true << 42;
    QTest::newRow("AOL") << 2 << "smtp.aol.com"
                         << "" << false << 20;
}

void TestMailDialog::presets()
{
    QFETCH(int, index);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, useSsl);
    QFETCH(int, maximum);

    CMail dialog;
    control<QComboBox>(&dialog, "mailServerCmb")->setCurrentIndex(index);
    fill(dialog, Form());
    // mailRequest() builds the account from the form. A Letter given that account, the mail domain
    // and the plain-host flag yields the host the send would use.
    const MailRequest request = dialog.mailRequest();
    Letter letter(request.account);
    letter.set_mailDomain(request.mailDomain);
    letter.set_plainSmtpHost(request.plainHost);
    QCOMPARE(letter.host(), host);
    QCOMPARE(request.account.port, port);
    QCOMPARE(request.account.useSsl, useSsl);
    QCOMPARE(request.account.login, QStringLiteral("me@example.test"));
    QCOMPARE(request.account.mailAddress, QStringLiteral("me@example.test"));
    QCOMPARE(request.account.displayName, QStringLiteral("Me"));

    // Sending shows the provider's progress range; a refused connection ends it.
    dialog.setServerOverride(QStringLiteral("127.0.0.1"), closedPort());
    ModalWatcher watcher;
    sendButton(&dialog)->click();
    // Read right after the click, while the send is still running: 42 for the SSL preset and 20
    // for the other two.
    QCOMPARE(progress(&dialog)->maximum(), maximum);
    // Waits for the single failure message, so the slot does not end with a send still running.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts.size(), 1, 30000);
}

void TestMailDialog::validation_data()
{
    // Each row names a field and its bad value, an optional second field with its own value, and
    // the one message expected.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("secondValue");
    QTest::addColumn<QString>("message");

    const QString receiver = QStringLiteral("Please enter a valid email id of receiver");
    const QString sender = QStringLiteral("Please enter a valid email id of sender");
    const QString incomplete = QStringLiteral("Error::Please completely fill the form");
    QTest::newRow("receiver without @") << "to"
                                        << "ann.example.test"
                                        << ""
                                        << "" << receiver;
    // Both the receiver and the sender are bad; only the receiver's message is expected, so the
    // receiver is checked first.
    QTest::newRow("receiver checked before sender") << "to"
                                                    << ""
                                                    << "sender"
                                                    << "me" << receiver;
    QTest::newRow("receiver checked before the rest") << "to"
                                                      << "ann"
                                                      << "subject"
                                                      << "" << receiver;
    QTest::newRow("sender without @") << "sender"
                                      << "me.example.test"
                                      << ""
                                      << "" << sender;
    QTest::newRow("sender checked before the rest") << "sender"
                                                    << "me"
                                                    << "text"
                                                    << "" << sender;
    // The user name, subject and text share one "fill the form" message, checked after both
    // addresses.
    QTest::newRow("no user name") << "name"
                                  << ""
                                  << ""
                                  << "" << incomplete;
    QTest::newRow("no subject") << "subject"
                                << ""
                                << ""
                                << "" << incomplete;
    QTest::newRow("no text") << "text"
                             << ""
                             << ""
                             << "" << incomplete;
}

void TestMailDialog::validation()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, second);
    QFETCH(QString, secondValue);
    QFETCH(QString, message);

    Form form;
    // Applies both pairs. An empty second name matches no branch, so rows with a single field
    // leave the rest of Form unchanged.
    for (const auto &[name, text] : {std::pair(field, value), std::pair(second, secondValue)}) {
        if (name == QLatin1String("to"))
            form.to = text;
        else if (name == QLatin1String("sender"))
            form.sender = text;
        else if (name == QLatin1String("name"))
            form.name = text;
        else if (name == QLatin1String("subject"))
            form.subject = text;
        else if (name == QLatin1String("text"))
            form.text = text;
    }
    CMail dialog;
    fill(dialog, form);
    // Shown, so that the checks below can confirm the dialog stays visible.
    dialog.show();
    // Records the message boxes the click raises; its texts and titles are what the checks read.
    ModalWatcher watcher;
    sendButton(&dialog)->click();

    // Exactly one message, titled with the application's name.
    QCOMPARE(watcher.texts, QStringList{message});
    QCOMPARE(watcher.titles, QStringList{QStringLiteral("Orvantis")});
    // Nothing was sent: no transaction, Send still there, no progress, the dialog still open.
    QVERIFY(!dialog.isSending());
    QVERIFY(sendButton(&dialog)->isEnabled());
    QVERIFY(progress(&dialog)->isHidden());
    QVERIFY(dialog.isVisible());
}

void TestMailDialog::refusedFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // messageStart is only the start of the expected message, because several refusals go on to
    // quote the value.
    QTest::addColumn<QString>("messageStart");

    // Pasted into a line edit, CR LF stays: each of these would have reached the server's
    // dialogue or the message's header.
    QTest::newRow("To: extra RCPT TO") << "to"
                                       << "Ann <ann@example.test\r\nRCPT TO:<other@example.test>"
                                       << "To: Line breaks";
    // The ">" ends the address early, so a second address follows outside the brackets.
    QTest::newRow("To: a second address smuggled") << "to"
                                                   << "ann@example.test> x@y.test"
                                                   << "To: ";
    // A domain label may not start with a hyphen, so this is not a mailbox.
    QTest::newRow("To: not a mailbox") << "to"
                                       << "ann@-example.test"
                                       << "To: ";
    QTest::newRow("To: text after the brackets") << "to"
                                                 << "Ann <ann@example.test> x"
                                                 << "To: ";
    QTest::newRow("BCc: line break") << "bcc"
                                     << "hidden@example.test\nDATA"
                                     << "BCc: Line breaks";
    // The bad value is quoted in the message.
    QTest::newRow("BCc: not a mailbox") << "bcc"
                                        << "hidden"
                                        << "BCc: \"hidden\" has no \"@\"";
    QTest::newRow("From: a command after the address") << "sender"
                                                       << "me@example.test>\r\nRCPT TO:<x@y.test"
                                                       << "From: ";
    // The sender field takes a bare address only; the display name belongs in User Name.
    QTest::newRow("From: a name") << "sender"
                                  << "Me <me@example.test>"
                                  << "From: ";
    QTest::newRow("User Name: a header") << "name"
                                         << "Me\r\nBcc: x@y.test"
                                         << "User Name: line breaks";
    // A NUL character is refused with the same "line breaks" message as CR LF.
    QTest::newRow("User Name: NUL") << "name" << QStringLiteral("Me") + QChar(0) << "User Name: line breaks";
    QTest::newRow("Server: empty") << "host"
                                   << ""
                                   << "Server: ";
    QTest::newRow("Server: line break") << "host"
                                        << "smtp.example.test\r\nx"
                                        << "Server: ";
    QTest::newRow("Server: not a name") << "host"
                                        << "smtp example.test"
                                        << "Server: ";
    // A port must be digits only.
    QTest::newRow("Port: not a number") << "port"
                                        << "25a"
                                        << "Port: \"25a\" is no port";
    // 65536 is one past the largest TCP port, 65535.
    QTest::newRow("Port: out of range") << "port"
                                        << "65536"
                                        << "Port: \"65536\" is no port";
}

void TestMailDialog::refusedFields()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, messageStart);

    Form form;
    // Only to, sender and name go through Form. Bcc is set directly after fill, and host and port
    // need preset 3 ("Other server") to be selected first.
    if (field == QLatin1String("to"))
        form.to = value;
    if (field == QLatin1String("sender"))
        form.sender = value;
    if (field == QLatin1String("name"))
        form.name = value;
    CMail dialog;
    fill(dialog, form);
    if (field == QLatin1String("bcc"))
        line(&dialog, "bccLineEdit")->setText(value);
    if (field == QLatin1String("host") || field == QLatin1String("port")) {
        control<QComboBox>(&dialog, "mailServerCmb")->setCurrentIndex(3);
        line(&dialog, "serverHostLineEdit")
            ->setText(field == QLatin1String("host") ? value : QStringLiteral("127.0.0.1"));
        line(&dialog, "serverPortLineEdit")->setText(field == QLatin1String("port") ? value : QString());
    }
    dialog.show();
    ModalWatcher watcher;
    sendButton(&dialog)->click();

    // Refused before anything connects, with a message that names the field.
    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.at(0).startsWith(messageStart), qPrintable(watcher.texts.at(0)));
    QVERIFY(!dialog.isSending());
    QVERIFY(sendButton(&dialog)->isEnabled());
}

// Preset 3 reveals the host, port and security fields. The security choices are index 0 (TLS, port
// 465), index 1 (STARTTLS, port 587) and index 2 (none, port 25, with the clear-text warning).
void TestMailDialog::customServerFields()
{
    CMail dialog;
    dialog.show();
    auto *servers = control<QComboBox>(&dialog, "mailServerCmb");
    auto *security = control<QComboBox>(&dialog, "securityCmb");
    QCOMPARE(servers->count(), 4);
    QCOMPARE(servers->itemText(3), QStringLiteral("Other server"));
    QCOMPARE(security->count(), 3);
    QVERIFY(!line(&dialog, "serverHostLineEdit")->isVisible());
    QVERIFY(!control<QLabel>(&dialog, "plainWarningLbl")->isVisible());

    servers->setCurrentIndex(3);
    QVERIFY(line(&dialog, "serverHostLineEdit")->isVisible() &&
            line(&dialog, "serverPortLineEdit")->isVisible());
    QVERIFY(security->isVisible());
    // Choosing "Other server" starts on STARTTLS, with 587 as the suggested port.
    QCOMPARE(security->currentText(), QStringLiteral("STARTTLS"));
    QCOMPARE(line(&dialog, "serverPortLineEdit")->placeholderText(), QStringLiteral("587"));
    QVERIFY(!control<QLabel>(&dialog, "plainWarningLbl")->isVisible());
    // Without encryption the password goes in clear, and the dialog says so where it is seen.
    security->setCurrentIndex(2);
    QVERIFY(control<QLabel>(&dialog, "plainWarningLbl")->isVisible());
    QVERIFY(control<QLabel>(&dialog, "plainWarningLbl")->text().contains(QLatin1String("clear text")));
    QCOMPARE(line(&dialog, "serverPortLineEdit")->placeholderText(), QStringLiteral("25"));
    // The message text keeps clear of the server's rows.
    const QRect warning = control<QLabel>(&dialog, "plainWarningLbl")->geometry();
    // The warning label and the message text must not overlap on screen.
    QVERIFY(!control<QTextEdit>(&dialog, "msgTxtEdit")->geometry().intersects(warning));
    security->setCurrentIndex(0);
    QVERIFY(!control<QLabel>(&dialog, "plainWarningLbl")->isVisible());
    QCOMPARE(line(&dialog, "serverPortLineEdit")->placeholderText(), QStringLiteral("465"));
    // Going back to a preset hides the custom server's fields.
    servers->setCurrentIndex(1);
    QVERIFY(!line(&dialog, "serverHostLineEdit")->isVisible());
}

void TestMailDialog::customServer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("security");

    // The security combo's index must match the test server's mode, or the connection fails.
    QTest::newRow("TLS") << int(SmtpTestServer::ImplicitTls) << 0;
    QTest::newRow("STARTTLS") << int(SmtpTestServer::StartTls) << 1;
    QTest::newRow("None") << int(SmtpTestServer::Plain) << 2;
}

void TestMailDialog::customServer()
{
    QFETCH(int, mode);
    QFETCH(int, security);

    // A certificate only for the TLS modes. The login and password match Form's defaults.
    SmtpTestServer server(
        SmtpTestServer::Mode(mode), QStringLiteral("me@example.test"), QStringLiteral("secret"),
        mode == SmtpTestServer::Plain ? QString() : folder.filePath(QStringLiteral("server")));
    QVERIFY(!server.port().isEmpty());
    {
        // Sent from the dialog alone: the server's name and port as the user types them.
        CMail dialog;
        control<QComboBox>(&dialog, "mailServerCmb")->setCurrentIndex(3);
        control<QComboBox>(&dialog, "securityCmb")->setCurrentIndex(security);
        line(&dialog, "serverHostLineEdit")->setText(QStringLiteral("127.0.0.1"));
        line(&dialog, "serverPortLineEdit")->setText(server.port());
        fill(dialog, Form());
        control<QCheckBox>(&dialog, "checkRememberMe")->setChecked(true);
        dialog.show();
        ModalWatcher watcher;
        sendButton(&dialog)->click();
        // The success message confirms the send; 30 s covers the TLS handshake.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{QStringLiteral("Mail successfully sent")},
                                  30000);
    }
    const QJsonObject message = server.message(1);
    // The connection is encrypted for TLS and STARTTLS and in clear text for None.
    QCOMPARE(message.value("tls").toBool(), mode != SmtpTestServer::Plain);
    QCOMPARE(message.value("login").toString(), QStringLiteral("me@example.test"));
    QCOMPARE(message.value("rcptTos").toArray(), QJsonArray{"ann@example.test"});

    // Remember me keeps the server with the account.
    CMail again;
    // A new dialog starts from the remembered account: preset 3, the same security index, host,
    // port and password.
    QCOMPARE(control<QComboBox>(&again, "mailServerCmb")->currentIndex(), 3);
    QCOMPARE(control<QComboBox>(&again, "securityCmb")->currentIndex(), security);
    QCOMPARE(line(&again, "serverHostLineEdit")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(line(&again, "serverPortLineEdit")->text(), server.port());
    QCOMPARE(line(&again, "passwdLineEdit")->text(), QStringLiteral("secret"));
}

void TestMailDialog::rememberMe()
{
    // The same closed port for both sends, so each send fails quickly. The account is still
    // remembered after a failed send.
    const QString port = closedPort();
    {
        CMail dialog;
        dialog.setServerOverride(QStringLiteral("127.0.0.1"), port);
        // Preset 2, to show that the remembered account keeps the chosen preset.
        control<QComboBox>(&dialog, "mailServerCmb")->setCurrentIndex(2);
        fill(dialog, Form());
        control<QCheckBox>(&dialog, "checkRememberMe")->setChecked(true);
        ModalWatcher watcher;
        sendButton(&dialog)->click();
        // Waits for the failure message. Leaving the block destroys the dialog before the next one
        // reads the settings.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.texts.size(), 1, 30000);
    }
    // The file holds a password: its owner alone may read it.
    QVERIFY(ownerOnly(mailSettingsFile()));
    {
        // The second dialog loads what the first one stored.
        CMail dialog;
        QVERIFY(control<QCheckBox>(&dialog, "checkRememberMe")->isChecked());
        QCOMPARE(control<QComboBox>(&dialog, "mailServerCmb")->currentIndex(), 2);
        QCOMPARE(line(&dialog, "senderLineEdit")->text(), QStringLiteral("me@example.test"));
        QCOMPARE(line(&dialog, "unameLineEdit")->text(), QStringLiteral("Me"));
        QCOMPARE(line(&dialog, "passwdLineEdit")->text(), QStringLiteral("secret"));
        // The receivers and the message are not part of the account.
        QVERIFY(line(&dialog, "reciverLineEdit")->text().isEmpty());

        // The override is set again on this new dialog before sending.
        dialog.setServerOverride(QStringLiteral("127.0.0.1"), port);
        fill(dialog, Form());
        // Sending with Remember me unchecked must remove the stored account.
        control<QCheckBox>(&dialog, "checkRememberMe")->setChecked(false);
        ModalWatcher watcher;
        sendButton(&dialog)->click();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.texts.size(), 1, 30000);
    }
    {
        CMail dialog;
        QVERIFY(!control<QCheckBox>(&dialog, "checkRememberMe")->isChecked());
        // Back to preset 0 and empty fields, as in a fresh dialog.
        QCOMPARE(control<QComboBox>(&dialog, "mailServerCmb")->currentIndex(), 0);
        QVERIFY(line(&dialog, "senderLineEdit")->text().isEmpty());
        QVERIFY(line(&dialog, "unameLineEdit")->text().isEmpty());
        QVERIFY(line(&dialog, "passwdLineEdit")->text().isEmpty());
    }
    // Every key is gone, not only the password.
    QVERIFY(QSettings(QStringLiteral("orvantis"), QStringLiteral("Mail")).allKeys().isEmpty());
}

void TestMailDialog::failureKeepsTheDialogOpen_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("message");

    // PORT is replaced with the real port before the comparison.
    QTest::newRow("connection refused") << false << "Error: 127.0.0.1:PORT: Connection refused";
    // The 0.8 s in the text comes from the 800 ms passed to setServerOverride. The 1500 ms passed
    // in reopeningLetsARunningMailFinish reads as 1.5 s.
    QTest::newRow("silent server")
        << true << "Error: 127.0.0.1:PORT did not respond: nothing was sent or received for 0.8 s.";
}

void TestMailDialog::failureKeepsTheDialogOpen()
{
    QFETCH(bool, silent);
    QFETCH(QString, message);

    // A server that takes the connection and never says a word.
    QTcpServer mute;
    // Listens but never accepts or answers. Only the silent row connects here; the refused row
    // uses closedPort().
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    CMail dialog;
    const QString port = silent ? QString::number(mute.serverPort()) : closedPort();
    message.replace(QStringLiteral("PORT"), port);
    // The third argument sets how many milliseconds of silence end the send.
    dialog.setServerOverride(QStringLiteral("127.0.0.1"), port, 800);
    Form form;
    // An empty password passes the checks.
    form.password.clear();
    fill(dialog, form);
    dialog.show();
    ModalWatcher watcher;
    sendButton(&dialog)->click();
    // While the send runs, Send is disabled and the progress bar is shown.
    QVERIFY(!sendButton(&dialog)->isEnabled());
    QVERIFY(progress(&dialog)->isVisible());
    // A refused connection may have ended its worker already; a silent server keeps it.
    if (silent)
        QVERIFY(dialog.isSending());

    // On failure the dialog stays open with Send enabled and the progress bar hidden, so the user
    // can correct the form and try again.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{message}, 30000);
    QVERIFY(dialog.isVisible());
    QVERIFY(sendButton(&dialog)->isEnabled());
    QVERIFY(progress(&dialog)->isHidden());
    // The worker's loop ended with the transaction.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isSending(), 10000);
}

void TestMailDialog::reopeningLetsARunningMailFinish()
{
    // A library clip gives MainWindow a current video to attach.
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Reopen"), QStringLiteral("clip.avi")).isEmpty());
    MainWindow window;
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));

    window.on_mailBtn_clicked();
    QPointer<CMail> first = window.mailDialogWidget();
    QVERIFY(first);
    // The mute server keeps this send waiting until its 1.5 s timeout.
    first->setServerOverride(QStringLiteral("127.0.0.1"), QString::number(mute.serverPort()), 1500);
    fill(*first, Form());
    ModalWatcher watcher;
    sendButton(first)->click();
    QVERIFY(first->isSending());

    // Opening the dialog again while the first one still waits on its server: a new dialog,
    // and the old one stays out of sight until its transaction has ended.
    window.findChild<QAction *>(QStringLiteral("actionEmail"))->trigger();
    // The window now hands out a new dialog, while the first stays alive but hidden until its send
    // ends.
    QPointer<CMail> second = window.mailDialogWidget();
    QVERIFY(second && second != first);
    QVERIFY(first && first->isHidden());
    // The first dialog's failure still arrives and is shown.
    QTRY_COMPARE_WITH_TIMEOUT(
        watcher.texts,
        QStringList{
            QStringLiteral("Error: 127.0.0.1:%1 did not respond: nothing was sent or received for 1.5 s.")
                .arg(mute.serverPort())},
        30000);
    // Once its send has failed, the first dialog is deleted, and the QPointer becomes null.
    QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);

    // An idle dialog goes at once.
    window.on_mailBtn_clicked();
    // The idle second dialog is gone at once, without waiting as the first did.
    QVERIFY(!second);
}

void TestMailDialog::destroyingTheDialogEndsItsSend()
{
    // The studio closing while a server keeps the dialog waiting: the worker's loop ends and
    // its thread is finished before the dialog goes, without waiting out the server.
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    // Owned by no parent, so the test deletes it directly.
    auto *dialog = new CMail;
    dialog->setServerOverride(QStringLiteral("127.0.0.1"), QString::number(mute.serverPort()));
    fill(*dialog, Form());
    sendButton(dialog)->click();
    QVERIFY(dialog->isSending());
    // Waits until the connection has reached the mute server, so the worker is waiting on it when
    // the dialog is deleted.
    QTRY_VERIFY(mute.hasPendingConnections());
    QElapsedTimer clock;
    clock.start();
    delete dialog;
    // The delete must return within 10 s, without waiting for the server's silence to end.
    QVERIFY(clock.elapsed() < 10000);
}

void TestMailDialog::studioMailsTheCurrentVideo()
{
    // A STARTTLS server with the trusted certificate, so a plain connection must be upgraded.
    SmtpTestServer server(SmtpTestServer::StartTls, QStringLiteral("me@example.test"),
                          QStringLiteral("secret"), folder.filePath(QStringLiteral("server")));
    QVERIFY(!server.port().isEmpty());
    QVERIFY(!addLibraryClip(clip, QStringLiteral("Mail"), QStringLiteral("clip.avi")).isEmpty());
    MainWindow window;
    // The window's current video is the library clip just added.
    const QString video = window.currentVideo();
    QCOMPARE(QFileInfo(video).fileName(), QStringLiteral("clip.avi"));

    // The Mail button opens the dialog for the current video, as a window of its own.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("mailBtn")), Qt::LeftButton);
    // Clicking the Mail button opens the dialog, which the window hands back here.
    CMail *dialog = window.mailDialogWidget();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->isWindow() && !dialog->isModal());
    // attachments() holds the full path, while the text box shows only the file name.
    QCOMPARE(dialog->attachments(), QStringList{video});
    QCOMPARE(control<QTextEdit>(dialog, "attachmentTxtEdit")->toPlainText(), QStringLiteral("clip.avi"));

    // Preset 2's host and port are replaced by the local server. The server still upgrades the
    // connection, which is checked below.
    control<QComboBox>(dialog, "mailServerCmb")->setCurrentIndex(2);
    dialog->setServerOverride(QStringLiteral("127.0.0.1"), server.port());
    Form form;
    form.to = QStringLiteral("Ann Lee <ann@example.test>");
    form.name = QStringLiteral("Zoë");
    form.subject = QStringLiteral("Мой клип");
    fill(*dialog, form);
    line(dialog, "bccLineEdit")->setText(QStringLiteral("hidden@example.test"));
    ModalWatcher watcher;
    sendButton(dialog)->click();

    // Success: the dialog closes, then says so.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.texts, QStringList{QStringLiteral("Mail successfully sent")}, 60000);
    // After success the dialog is hidden but still exists, with Send enabled again for another
    // letter.
    QVERIFY(!dialog->isVisible());
    QVERIFY(sendButton(dialog)->isEnabled());

    const QJsonObject message = server.message(1);
    // The connection was upgraded through STARTTLS.
    QVERIFY(message.value("tls").toBool());
    QCOMPARE(message.value("subject").toString(), QStringLiteral("Мой клип"));
    // A list of one pair: braces around a lone QJsonArray would copy it instead (clang does).
    QCOMPARE(message.value("from").toArray(),
             (QJsonArray{QJsonValue(QJsonArray{QStringLiteral("Zoë"), "me@example.test"})}));
    QCOMPARE(message.value("to").toArray(), (QJsonArray{QJsonValue(QJsonArray{"Ann Lee", "ann@example.test"})}));
    // The blind copy appears among the RCPT TO addresses but not in the To list above.
    QCOMPARE(message.value("rcptTos").toArray(), (QJsonArray{"ann@example.test", "hidden@example.test"}));
    QCOMPARE(message.value("text").toString(), QStringLiteral("Have a look.\n"));
    const QJsonObject attachment = message.value("attachments").toArray().at(0).toObject();
    QCOMPARE(attachment.value("filename").toString(), QStringLiteral("clip.avi"));
    // The hash of the file read back from disk must match what the server decoded.
    QCOMPARE(
        attachment.value("sha256").toString(),
        QString::fromLatin1(QCryptographicHash::hash(readAll(video), QCryptographicHash::Sha256).toHex()));
}

// A full application, because these slots create widgets and windows.
QTEST_MAIN(TestMailDialog)
#include "tst_maildialog.moc"
