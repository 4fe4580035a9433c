/*
 * Tests the Letter mail composer and SMTP sender. It covers parsing of receiver lists, refusal of
 * input that carries line breaks, control characters or malformed addresses, encoded header words,
 * base64 line wrapping, the MIME body and header block, dot-stuffing of the message content, and
 * whole SMTP dialogues against a scripted loopback server. The dialogue tests build a Sending
 * fixture whose spies are connected to the letter's sendingProcessState, finished and sendData
 * signals, point it at a ScriptedServer, call send(), then wait for finished. They then compare
 * the reports, formatted as "code:text", and the commands the server recorded. ScriptedServer
 * answers each complete command with the next scripted reply, so a script's order must match the
 * order of commands the letter produces. The offline tests call Letter's composing methods
 * directly and open no connection.
 */
#include "share/letter.h"

#include "testutils.h"

#include <QDateTime>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCodec>
#include <QtTest>

namespace {

// Used both as the mail address and as the login, so the first AUTH LOGIN answer the dialogues
// expect is base64(senderAddress).
const QString senderAddress = QStringLiteral("me@example.test");
// The default password; the dialogues expect its base64 form as the second AUTH LOGIN answer.
const QString secret = QStringLiteral("p4ss word");
// The boundary as it appears inside the body: the boundary parameter of the Content-Type header
// preceded by the two extra dashes that MIME puts before each delimiter line.
const QByteArray boundaryLine = "------------A4D921C2D10D666";

// Encodes the UTF-8 bytes, the form taken by the expected AUTH LOGIN answers and by encoded-word
// payloads; e.g. base64("Ann") gives "QW5u".
QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The scripted servers below speak plain SMTP: the account asks for no encryption, as the
// user's explicit choice of a server without TLS does, unless `startTls`.
SmtpAuthData account(const QString &password = secret, const QString &port = {}, bool startTls = false)
{
    // Leaving the port empty keeps whatever default SmtpAuthData has; the network tests pass the
    // scripted server's port instead.
    SmtpAuthData data;
    data.port = port;
    data.startTls = startTls;
    data.mailAddress = senderAddress;
    data.login = senderAddress;
    data.displayName = QStringLiteral("Me Myself");
    // The empty-password dialogue row passes "" here and expects an empty answer line in the AUTH
    // exchange.
    data.password = password;
    return data;
}

// The reports a letter made, as "code:text".
QStringList reports(const QSignalSpy &spy)
{
    // Each recorded emission holds the text at index 0 and the numeric code at index 1; e.g.
    // ("Mail successfully sent", 3) becomes "3:Mail successfully sent".
    QStringList list;
    for (const QList<QVariant> &report : spy)
        list << QStringLiteral("%1:%2").arg(report.at(1).toInt()).arg(report.at(0).toString());
    return list;
}

// An SMTP server on 127.0.0.1 that answers each command with the next reply of its script.
// "\n" in a reply is sent as CR LF, and every reply ends with one; "|" splits a reply into
// pieces sent 100 ms apart; "CLOSE" hangs up; once the script runs out the server says
// nothing more. The message after DATA is recorded as the command "<message>".
class ScriptedServer : public QObject
{
public:
    // Listens on an ephemeral loopback port, which port() hands to the letter as its destination.
    explicit ScriptedServer(const QStringList &script)
        : replies(script)
    {
        // QVERIFY inside a constructor only returns from the constructor, so a failed listen is
        // recorded as a test failure while the object still exists.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Only the latest connection is served. Calling answer() at once makes the first script
        // entry the greeting, sent before the client says anything.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            client = server.nextPendingConnection();
            // Each chunk the client sends is buffered, and every complete command it yields
            // triggers the next reply.
            connect(client, &QTcpSocket::readyRead, this, &ScriptedServer::onRead);
            answer();
        });
    }

    // Given as text because SmtpAuthData and Sending take the port as a string.
    QString port() const { return QString::number(server.serverPort()); }

    // Every command line received, without its CR LF and in arrival order; the message after DATA
    // appears as the entry "<message>".
    QStringList commands;
    // The bytes between the reply to DATA and the final "." line.
    QByteArray message;

private:
    // Loops so that several commands arriving in one read each get their own reply, while a
    // partial line stays in the buffer until more bytes arrive. In data mode it searches for the
    // CR LF . CR LF terminator instead of a line end; e.g. "Hi\r\n.\r\n" records the message "Hi"
    // and consumes all seven bytes.
    void onRead()
    {
        buffer += client->readAll();
        for (;;) {
            if (inData) {
                const qsizetype end = buffer.indexOf("\r\n.\r\n");
                if (end < 0)
                    return;
                message = buffer.left(end);
                // end + 5 removes the terminator itself along with the message, so the command
                // after it starts the buffer.
                buffer.remove(0, end + 5);
                inData = false;
                // The finished message counts as one command, so its reply is the next entry of
                // the script.
                commands << QStringLiteral("<message>");
            } else {
                const qsizetype end = buffer.indexOf("\r\n");
                if (end < 0)
                    return;
                commands << QString::fromUtf8(buffer.left(end));
                // Removing the line and its CR LF keeps the buffer starting at the next command.
                buffer.remove(0, end + 2);
            }
            // Exactly one reply per command or message keeps the replies in step with the script.
            answer();
        }
    }

    // Once the script is spent nothing is sent at all, which lets the silence tests run into the
    // letter's reply timeout.
    void answer()
    {
        if (next >= replies.size())
            return;
        // The index advances even for CLOSE, so entries after it are never used.
        QString reply = replies.at(next++);
        if (reply == QLatin1String("CLOSE")) {
            client->disconnectFromHost();
            return;
        }
        // Set before the reply goes out, because the client sends the message only after reading
        // 354; the bytes that follow are then read as one message up to the terminator, not as
        // commands.
        inData = reply.startsWith(QLatin1String("354"));
        // e.g. "250-a\n250 b" becomes "250-a\r\n250 b\r\n", the multi-line reply form SMTP uses.
        reply.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        reply += QLatin1String("\r\n");
        // The split comes after the final CR LF is appended, so the last piece carries it;
        // "250-a|\n250 AUTH LOGIN" goes out as "250-a" at 0 ms and "\r\n250 AUTH LOGIN\r\n" at 100
        // ms.
        const QStringList pieces = reply.split(QLatin1Char('|'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QByteArray piece = pieces.at(i).toUtf8();
            // Piece i is written after i * 100 ms. The socket is the timer's context object, so
            // pending writes are dropped if the socket is destroyed first.
            QTimer::singleShot(int(i) * 100, client, [socket = client, piece] { socket->write(piece); });
        }
    }

    QTcpServer server;
    // Guarded pointer to the connection being served; a new connection replaces it.
    QPointer<QTcpSocket> client;
    QStringList replies;
    // Index of the next reply in replies.
    qsizetype next = 0;
    // Received bytes not yet consumed as a whole command line or message.
    QByteArray buffer;
    // True from a 354 reply until the terminator of the message has been read.
    bool inData = false;
};

