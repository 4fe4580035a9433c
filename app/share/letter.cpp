#include "letter.h"

#include "mailaddress.h"
#include "multipart.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTextCodec>

#include <utility>

namespace {

const QString boundary = QStringLiteral("----------A4D921C2D10D666");
constexpr int defaultPort = 587;
// A server that takes no more bytes after the end is cut off after this long.
constexpr int closeGraceMs = 5000;
constexpr int base64LineLength = 76;

struct Charset
{
    const char *name;
    const char *codec;
};

// The charsets a letter can be written in, and the codec of each.
constexpr Charset charsets[] = {
    {"windows-1251", "Windows-1251"},
    {"utf-8", "UTF-8"},
    {"macintosh", "Apple Roman"},
    {"koi8-u", "KOI8-U"},
    {"koi8-r", "KOI8-R"},
};

// CR LF after every line, bare CR or LF included, and a leading "." doubled, so no line of
// the message can end it early or reach the server as a command.
QByteArray toTransmissionLines(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size() + raw.size() / 32 + 8);
    bool lineStart = true;
    const char *data = raw.constData();
    const qsizetype size = raw.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
                ++i;
            out.append("\r\n", 2);
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.')
            out.append('.');
        out.append(c);
        lineStart = false;
    }
    return out;
}

// RFC 5322 form, which every mail program reads: "Tue, 05 Mar 2024 14:22:10 +0100".
QString messageDate(const QDateTime &now)
{
    const int offsetMinutes = now.offsetFromUtc() / 60;
    const int magnitude = qAbs(offsetMinutes);
    return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) +
           QStringLiteral(" %1%2%3")
               .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
               .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

bool smtpReplyEndsWith(const QByteArray &line)
{
    return line.size() < 4 || line.at(3) != '-';
}

bool smtpOffersStartTls(const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines) {
        if (line.mid(4).trimmed().toUpper() == "STARTTLS")
            return true;
    }
    return false;
}

Letter::Letter(const SmtpAuthData &authData, QObject *parent)
    : QObject(parent)
    , auth(authData)
    , codec(QTextCodec::codecForName(charsets[0].codec))
    , socket(new QSslSocket(this))
    , stallGuard(new StallGuard(QString(), this))
{
    replyTimer.setSingleShot(true);
    connect(&replyTimer, &QTimer::timeout, this, [this] {
        // The server takes no more bytes after the end: cut it off.
        socket->abort();
        finishOnce();
    });
    connect(stallGuard, &StallGuard::stalled, this, &Letter::onStalled);

    connect(socket, &QSslSocket::readyRead, this, &Letter::on_read);
    connect(socket, &QSslSocket::sslErrors, this, &Letter::sslError_happens);
    connect(socket, &QSslSocket::errorOccurred, this, &Letter::error_happens);
    connect(socket, &QSslSocket::encrypted, this, &Letter::startTlsDone);
    connect(socket, &QSslSocket::disconnected, this, [this] {
        if (transactionOver) {
            replyTimer.stop();
            finishOnce();
        } else if (socket->error() == QAbstractSocket::UnknownSocketError) {
            fail(QStringLiteral("Error: %1: The remote host closed the connection").arg(endpoint()));
        } else {
            error_happens(socket->error());
        }
    });
    // A big attachment takes a while to go out: the silence that counts is one without any
    // progress in either direction.
    const auto progress = [this] {
        if (!transactionOver)
            stallGuard->progress();
    };
    connect(socket, &QSslSocket::bytesWritten, this, progress);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, progress);
    connect(socket, &QSslSocket::connected, this, progress);
}

Letter::~Letter() = default;

void Letter::set_plainSmtpHost(bool plain)
{
    plainHost = plain;
}

void Letter::set_mailDomain(const QString &domain)
{
    mailDomain = domain;
}

QString Letter::host() const
{
    if (!serverHost.isEmpty())
        return serverHost;
    return (plainHost ? QStringLiteral("smtp.") : QStringLiteral("smtp.mail.")) + mailDomain;
}

