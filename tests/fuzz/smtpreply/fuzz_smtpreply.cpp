// An SMTP server's replies, as the mail client's dialogue reads them: any bytes, in any
// pieces, then the connection closed. The dialogue ends once, with a report, and every command
// it sends is a whole line.

#include "fuzzsupport.h"

#include "share/letter.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

QTcpServer *mailServer = nullptr;

void turn(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::privateHome();
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    mailServer = new QTcpServer;
    if (!mailServer->listen(QHostAddress::LocalHost, 0))
        fuzz::fail("a stand-in mail server listens");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    SmtpAuthData account;
    account.mailAddress = QStringLiteral("me@example.test");
    account.login = account.mailAddress;
    account.displayName = QStringLiteral("Me");
    account.password = QStringLiteral("secret");
    account.port = QString::number(mailServer->serverPort());
    Letter letter(account);
    letter.setConnectAddress(QStringLiteral("127.0.0.1"));
    letter.set_mailDomain(QStringLiteral("example.test"));
    letter.set_receivers(QStringLiteral("Ann <ann@example.test>, bob@example.test"));
    if (bytes.flag())
        letter.set_blindCopyReceivers(QStringLiteral("carl@example.test"));
    letter.set_subject(QStringLiteral("Clip"));
    letter.set_text(QStringLiteral("Hello\r\n.\r\nBye"));
    int finished = 0;
    QStringList reports;
    QObject::connect(&letter, &Letter::finished, [&] { ++finished; });
    QObject::connect(&letter, &Letter::sendingProcessState,
                     [&](const QString &text, int) { reports << text; });
    letter.send();
    if (!fuzz::runUntil([] { return mailServer->hasPendingConnections(); }))
        fuzz::fail("the letter connects");
    std::unique_ptr<QTcpSocket> server(mailServer->nextPendingConnection());

    QByteArray commands;
    for (int steps = 0; !bytes.atEnd() && steps < 24 && finished == 0; ++steps) {
        server->write(bytes.piece());
        server->flush();
        turn();
        commands += server->readAll();
    }
    server->disconnectFromHost();
    if (!fuzz::runUntil([&] { return finished > 0; }))
        fuzz::fail("the dialogue ends once the server closes");
    turn();
    commands += server->readAll();

    fuzz::require(finished == 1, "the dialogue ends once");
    fuzz::require(!reports.isEmpty(), "its end is reported");
    // Each command is a whole line, and so is the message after DATA; after STARTTLS the
    // bytes are the TLS handshake's.
    const qsizetype tls = commands.indexOf("STARTTLS\r\n");
    const QByteArray plain = tls < 0 ? commands : commands.left(tls + 10);
    fuzz::require(plain.isEmpty() || plain.endsWith("\r\n"), "commands are whole lines");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