// A letter with one text and no attachment, aimed at 127.0.0.1.
struct Sending
{
    // Sets up a letter for the network tests. The letter member is declared before the spies, so
    // it is built first and the spies connect before send() can emit anything.
    Sending(const QString &port, const QString &to, const QString &bcc = {}, const QString &password = secret,
            bool startTls = false)
        : letter(account(password, port, startTls))
        , reports(&letter, &Letter::sendingProcessState)
        , finished(&letter, &Letter::finished)
        , replies(&letter, &Letter::sendData)
    {
        letter.set_mailDomain(QStringLiteral("example.test"));
        // The header test shows this choice gives the host smtp.<domain> instead of
        // smtp.mail.<domain>.
        letter.set_plainSmtpHost(true);
        letter.setConnectAddress(QStringLiteral("127.0.0.1"));
        // 1500 ms per reply, the "1.5 s" named in the silent-server reports.
        letter.setReplyTimeout(1500);
        letter.set_receivers(to);
        // An empty Bcc leaves the blind copies unset, so no extra RCPT TO is expected.
        if (!bcc.isEmpty())
            letter.set_blindCopyReceivers(bcc);
        letter.set_encoding(QStringLiteral("utf-8"));
        letter.set_subject(QStringLiteral("A clip"));
        letter.set_text(QStringLiteral("Have a look."));
    }

    Letter letter;
    // Records sendingProcessState emissions; ::reports turns them into "code:text" strings.
    QSignalSpy reports;
    QSignalSpy finished;
    // Records sendData emissions; replySizeIsReportedOncePerReply reads argument 0 as the size of
    // each reply.
    QSignalSpy replies;
};

} // namespace

// QtTest runs the private slots in declaration order, and each _data slot supplies the rows for
// the test slot of the same name.
class TestLetter : public QObject
{
    Q_OBJECT

private slots:
    void receivers_data();
    void receivers();
    void encodedWords_data();
    void encodedWords();
    void base64Lines_data();
    void base64Lines();
    void body_data();
    void body();
    void header();
    void contentEndsLinesWithCrLfAndDoublesDots();

    void startTlsOffer_data();
    void startTlsOffer();
    void refusedInput_data();
    void refusedInput();
    void dialogue_data();
    void dialogue();
    void replySizeIsReportedOncePerReply();
    void sizeCountsTheBytesSent();
    void unreachableServer();
};

// Each row gives the raw text, the receivers expected as (name, address) pairs and the reports;
// only text yielding no receiver at all is reported.
void TestLetter::receivers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Letter::Receiver>>("expected");
    QTest::addColumn<QStringList>("reports");

    using R = Letter::Receiver;
    QTest::newRow("bare address") << "ann@example.test" << QList<R>{{"", "ann@example.test"}}
                                  << QStringList();
    QTest::newRow("quoted name, then a bare address")
        << "\"Ann\" <ann@example.test>, bob@example.test"
        << QList<R>{{"Ann", "ann@example.test"}, {"", "bob@example.test"}} << QStringList();
    QTest::newRow("First Last <address>")
        << "Ann Lee <ann@example.test>" << QList<R>{{"Ann Lee", "ann@example.test"}} << QStringList();
    // Surrounding spaces are dropped, and the double space inside the quoted name comes out as
    // one.
    QTest::newRow("quoted First Last <address>")
        << " \"Ann  Lee\"<ann@example.test> " << QList<R>{{"Ann Lee", "ann@example.test"}} << QStringList();
    QTest::newRow("angle brackets alone")
        << "<ann@example.test>" << QList<R>{{"", "ann@example.test"}} << QStringList();
    QTest::newRow("name and address without brackets")
        << "Ann ann@example.test" << QList<R>{{"Ann", "ann@example.test"}} << QStringList();
    QTest::newRow("comma inside a quoted name")
        << "\"Lee, Ann\" <ann@example.test>" << QList<R>{{"Lee, Ann", "ann@example.test"}} << QStringList();
    QTest::newRow("every character a local part may hold")
        << "o'brien+clips.{x}~!#$%&*/=?^_`|-@sub-1.example.test"
        << QList<R>{{"", "o'brien+clips.{x}~!#$%&*/=?^_`|-@sub-1.example.test"}} << QStringList();
    QTest::newRow("address literal") << "ann@[127.0.0.1], bob@[IPv6:::1]"
                                     << QList<R>{{"", "ann@[127.0.0.1]"}, {"", "bob@[IPv6:::1]"}}
                                     << QStringList();
    // The trailing commas leave empty parts, which are skipped without a report.
    QTest::newRow("non-Latin name") << "Жанна <zh@example.test>,,"
                                    << QList<R>{{QStringLiteral("Жанна"), "zh@example.test"}}
                                    << QStringList();
    QTest::newRow("blank part skipped")
        << "ann@example.test, ,bob@example.test"
        << QList<R>{{"", "ann@example.test"}, {"", "bob@example.test"}} << QStringList();
    // Code 1 marks an error report throughout these tests.
    QTest::newRow("commas only") << ",,," << QList<R>() << QStringList{"1:Receiver list not valid"};
    QTest::newRow("empty") << "" << QList<R>() << QStringList{"1:Receiver list not valid"};
}