int Letter::port() const
{
    bool isNumber = false;
    const int number = auth.port.toInt(&isNumber, 10);
    return isNumber && number > 0 && number <= 65535 ? number : defaultPort;
}

QString Letter::endpoint() const
{
    const QString address = connectAddress.isEmpty() ? host() : connectAddress;
    // An IPv6 address takes brackets before its port.
    const QString shown =
        address.contains(QLatin1Char(':')) ? QLatin1Char('[') + address + QLatin1Char(']') : address;
    return shown + QLatin1Char(':') + QString::number(port());
}

void Letter::setReplyTimeout(int milliseconds)
{
    stallGuard->setLimit(milliseconds);
}

void Letter::set_receivers(const QString &text)
{
    parseReceivers(text, receiverList, QStringLiteral("Receiver list not valid"), QStringLiteral("To"),
                   receiverProblem);
}

void Letter::set_blindCopyReceivers(const QString &text)
{
    parseReceivers(text, blindCopyList, QStringLiteral("blind carbon copy not valid"), QStringLiteral("BCc"),
                   blindCopyProblem);
}

QString Letter::inputProblem() const
{
    if (!receiverProblem.isEmpty())
        return receiverProblem;
    if (!blindCopyProblem.isEmpty())
        return blindCopyProblem;
    const QString senderProblem = addressProblem(auth.mailAddress);
    if (!senderProblem.isEmpty())
        return QStringLiteral("From: ") + senderProblem;
    if (hasControlCharacter(auth.displayName))
        return QStringLiteral("User Name: line breaks and other control characters are not allowed.");
    if (hasControlCharacter(auth.login))
        return QStringLiteral("Login: line breaks and other control characters are not allowed.");
    const QString serverProblem = hostProblem(host());
    if (!serverProblem.isEmpty())
        return QStringLiteral("Server: ") + serverProblem;
    return {};
}

void Letter::parseReceivers(const QString &text, QList<Receiver> &list, const QString &emptyMessage,
                            const QString &field, QString &problem)
{
    list.clear();
    problem.clear();
    const MailboxList parsed = parseMailboxList(text);
    if (!parsed.problem.isEmpty()) {
        // Nothing of a refused list is kept: the letter is not sent at all.
        problem = field + QStringLiteral(": ") + parsed.problem;
        return;
    }
    if (parsed.entries.isEmpty()) {
        report(emptyMessage);
        return;
    }
    list = parsed.entries;
}

void Letter::set_encoding(const QString &name)
{
    // An unknown name falls back to the first charset, codec and all, so that the bytes
    // always are in the charset the message names.
    const Charset *chosen = &charsets[0];
    for (const Charset &charset : charsets) {
        if (name == QLatin1String(charset.name))
            chosen = &charset;
    }
    encodingName = QLatin1String(chosen->name);
    codec = QTextCodec::codecForName(chosen->codec);
}

void Letter::set_subject(const QString &subject)
{
    subjectText = subject;
}

QString Letter::encodedWord(const QString &text) const
{
    return QStringLiteral("=?") + encodingName + QStringLiteral("?B?") +
           QString::fromLatin1(codec->fromUnicode(text).toBase64()) + QStringLiteral("?=");
}

QByteArray Letter::encodeBase64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    lines.reserve(encoded.size() + encoded.size() / base64LineLength * 2);
    for (qsizetype at = 0; at < encoded.size(); at += base64LineLength) {
        if (at > 0)
            lines.append("\r\n", 2);
        lines.append(encoded.constData() + at, qMin<qsizetype>(base64LineLength, encoded.size() - at));
    }
    return lines;
}

void Letter::set_attachments(const QStringList &paths)
{
    attachedPaths.clear();
    encodedAttachments.clear();
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            report(QStringLiteral("Error: attached file %1 isn't opened").arg(QFileInfo(path).fileName()));
            continue;
        }
        attachedPaths.append(path);
        encodedAttachments.append(encodeBase64Lines(file.readAll()));
    }
}