// Feeds the same text to the To and blind-copy setters of one letter; clearing the spy between
// them limits each check to its own setter's reports.
void TestLetter::receivers()
{
    QFETCH(QString, text);
    QFETCH(QList<Letter::Receiver>, expected);
    QFETCH(QStringList, reports);

    Letter letter(account());
    QSignalSpy spy(&letter, &Letter::sendingProcessState);
    letter.set_receivers(text);
    QCOMPARE(letter.receivers(), expected);
    QCOMPARE(::reports(spy), reports);

    // Blind copies parse alike, with their own message.
    spy.clear();
    letter.set_blindCopyReceivers(text);
    QCOMPARE(letter.blindCopyReceivers(), expected);
    // The blind-copy message is only checked for rows that expect an error for To.
    if (!reports.isEmpty())
        QCOMPARE(::reports(spy), QStringList{"1:blind carbon copy not valid"});
}

// Each row holds a whole EHLO reply. STARTTLS counts only as the keyword of its own line, in any
// case, not as a prefix of a longer keyword or as a word in the first line's greeting text.
void TestLetter::startTlsOffer_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("offered");

    QTest::newRow("among others") << QByteArray("250-mail.test\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n")
                                  << true;
    QTest::newRow("last line, lower case") << QByteArray("250-mail.test\r\n250 starttls\r\n") << true;
    QTest::newRow("not offered") << QByteArray("250-mail.test\r\n250 AUTH LOGIN\r\n") << false;
    QTest::newRow("a longer name") << QByteArray("250-mail.test\r\n250 STARTTLSX\r\n") << false;
    QTest::newRow("in the greeting text") << QByteArray("250 mail.test STARTTLS welcome\r\n") << false;
}

void TestLetter::startTlsOffer()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, offered);

    // Keeps the "\n" on each line, which is the form smtpOffersStartTls and smtpReplyEndsWith are
    // given here.
    QList<QByteArray> lines;
    for (const QByteArray &line : reply.split('\n')) {
        if (!line.isEmpty())
            lines << line + '\n';
    }
    // In every row only the last line has a space after the reply code instead of a hyphen, and
    // only that line is expected to end the reply.
    QCOMPARE(smtpOffersStartTls(lines), offered);
    // Only the last line ends the reply.
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(smtpReplyEndsWith(lines.at(i)), i == lines.size() - 1);
}

// Rows name the field that gets the bad value, the value itself and the prefix of the single
// expected report. The values carry CR, LF, NUL, a Unicode line separator, DEL, text outside the
// brackets or a malformed address.
void TestLetter::refusedInput_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("report");

    // Prefix of every report for a bad To value.
    const QString to = QStringLiteral("1:Error: To: ");
    // A QLineEdit keeps CR LF from a paste: each of these would have added a recipient, a
    // header or a whole message of someone else's making.
    QTest::newRow("RCPT TO after the address")
        << "to"
        << "Ann <ann@example.test\r\nRCPT TO:<other@example.net>" << to;
    QTest::newRow("a second message after a bare address")
        << "to"
        << "ann@example.test>\r\nDATA\r\nSubject: x\r\n\r\nspam\r\n.\r\nQUIT" << to;
    QTest::newRow("header line in a name") << "to"
                                           << "Ann\nBcc: other@example.net <ann@example.test>" << to;
    QTest::newRow("bare CR") << "to"
                             << "ann@example.test\rRCPT TO:<other@example.net>" << to;
    QTest::newRow("NUL") << "to" << QStringLiteral("ann@example.test") + QChar(0) << to;
    QTest::newRow("Unicode line separator") << "to" << QStringLiteral("ann@example.test\u2028x") << to;
    QTest::newRow("DEL") << "to" << QStringLiteral("ann@exa\x7fmple.test") << to;
    QTest::newRow("text after the brackets") << "to"
                                             << "Ann <ann@example.test> RCPT TO:<x@example.net>" << to;
    QTest::newRow("bracket inside the address") << "to"
                                                << "<ann@example.test>other@example.net>" << to;
    QTest::newRow("space inside the address") << "to"
                                              << "<ann @example.test>" << to;
    QTest::newRow("empty brackets") << "to"
                                    << "Ann <>" << to;
    QTest::newRow("no domain") << "to"
                               << "ann@" << to;
    QTest::newRow("no local part") << "to"
                                   << "@example.test" << to;
    QTest::newRow("double dot") << "to"
                                << "ann..lee@example.test" << to;
    QTest::newRow("domain label with a hyphen at its end") << "to"
                                                           << "ann@example-.test" << to;
    // One bad receiver refuses the whole list, even after a good one.
    QTest::newRow("one good, one bad") << "to"
                                       << "bob@example.test, ann@example.test\r\nX" << to;
    // Same check for blind copies, which report under their own prefix.
    QTest::newRow("blind copy") << "bcc"
                                << "hidden@example.test\r\nDATA"
                                << "1:Error: BCc: ";
    QTest::newRow("sender with a command") << "from"
                                           << "me@example.test>\r\nRCPT TO:<x@example.net"
                                           << "1:Error: From: ";
    QTest::newRow("sender without @") << "from"
                                      << "me"
                                      << "1:Error: From: ";
    QTest::newRow("display name with a header") << "name"
                                                << "Me\r\nBcc: x@example.net"
                                                << "1:Error: User Name: ";
}