void Letter::set_text(const QString &text)
{
    if (attachedPaths.isEmpty()) {
        bodyBytes = codec->fromUnicode(text);
    } else {
        // One pass over all placeholders, so a "%1" in the text stays as it is.
        bodyBytes = codec->fromUnicode(
            QStringLiteral(
                "--%1\r\nContent-Type: text/plain; charset=%2\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                "%3\r\n\r\n--%4")
                .arg(boundary, encodingName, text, boundary));
        for (qsizetype i = 0; i < attachedPaths.size(); ++i) {
            // The file's name is the user's: only its safe forms reach the part's head.
            const QString name = QFileInfo(attachedPaths.at(i)).fileName();
            bodyBytes += "\r\nContent-Type: application/octet-stream; name=\"" + plainFileName(name) +
                         "\"\r\nContent-transfer-encoding: base64\r\nContent-Disposition: " +
                         attachmentDisposition(name) + "\r\n\r\n";
            bodyBytes += encodedAttachments.at(i);
            bodyBytes += "\r\n--" + boundary.toLatin1();
        }
        bodyBytes += "--";
    }
    buildHeader();
}

QString Letter::receiverLine(const QList<Receiver> &list) const
{
    QStringList entries;
    for (const Receiver &receiver : list)
        entries.append(encodedWord(receiver.first) + QStringLiteral(" <") + receiver.second +
                       QLatin1Char('>'));
    return entries.join(QStringLiteral(", "));
}

void Letter::buildHeader()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString sender =
        encodedWord(auth.displayName) + QStringLiteral(" <") + auth.mailAddress + QStringLiteral(">\r\n");
    header.clear();
    header += QStringLiteral("Date: ") + messageDate(now) + QStringLiteral("\r\n");
    header += QStringLiteral("From: ") + sender;
    header += QStringLiteral("X_Mailer: Mail Client 1.0\r\n");
    header += QStringLiteral("Reply-To: ") + sender;
    header += QStringLiteral("X-Priority: 3 (Normal)\r\n");
    // The provider's domain: its server's name without "smtp.".
    const QString server = host();
    const QString domain = server.startsWith(QLatin1String("smtp.")) ? server.mid(5) : server;
    header += QStringLiteral("Message-ID: <172562218.") + now.toString(QStringLiteral("yyyyMMddhhmmss")) +
              QLatin1Char('@') + domain + QStringLiteral(">\r\n");
    header += QStringLiteral("To: ") + receiverLine(receiverList) + QStringLiteral("\r\n");
    // Blind copies get their RCPT TO only: a header line would show them to every receiver.
    header += QStringLiteral("Subject: ") + encodedWord(subjectText) + QStringLiteral("\r\n");
    header += QStringLiteral("MIME-Version: 1.0\r\n");
    if (attachedPaths.isEmpty()) {
        header +=
            QStringLiteral("Content-Type: text/plain; charset=") + encodingName + QStringLiteral("\r\n");
        header += QStringLiteral("Content-Transfer-Encoding: 8bit\r\n");
    } else {
        header += QStringLiteral("Content-Type: multipart/mixed; boundary=\"%1\"\r\n").arg(boundary);
    }
}

QByteArray Letter::messageContent() const
{
    QByteArray raw = codec->fromUnicode(header);
    raw += "\r\n";
    raw += bodyBytes;
    return toTransmissionLines(raw);
}

void Letter::send()
{
    socket->abort();
    requestState = RequestState_Init;
    receiverIndex = 0;
    blindCopyIndex = 0;
    heloTried = false;
    receiverAccepted = false;
    blockSize = 0;
    replyLines.clear();
    outgoing.clear();
    transactionOver = false;
    finishedSent = false;
    replyTimer.stop();

    const QString problem = inputProblem();
    if (!problem.isEmpty()) {
        // Nothing connects: no line of this letter could be trusted on the wire. Told from the
        // event loop, as every other outcome is, so that a caller that starts its loop after
        // send() still hears the end.
        transactionOver = true;
        QMetaObject::invokeMethod(
            this,
            [this, problem] {
                report(QStringLiteral("Error: ") + problem);
                finishOnce();
            },
            Qt::QueuedConnection);
        return;
    }

    const QString address = connectAddress.isEmpty() ? host() : connectAddress;
    stallGuard->setService(endpoint());
    stallGuard->start();
    if (auth.useSsl)
        socket->connectToHostEncrypted(address, quint16(port()), QIODevice::ReadWrite);
    else
        socket->connectToHost(address, quint16(port()), QIODevice::ReadWrite);
}

void Letter::on_read()
{
    if (transactionOver) {
        socket->readAll();
        return;
    }
    stallGuard->progress();
    while (!transactionOver) {
        if (blockSize == 0) {
            if (socket->bytesAvailable() < 2)
                return;
            blockSize = quint16(qMin<qint64>(socket->bytesAvailable(), 0xffff));
            emit sendData(blockSize);
        }
        // A reply ends with the line that has no "-" after its code; lines of a longer reply
        // may arrive in several pieces and wait here for the rest.
        bool complete = false;
        while (!complete && socket->canReadLine()) {
            const QByteArray line = socket->readLine();
            replyLines.append(line);
            complete = smtpReplyEndsWith(line);
        }
        if (!complete)
            return;
        const QList<QByteArray> lines = std::exchange(replyLines, {});
        blockSize = 0;
        handleReply(lines.last(), lines);
    }
}

void Letter::handleReply(const QByteArray &reply, const QList<QByteArray> &lines)
{
    const bool positive = reply.startsWith('2');
    const bool more = reply.startsWith('3');
    switch (requestState) {
    case RequestState_Init:
        if (!positive)
            return fail(QStringLiteral("Error: server initiating"));
        writeCommand("EHLO user\r\n");
        requestState = RequestState_Hello;
        return;
    case RequestState_Hello:
        if (positive) {
            // The password goes out after TLS only, unless the user chose a server without it:
            // an attacker on the way could strip the STARTTLS offer and read it.
            if (!socket->isEncrypted() && auth.startTls) {
                if (!smtpOffersStartTls(lines))
                    return fail(QStringLiteral("Error: %1 does not offer STARTTLS, so the password was not "
                                               "sent. The server, or someone between it and you, refuses "
                                               "encryption.")
                                    .arg(endpoint()));
                writeCommand("STARTTLS\r\n");
                requestState = RequestState_StartTls;
            } else {
                writeCommand("AUTH LOGIN\r\n");
                requestState = RequestState_Auth;
            }
        } else if (!heloTried) {
            writeCommand("HELO user\r\n");
            heloTried = true;
        } else {
            fail(QStringLiteral("Error: Server not answered"));
        }
        return;
    case RequestState_StartTls:
        if (!positive)
            return fail(QStringLiteral("Error: Server refused STARTTLS"));
        // The dialogue goes on with a new EHLO once the handshake is done (startTlsDone).
        socket->startClientEncryption();
        return;
    case RequestState_Auth:
        if (!more)
            return fail(QStringLiteral("Error: AUTH fail"));
        writeCommand(codec->fromUnicode(auth.login).toBase64() + "\r\n");
        requestState = RequestState_User;
        return;
    case RequestState_User:
        if (!more)
            return fail(QStringLiteral("Error: Login not valid"));
        writeCommand(codec->fromUnicode(auth.password).toBase64() + "\r\n");
        requestState = RequestState_Pass;
        return;
    case RequestState_Pass:
        if (!positive)
            return fail(QStringLiteral("Error: Password not valid"));
        outgoing = messageContent();
        // SIZE counts the bytes that go out, the line end before the final "." included.
        writeCommand("MAIL FROM: <" + auth.mailAddress.toUtf8() +
                     "> SIZE=" + QByteArray::number(outgoing.size() + 2) + "\r\n");
        requestState = RequestState_Mail;
        return;
    case RequestState_Mail:
        return receiverStep(reply, lines);
    case RequestState_Rcpt:
        return blindCopyStep(reply, lines);
    case RequestState_Data:
        if (!positive)
            report(QStringLiteral("Error: None of the addresses for blind copy is valid"));
        writeCommand("DATA\r\n");
        requestState = RequestState_Body;
        return;
    case RequestState_Body:
        if (!more)
            return fail(QStringLiteral("Error: Server abort DATA command"));
        writeCommand(std::exchange(outgoing, {}));
        writeCommand("\r\n.\r\n");
        requestState = RequestState_Quit;
        return;
    case RequestState_Quit:
        if (!positive)
            return fail(QStringLiteral("Error: Server abort mail sending"));
        writeCommand("QUIT\r\n");
        requestState = RequestState_Close;
        report(QStringLiteral("Mail successfully sent"), 3);
        endTransaction();
        return;
    case RequestState_Close:
        endTransaction();
        return;
    }
}