// Checks that inputProblem() already names the problem before send(), and that send() then
// finishes with exactly one report and without opening a connection.
void TestLetter::refusedInput()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, report);

    // The server only greets; a letter that connected would answer with EHLO, so an empty command
    // list shows that nothing was sent.
    ScriptedServer server({QStringLiteral("220 smtp.example.test ESMTP")});
    SmtpAuthData data = account(secret, server.port());
    if (field == QLatin1String("from"))
        data.mailAddress = value;
    if (field == QLatin1String("name"))
        data.displayName = value;
    Letter letter(data);
    QSignalSpy reports(&letter, &Letter::sendingProcessState);
    QSignalSpy finished(&letter, &Letter::finished);
    letter.setConnectAddress(QStringLiteral("127.0.0.1"));
    // Every field except the one under test gets a valid value, so the report can only come from
    // that field.
    letter.set_receivers(field == QLatin1String("to") ? value : QStringLiteral("ann@example.test"));
    if (field == QLatin1String("bcc"))
        letter.set_blindCopyReceivers(value);
    letter.set_text(QStringLiteral("text"));
    QVERIFY(!letter.inputProblem().isEmpty());
    letter.send();

    // Refused before anything connects: the server never hears a word.
    QVERIFY(finished.wait(5000));
    QCOMPARE(reports.size(), 1);
    QVERIFY2(::reports(reports).at(0).startsWith(report), qPrintable(::reports(reports).at(0)));
    // Waits after finished so that a late connection would still show up in server.commands.
    QTest::qWait(200);
    QVERIFY(server.commands.isEmpty());
    // The letter's socket, found as a child object, must be unconnected.
    QCOMPARE(letter.findChild<QAbstractSocket *>()->state(), QAbstractSocket::UnconnectedState);
}

// Each row gives the charset passed to set_encoding, the name encoding() should then hold, the
// text, and the expected RFC 2047 B-encoded word.
void TestLetter::encodedWords_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Expected words computed with Python's codecs.
    QTest::newRow("utf-8") << "utf-8"
                           << "utf-8" << QStringLiteral("Zoë ✓") << "=?utf-8?B?Wm/DqyDinJM=?=";
    QTest::newRow("windows-1251") << "windows-1251"
                                  << "windows-1251" << QStringLiteral("Жанна")
                                  << "=?windows-1251?B?xuDt7eA=?=";
    QTest::newRow("koi8-r") << "koi8-r"
                            << "koi8-r" << QStringLiteral("Жанна") << "=?koi8-r?B?9sHOzsE=?=";
    QTest::newRow("koi8-u") << "koi8-u"
                            << "koi8-u" << QStringLiteral("Їжак") << "=?koi8-u?B?t9bByw==?=";
    QTest::newRow("macintosh") << "macintosh"
                               << "macintosh" << QStringLiteral("Café") << "=?macintosh?B?Q2Fmjg==?=";
    // An unknown name falls back to windows-1251, both in encoding() and in the charset named
    // inside the word.
    QTest::newRow("unknown name means windows-1251")
        << "latin-9"
        << "windows-1251" << QStringLiteral("Жанна") << "=?windows-1251?B?xuDt7eA=?=";
    // Empty text still yields a complete word with an empty payload; the backslash keeps the two
    // question marks from forming a trigraph.
    QTest::newRow("empty text") << "utf-8"
                                << "utf-8" << QString() << "=?utf-8?B?\?=";
}

void TestLetter::encodedWords()
{
    QFETCH(QString, charset);
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    Letter letter(account());
    // A charset chosen before does not linger: the words are in the charset they name.
    letter.set_encoding(QStringLiteral("utf-8"));
    // Setting utf-8 first checks that the second call fully replaces the charset rather than
    // keeping the earlier one.
    letter.set_encoding(charset);
    QCOMPARE(letter.encoding(), stored);
    QCOMPARE(letter.encodedWord(text), expected);
}

// Lines wrap at 76 characters, which is exactly 57 input bytes (57 / 3 * 4 = 76). So 58 bytes
// spill a 4-character second line ending in "==", and 56 bytes make one 76-character line ending
// in a single "=".
void TestLetter::base64Lines_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("lineLengths");

    QTest::newRow("empty") << 0 << QList<int>{};
    QTest::newRow("56 bytes, one pad") << 56 << QList<int>{76};
    QTest::newRow("57 bytes, one full line") << 57 << QList<int>{76};
    QTest::newRow("58 bytes, a second line") << 58 << QList<int>{76, 4};
    QTest::newRow("114 bytes, two full lines") << 114 << QList<int>{76, 76};
    QTest::newRow("115 bytes") << 115 << QList<int>{76, 76, 4};
}

// Checks that the lines are joined by CR LF with none after the last, that their lengths match the
// row, and that the joined text decodes back to the input.
void TestLetter::base64Lines()
{
    QFETCH(int, size);
    QFETCH(QList<int>, lineLengths);

    QByteArray data(size, Qt::Uninitialized);
    // A varying byte pattern, so that a misplaced chunk would not decode back to the same bytes.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 37 + 11) & 0xff);
    const QByteArray lines = Letter::encodeBase64Lines(data);

    QVERIFY(!lines.endsWith("\r\n"));
    // An empty result yields no lines rather than one empty line, matching the "empty" row's empty
    // length list.
    const QList<QByteArray> split = lines.isEmpty() ? QList<QByteArray>() : lines.split('\n');
    QList<int> lengths;
    for (qsizetype i = 0; i < split.size(); ++i) {
        QByteArray line = split.at(i);
        // Every line except the last must end in CR, since the split was made at LF.
        if (i + 1 < split.size()) {
            QVERIFY(line.endsWith('\r'));
            line.chop(1);
        }
        lengths << int(line.size());
    }
    QCOMPARE(lengths, lineLengths);
    QCOMPARE(QByteArray::fromBase64(QByteArray(lines).replace("\r\n", "")), data);
    if (size == 58)
        QVERIFY(lines.endsWith("=="));
    if (size == 56)
        QVERIFY(lines.endsWith('=') && !lines.endsWith("=="));
}

// Rows give the files requested as attachments, the ones expected to stay attached and the
// reports; a missing file is reported and dropped while the others remain.
void TestLetter::body_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("attached");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("two files") << QStringList{"one.bin", "two.mp4"} << QStringList{"one.bin", "two.mp4"}
                               << QStringList();
    QTest::newRow("one of two missing") << QStringList{"gone.mp4", "two.mp4"} << QStringList{"two.mp4"}
                                        << QStringList{"1:Error: attached file gone.mp4 isn't opened"};
    QTest::newRow("the only file missing") << QStringList{"gone.mp4"} << QStringList()
                                           << QStringList{"1:Error: attached file gone.mp4 isn't opened"};
    QTest::newRow("no file") << QStringList() << QStringList() << QStringList();
}

// Writes one.bin as 100 'x' bytes and two.mp4 as 300 bytes counting 0 to 255 and then 0 to 43,
// attaches the requested paths, and checks the body in its plain or multipart form.
void TestLetter::body()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, attached);
    QFETCH(QStringList, reports);

    QTemporaryDir folder;
    const QByteArray one(100, 'x');
    QByteArray two;
    for (int i = 0; i < 300; ++i)
        two += char(i & 0xff);
    QVERIFY(writeFile(folder.filePath("one.bin"), one));
    QVERIFY(writeFile(folder.filePath("two.mp4"), two));
    QStringList paths;
    for (const QString &file : files)
        paths << folder.filePath(file);

    Letter letter(account());
    QSignalSpy spy(&letter, &Letter::sendingProcessState);
    letter.set_encoding(QStringLiteral("utf-8"));
    letter.set_attachments(paths);
    // The %1 and % in the text must come through unchanged, and the non-ASCII word must stay in
    // 8-bit UTF-8.
    const QString text = QStringLiteral("Keep %1 and 100% as they are.\nÜber");
    letter.set_text(text);
    QCOMPARE(::reports(spy), reports);

    QStringList attachedNames;
    for (const QString &path : letter.attachedFiles())
        attachedNames << QFileInfo(path).fileName();
    QCOMPARE(attachedNames, attached);

    const QByteArray body = letter.body();
    const QString header = letter.headerBlock();
    // When no file is left attached, including when the only one was missing, the letter is sent
    // as plain text.
    if (attached.isEmpty()) {
        // Plain text: the body is the text itself, and the header says so in its last lines.
        QCOMPARE(body, text.toUtf8());
        // In the plain form, the content headers close the header block.
        QVERIFY(header.endsWith(
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n"));
        return;
    }
    // In the multipart form, the header ends with the boundary parameter, which has two dashes
    // fewer than boundaryLine.
    QVERIFY(header.endsWith("Content-Type: multipart/mixed; boundary=\"----------A4D921C2D10D666\"\r\n"));
    // A boundary line before the text, after it and after each file; "--" ends the last one.
    QCOMPARE(body.count(boundaryLine), attached.size() + 2);
    // e.g. two files give four boundary lines: before the text, after it, and after each file,
    // with "--" closing the last one.
    QVERIFY(body.endsWith(boundaryLine + "--"));
    QVERIFY(body.startsWith(boundaryLine +
                            "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                            text.toUtf8() + "\r\n\r\n" + boundaryLine + "\r\n"));
    // Each attachment is an octet-stream part whose content comes from encodeBase64Lines, followed
    // by CR LF and the next boundary line.
    for (const QString &name : attached) {
        const QByteArray content = name == QLatin1String("one.bin") ? one : two;
        const QByteArray part =
            "Content-Type: application/octet-stream; name=\"" + name.toUtf8() +
            "\"\r\nContent-transfer-encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
            name.toUtf8() + "\"\r\n\r\n" + Letter::encodeBase64Lines(content) + "\r\n" + boundaryLine;
        QVERIFY2(body.contains(part), qPrintable(name));
    }
}

// Builds a header with a To list, a blind copy and a Cyrillic subject. It then checks the field
// order, the CR LF line ends, the absence of the blind copy, the encoded names and subject, the
// Message-ID form and the date.
void TestLetter::header()
{
    Letter letter(account());
    letter.set_mailDomain(QStringLiteral("example.test"));
    letter.set_plainSmtpHost(true);
    letter.set_receivers(QStringLiteral("\"Ann\" <ann@example.test>, bob@example.test"));
    letter.set_blindCopyReceivers(QStringLiteral("Hidden <hidden@example.test>"));
    letter.set_encoding(QStringLiteral("utf-8"));
    letter.set_subject(QStringLiteral("Видео"));
    letter.set_text(QStringLiteral("text"));
    QCOMPARE(letter.host(), QStringLiteral("smtp.example.test"));

    const QString header = letter.headerBlock();
    const QStringList lines = header.split(QStringLiteral("\r\n"));
    // Splitting at CR LF leaves an empty last element because the block itself ends with CR LF.
    QCOMPARE(lines.last(), QString());
    // Equal counts of LF, CR and CR LF mean no bare LF and no bare CR occur anywhere in the
    // header.
    QCOMPARE(header.count(QLatin1Char('\n')), header.count(QStringLiteral("\r\n")));
    QCOMPARE(header.count(QLatin1Char('\r')), header.count(QStringLiteral("\r\n")));

    QStringList names;
    // The name is the text before the first colon; the colons in the Date line's time come later
    // and do not matter.
    for (const QString &line : lines.mid(0, lines.size() - 1))
        names << line.section(QLatin1Char(':'), 0, 0);
    QCOMPARE(names, (QStringList{"Date", "From", "X_Mailer", "Reply-To", "X-Priority", "Message-ID", "To",
                                 "Subject", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"}));
    QVERIFY(!header.contains(QLatin1String("hidden@example.test")));
    QVERIFY(
        lines.contains(QStringLiteral("From: =?utf-8?B?%1?= <me@example.test>").arg(base64("Me Myself"))));
    QVERIFY(lines.contains(
        QStringLiteral("Reply-To: =?utf-8?B?%1?= <me@example.test>").arg(base64("Me Myself"))));
    // A bare address still gets an encoded word, with an empty payload.
    QVERIFY(lines.contains(
        QStringLiteral("To: =?utf-8?B?%1?= <ann@example.test>, =?utf-8?B?\?= <bob@example.test>")
            .arg(base64("Ann"))));
    QVERIFY(lines.contains(QStringLiteral("Subject: =?utf-8?B?%1?=").arg(base64(QStringLiteral("Видео")))));
    // Fixed prefix, a dot, 14 digits, then @ and the mail domain.
    static const QRegularExpression messageId(
        QStringLiteral("^Message-ID: <172562218\\.\\d{14}@example\\.test>$"));
    QVERIFY(lines.filter(messageId).size() == 1);

    // The date is one that mail programs read: RFC 5322, English names, numeric zone.
    const QString date = lines.first().mid(6);
    // mid(6) drops the "Date: " prefix; the rest must parse as an RFC 2822 date.
    const QDateTime parsed = QDateTime::fromString(date, Qt::RFC2822Date);
    QVERIFY2(parsed.isValid(), qPrintable(date));
    // Generated within a minute of now.
    QVERIFY(qAbs(parsed.secsTo(QDateTime::currentDateTime())) < 60);

    // The other provider form names the message after "mail." + domain.
    letter.set_plainSmtpHost(false);
    letter.set_text(QStringLiteral("text"));
    // Without the plain-host choice, the host and the Message-ID domain both gain "mail.".
    QCOMPARE(letter.host(), QStringLiteral("smtp.mail.example.test"));
    QVERIFY(letter.headerBlock().contains(QRegularExpression(QStringLiteral("@mail\\.example\\.test>\r\n"))));
}

// The text mixes LF, CR LF and bare CR line ends with lines that start with dots. messageContent()
// should be the header block, an empty line, then the text with every line end as CR LF and one
// more dot before each line that starts with ".".
void TestLetter::contentEndsLinesWithCrLfAndDoublesDots()
{
    Letter letter(account());
    letter.set_receivers(QStringLiteral("ann@example.test"));
    letter.set_encoding(QStringLiteral("utf-8"));
    letter.set_text(QStringLiteral("first\n.\n..two\r\nQUIT\rlast ."));

    const QByteArray content = letter.messageContent();
    QVERIFY(content.startsWith(letter.headerBlock().toUtf8() + "\r\n"));
    // e.g. ".\n" becomes "..\r\n", "..two" becomes "...two", the bare CR after QUIT becomes CR LF,
    // and "last ." keeps its single dot because it is not at the start of a line.
    QVERIFY(content.endsWith("\r\n\r\nfirst\r\n..\r\n...two\r\nQUIT\r\nlast ."));
    // No line end but CR LF, so a lone "." can never end the message early.
    QCOMPARE(content.count('\n'), content.count("\r\n"));
    QCOMPARE(content.count('\r'), content.count("\r\n"));
    // Together with the counts above, no line of the content can be a lone ".", which would end
    // the DATA phase.
    QVERIFY(!content.contains("\r\n.\r\n"));
}

// Each row gives the server's script, the To and Bcc text, the password, the commands the server
// must record, the expected reports and whether STARTTLS is required. The rows are built from
// shared pieces, so each differs only where its dialogue takes another turn.
void TestLetter::dialogue_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<bool>("startTls");

    const QString greeting = QStringLiteral("220 smtp.example.test ESMTP");
    const QString ehlo = QStringLiteral("250-smtp.example.test\n250-SIZE 10000000\n250 AUTH LOGIN PLAIN");
    // The server's side of a successful login; loggedIn is the matching client side.
    const QStringList login{greeting, ehlo, "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", "235 2.7.0 Accepted"};
    const QStringList loggedIn{"EHLO user", "AUTH LOGIN", base64(senderAddress), base64(secret)};
    // dialogue() normalises the SIZE value to "n", since the byte count depends on the message.
    const QString mailFrom = QStringLiteral("MAIL FROM: <me@example.test> SIZE=n");
    const QString ok = QStringLiteral("250 2.1.5 OK");
    const QString refused = QStringLiteral("550 5.1.1 No such user");
    const QString sent = QStringLiteral("3:Mail successfully sent");
    const QString ann = QStringLiteral("ann@example.test");
    const QString two = QStringLiteral("ann@example.test, Bob <bob@example.test>");
    const QString bccRefusedText = QStringLiteral("1:Error: None of the addresses for blind copy is valid");
    // Commands and replies of a completed delivery, appended to rows that get that far.
    const QStringList delivered{"DATA", "<message>", "QUIT"};
    const QStringList deliveryReplies{"354 Go ahead", "250 2.0.0 Queued", "221 Bye"};

    // The EHLO reply is split inside the domain and before its last line, so the letter must join
    // pieces that arrive 100 ms apart.
    QTest::newRow("success, multi-line EHLO in pieces")
        << (QStringList{greeting, "250-smtp.example|.test\n250-SIZE 10000000|\n250 AUTH LOGIN",
                        "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", "235 2.7.0 Accepted", ok, ok} +
            deliveryReplies)
        << ann << "" << secret
        << (loggedIn + QStringList{mailFrom, "RCPT TO: <ann@example.test>"} + delivered) << QStringList{sent}
        << false;
    // After EHLO is refused, the letter falls back to HELO and goes on to AUTH LOGIN.
    QTest::newRow("EHLO refused, HELO accepted")
        << (QStringList{greeting, "502 5.5.1 Unrecognized", "250 smtp.example.test", "334 VXNlcm5hbWU6",
                        "334 UGFzc3dvcmQ6", "235 Accepted", ok, ok} +
            deliveryReplies)
        << ann << "" << secret
        << (QStringList{"EHLO user", "HELO user", "AUTH LOGIN", base64(senderAddress), base64(secret),
                        mailFrom, "RCPT TO: <ann@example.test>"} +
            delivered)
        << QStringList{sent} << false;
    QTest::newRow("EHLO and HELO refused")
        << QStringList{greeting, "502 no", "502 no"} << ann << "" << secret
        << QStringList{"EHLO user", "HELO user"} << QStringList{"1:Error: Server not answered"} << false;
    // A refused greeting ends the dialogue before the letter sends anything.
    QTest::newRow("greeting refused") << QStringList{"554 No service here"} << ann << "" << secret
                                      << QStringList() << QStringList{"1:Error: server initiating"} << false;
    QTest::newRow("AUTH LOGIN refused")
        << QStringList{greeting, ehlo, "504 5.5.4 Unrecognized authentication type"} << ann << "" << secret
        << QStringList{"EHLO user", "AUTH LOGIN"} << QStringList{"1:Error: AUTH fail"} << false;
    QTest::newRow("user name refused")
        << QStringList{greeting, ehlo, "334 VXNlcm5hbWU6", "535 5.7.8 No"} << ann << "" << secret
        << QStringList{"EHLO user", "AUTH LOGIN", base64(senderAddress)}
        << QStringList{"1:Error: Login not valid"} << false;
    QTest::newRow("password refused")
        << QStringList{greeting, ehlo, "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", "535 5.7.8 Bad credentials"}
        << ann << "" << secret << loggedIn << QStringList{"1:Error: Password not valid"} << false;
    // An empty password goes out as an empty answer line rather than being skipped.
    QTest::newRow("empty password is an empty answer")
        << (login + QStringList{ok, ok} + deliveryReplies) << ann << ""
        << ""
        << (QStringList{"EHLO user", "AUTH LOGIN", base64(senderAddress), "", mailFrom,
                        "RCPT TO: <ann@example.test>"} +
            delivered)
        << QStringList{sent} << false;
    QTest::newRow("MAIL FROM refused")
        << (login + QStringList{"550 5.7.1 Not you"}) << ann << "" << secret
        << (loggedIn + QStringList{mailFrom}) << QStringList{"1:Error: Server abort FROM command"} << false;
    // With its only receiver refused, the letter stops before DATA.
    QTest::newRow("the only receiver refused")
        << (login + QStringList{ok, refused}) << ann << "" << secret
        << (loggedIn + QStringList{mailFrom, "RCPT TO: <ann@example.test>"})
        << QStringList{"1:Error: Not one of receivers does not exists"} << false;
    // One refused receiver is reported, but delivery continues because another receiver was
    // accepted.
    QTest::newRow("second of two receivers refused")
        << (login + QStringList{ok, ok, refused} + deliveryReplies) << two << "" << secret
        << (loggedIn + QStringList{mailFrom, "RCPT TO: <ann@example.test>", "RCPT TO: <bob@example.test>"} +
            delivered)
        << QStringList{bccRefusedText, sent} << false;
    QTest::newRow("first of two receivers refused")
        << (login + QStringList{ok, refused, ok} + deliveryReplies) << two << "" << secret
        << (loggedIn + QStringList{mailFrom, "RCPT TO: <ann@example.test>", "RCPT TO: <bob@example.test>"} +
            delivered)
        << QStringList{sent} << false;
    QTest::newRow("blind copy accepted")
        << (login + QStringList{ok, ok, ok} + deliveryReplies) << ann << "Hidden <hidden@example.test>"
        << secret
        << (loggedIn +
            QStringList{mailFrom, "RCPT TO: <ann@example.test>", "RCPT TO: <hidden@example.test>"} +
            delivered)
        << QStringList{sent} << false;
    // A blind-copy receiver goes out as its own RCPT TO with the address alone, and its refusal
    // does not stop delivery to the To receiver.
    QTest::newRow("blind copy refused")
        << (login + QStringList{ok, ok, refused} + deliveryReplies) << ann << "hidden@example.test" << secret
        << (loggedIn +
            QStringList{mailFrom, "RCPT TO: <ann@example.test>", "RCPT TO: <hidden@example.test>"} +
            delivered)
        << QStringList{bccRefusedText, sent} << false;
    QTest::newRow("DATA refused") << (login + QStringList{ok, ok, "554 5.5.1 No valid recipients"}) << ann
                                  << "" << secret
                                  << (loggedIn + QStringList{mailFrom, "RCPT TO: <ann@example.test>", "DATA"})
                                  << QStringList{"1:Error: Server abort DATA command"} << false;
    QTest::newRow("message refused")
        << (login + QStringList{ok, ok, "354 Go ahead", "552 5.3.4 Message too big"}) << ann << "" << secret
        << (loggedIn + QStringList{mailFrom, "RCPT TO: <ann@example.test>", "DATA", "<message>"})
        << QStringList{"1:Error: Server abort mail sending"} << false;
    // A password goes out after TLS only: an attacker who strips the offer gets no AUTH.
    const QString noTls = QStringLiteral(
        "1:Error: 127.0.0.1:PORT does not offer STARTTLS, so the password was not sent. The server, or "
        "someone between it and you, refuses encryption.");
    // With startTls set, the letter sends STARTTLS after EHLO and stops when it is refused, before
    // any AUTH command.
    QTest::newRow("STARTTLS offered but refused")
        << QStringList{greeting, "250-smtp.example.test\n250-STARTTLS\n250 AUTH LOGIN",
                       "454 4.7.0 TLS not available"}
        << ann << "" << secret << QStringList{"EHLO user", "STARTTLS"}
        << QStringList{"1:Error: Server refused STARTTLS"} << true;
    // Without an offer, the letter stops right after EHLO and AUTH LOGIN never goes out.
    QTest::newRow("STARTTLS not offered") << QStringList{greeting, ehlo} << ann << "" << secret
                                          << QStringList{"EHLO user"} << QStringList{noTls} << true;
    QTest::newRow("EHLO refused, HELO offers nothing")
        << QStringList{greeting, "502 5.5.1 Unrecognized", "250 smtp.example.test"} << ann << "" << secret
        << QStringList{"EHLO user", "HELO user"} << QStringList{noTls} << true;
    // Without startTls, an offered STARTTLS is left unused and the login goes ahead on the
    // unencrypted connection.
    QTest::newRow("no encryption chosen: an offer is not taken up")
        << (QStringList{greeting, "250-smtp.example.test\n250-STARTTLS\n250 AUTH LOGIN", "334 VXNlcm5hbWU6",
                        "334 UGFzc3dvcmQ6", "235 ok", ok, ok} +
            deliveryReplies)
        << ann << "" << secret
        << (loggedIn + QStringList{mailFrom, "RCPT TO: <ann@example.test>"} + delivered) << QStringList{sent}
        << false;
    // The limit the test sets, named with the server in the failure.
    const QString silent =
        QStringLiteral("1:Error: 127.0.0.1:PORT did not respond: nothing was sent or received for 1.5 s.");
    // The script ends after EHLO, so AUTH LOGIN is recorded but never answered and the 1.5 s reply
    // timeout fires.
    QTest::newRow("server falls silent")
        << QStringList{greeting, ehlo} << ann << "" << secret << QStringList{"EHLO user", "AUTH LOGIN"}
        << QStringList{silent} << false;
    // An empty script means not even a greeting, so the timeout fires while waiting for it.
    QTest::newRow("silent from the start")
        << QStringList() << ann << "" << secret << QStringList() << QStringList{silent} << false;
    // EHLO is answered by hanging up, and the socket's error text is reported after the host and
    // port.
    QTest::newRow("server hangs up")
        << QStringList{greeting, "CLOSE"} << ann << "" << secret << QStringList{"EHLO user"}
        << QStringList{"1:Error: 127.0.0.1:PORT: The remote host closed the connection"} << false;
}

// Runs one dialogue row and then checks that the transaction is closed for good.
void TestLetter::dialogue()
{
    QFETCH(QStringList, script);
    QFETCH(QString, to);
    QFETCH(QString, bcc);
    QFETCH(QString, password);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, reports);
    QFETCH(bool, startTls);

    ScriptedServer server(script);
    Sending test(server.port(), to, bcc, password, startTls);
    test.letter.send();
    // The expected reports name the server's actual port.
    reports.replaceInStrings(QStringLiteral("PORT"), server.port());

    // The 10 s limit covers the 1.5 s reply timeout and the 100 ms piece delays with room to
    // spare.
    QVERIFY(test.finished.wait(10000));
    QCOMPARE(::reports(test.reports), reports);
    static const QRegularExpression size(QStringLiteral("SIZE=\\d+$"));
    // Retried, since the server may record the final command after finished has been emitted;
    // replaceInStrings edits server.commands in place, so the SIZE value is normalised on every
    // try.
    QTRY_COMPARE(server.commands.replaceInStrings(size, QStringLiteral("SIZE=n")), commands);
    // The transaction is over for good: nothing more is reported, the connection is gone.
    QTRY_COMPARE(test.letter.findChild<QAbstractSocket *>()->state(), QAbstractSocket::UnconnectedState);
    // A short wait, after which a second finished or any late report would show up in the counts.
    QTest::qWait(100);
    QCOMPARE(test.finished.size(), 1);
    QCOMPARE(test.reports.size(), reports.size());
}

// The EHLO reply arrives in two pieces 100 ms apart, and sendData must still fire only once for
// it.
void TestLetter::replySizeIsReportedOncePerReply()
{
    const QStringList script{"220 hi",           "250-a|\n250 AUTH LOGIN",
                             "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6",
                             "235 ok",           "250 ok",
                             "250 ok",           "354 go",
                             "250 queued",       "221 bye"};
    ScriptedServer server(script);
    Sending test(server.port(), QStringLiteral("ann@example.test"));
    test.letter.send();
    QVERIFY(test.finished.wait(10000));

    QList<int> sizes;
    // e.g. "220 hi\r\n" is 8 bytes, the first EHLO piece "250-a" is 5, and each 334 reply with its
    // CR LF is 18; the reply to QUIT is not among them.
    for (const QList<QVariant> &reply : test.replies)
        sizes << reply.at(0).toInt();
    // Nine replies read before QUIT; the one that came in pieces counts once, by its first piece.
    QCOMPARE(sizes, (QList<int>{8, 5, 18, 18, 8, 8, 8, 8, 12}));
}

// Checks the SIZE parameter of MAIL FROM against the bytes the server received, for a letter with
// multi-byte characters, dotted lines and an attachment.
void TestLetter::sizeCountsTheBytesSent()
{
    const QStringList script{"220 hi", "250 AUTH LOGIN", "334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", "235 ok",
                             "250 ok", "250 ok",         "354 go",           "250 queued",       "221 bye"};
    QTemporaryDir folder;
    // 1000 non-ASCII bytes, which reach the body base64-encoded.
    QVERIFY(writeFile(folder.filePath("clip.mp4"), QByteArray(1000, '\xe9')));

    ScriptedServer server(script);
    Sending test(server.port(), QStringLiteral("ann@example.test"));
    test.letter.set_attachments({folder.filePath("clip.mp4")});
    // Multi-byte characters and dotted lines: the count is of bytes as they go out.
    test.letter.set_text(QStringLiteral("Ünïcödé\n.\n..."));
    test.letter.send();
    QVERIFY(test.finished.wait(10000));
    QCOMPARE(::reports(test.reports), QStringList{"3:Mail successfully sent"});

    const QString mailFrom = server.commands.filter(QStringLiteral("MAIL FROM")).value(0);
    // The recorded message stops before the CR LF that precedes the final dot, so the declared
    // size should be its length plus 2.
    QCOMPARE(mailFrom.section(QStringLiteral("SIZE="), 1).toLongLong(), server.message.size() + 2);
    // The bytes received equal messageContent(), so the dot-stuffed content goes out exactly as
    // composed.
    QCOMPARE(server.message, test.letter.messageContent());
}

// Binding a port and closing it again gives a port with no listener, so the connection is refused
// at once.
void TestLetter::unreachableServer()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();

    Sending test(port, QStringLiteral("ann@example.test"));
    test.letter.send();
    QVERIFY(test.finished.wait(10000));
    // The socket's error text is reported after the host and port.
    QCOMPARE(::reports(test.reports), QStringList{"1:Error: 127.0.0.1:" + port + ": Connection refused"});
}

// Creates a QCoreApplication without a GUI, which provides the event loop that the spies, timers
// and sockets rely on.
QTEST_GUILESS_MAIN(TestLetter)
#include "tst_letter.moc"