void Letter::receiverStep(const QByteArray &reply, const QList<QByteArray> &lines)
{
    const bool positive = reply.startsWith('2');
    if (!positive && receiverIndex == 0)
        return fail(QStringLiteral("Error: Server abort FROM command"));
    if (positive && receiverIndex > 0)
        receiverAccepted = true;
    if (receiverIndex == receiverList.size()) {
        receiverIndex = 0;
        requestState = RequestState_Rcpt;
        blindCopyStep(reply, lines);
        return;
    }
    writeCommand("RCPT TO: <" + receiverList.at(receiverIndex).second.toUtf8() + ">\r\n");
    ++receiverIndex;
}

void Letter::blindCopyStep(const QByteArray &reply, const QList<QByteArray> &lines)
{
    if (!receiverAccepted)
        return fail(QStringLiteral("Error: Not one of receivers does not exists"));
    if (blindCopyList.isEmpty()) {
        requestState = RequestState_Data;
        handleReply(reply, lines);
        return;
    }
    if (!reply.startsWith('2') && blindCopyIndex == 0)
        report(QStringLiteral("Error: Adress for blind copy not valid"));
    writeCommand("RCPT TO: <" + blindCopyList.at(blindCopyIndex).second.toUtf8() + ">\r\n");
    if (blindCopyIndex == blindCopyList.size() - 1) {
        blindCopyIndex = 0;
        receiverAccepted = false;
        requestState = RequestState_Data;
    } else {
        ++blindCopyIndex;
    }
}

void Letter::startTlsDone()
{
    // Implicit TLS is encrypted before the greeting; only an upgraded connection starts over.
    if (requestState != RequestState_StartTls || transactionOver)
        return;
    writeCommand("EHLO user\r\n");
    requestState = RequestState_Hello;
}

void Letter::error_happens(QAbstractSocket::SocketError)
{
    // What a closing socket says after the end of the transaction is no news for the user.
    if (transactionOver)
        return;
    fail(QStringLiteral("Error: %1: %2").arg(endpoint(), socket->errorString()));
}

void Letter::sslError_happens(const QList<QSslError> &)
{
    // Nothing is ignored: a certificate that does not check out fails the handshake, and that
    // failure arrives through error_happens.
}

void Letter::onStalled()
{
    if (transactionOver)
        return;
    transactionOver = true;
    report(QStringLiteral("Error: ") + stallGuard->failureText());
    socket->abort();
    finishOnce();
}

void Letter::writeCommand(const QByteArray &bytes)
{
    socket->write(bytes);
    stallGuard->progress();
}

void Letter::report(const QString &text, int code)
{
    emit sendingProcessState(text, code);
}

void Letter::fail(const QString &text)
{
    report(text, 1);
    endTransaction();
}

void Letter::endTransaction()
{
    if (transactionOver)
        return;
    transactionOver = true;
    outgoing.clear();
    replyLines.clear();
    blockSize = 0;
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->disconnectFromHost();
    stallGuard->stop();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        replyTimer.stop();
        finishOnce();
    } else {
        replyTimer.start(closeGraceMs);
    }
}

void Letter::finishOnce()
{
    if (finishedSent)
        return;
    finishedSent = true;
    emit finished();
}
