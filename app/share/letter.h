#pragma once

#include "smtpauthdata.h"
#include "stallguard.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSslSocket;
class QTextCodec;

// The readers of a server's replies, apart from the socket. A reply is its lines, each with
// its line end; the line without "-" after its code is its last.
bool smtpReplyEndsWith(const QByteArray &line);
// Whether an EHLO reply names the STARTTLS extension.
bool smtpOffersStartTls(const QList<QByteArray> &lines);

// One e-mail message and its delivery to an SMTP server: a plain-text body, optionally files
// as base64 attachments, names and subject as encoded words; AUTH LOGIN only after TLS
// (implicit, or STARTTLS, which a server must then offer), unless the account explicitly
// asks for a connection without encryption. Addresses and names that are no mailboxes, or
// that hold control characters, are refused before anything connects. The dialogue is driven
// by the server's replies; a server that moves no byte for StallGuard's limit fails the
// letter. Every report goes out through sendingProcessState, and finished() follows the last
// one. One Letter sends one message.
class Letter : public QObject
{
    Q_OBJECT

public:
    // The dialogue's states. The numbers of the first eleven are fixed; the STARTTLS step
    // comes last so that they keep them.
    enum RequestState {
        RequestState_Init,
        RequestState_Hello,
        RequestState_Auth,
        RequestState_User,
        RequestState_Pass,
        RequestState_Mail,
        RequestState_Rcpt,
        RequestState_Data,
        RequestState_Body,
        RequestState_Quit,
        RequestState_Close,
        RequestState_StartTls,
    };
    Q_ENUM(RequestState)

    // A receiver: display name (may be empty) and address.
    using Receiver = QPair<QString, QString>;

    explicit Letter(const SmtpAuthData &authData, QObject *parent = nullptr);
    ~Letter() override;

    // True: the server is "smtp." + the mail domain; false: "smtp.mail." + the mail domain.
    void set_plainSmtpHost(bool plain);
    void set_mailDomain(const QString &domain);
    // Comma-separated receivers: "address", "Name address", "First Last <address>",
    // "\"Name\" <address>". A part of another form, or a control character anywhere, makes
    // send() refuse the letter.
    void set_receivers(const QString &text);
    // Blind copies get their RCPT TO but appear in no header.
    void set_blindCopyReceivers(const QString &text);
    // One of windows-1251, utf-8, macintosh, koi8-u, koi8-r; any other name means windows-1251.
    void set_encoding(const QString &name);
    void set_subject(const QString &subject);
    // Reads and encodes the files now; a file that cannot be read is reported and left out.
    void set_attachments(const QStringList &paths);
    // Composes the body and the header block; call it after everything above.
    void set_text(const QString &text);
    // Opens the connection; from here on the server's replies drive the letter.
    void send();

    // A server of the user's own instead of the provider's "smtp." host.
    void setServerHost(const QString &host) { serverHost = host; }
    // Where to connect instead of the server's host (tests use 127.0.0.1). The host still
    // names the message.
    void setConnectAddress(const QString &address) { connectAddress = address; }
    // How long the server may move no byte before the letter gives up (0: StallGuard's limit).
    void setReplyTimeout(int milliseconds);
    // Why the letter cannot be sent as it stands (an address or name refused); empty when it
    // can.
    QString inputProblem() const;

    QString host() const;
    // "host:port" of the connection, as failures name it.
    QString endpoint() const;
    QString encoding() const { return encodingName; }
    QString subject() const { return subjectText; }
    QList<Receiver> receivers() const { return receiverList; }
    QList<Receiver> blindCopyReceivers() const { return blindCopyList; }
    QStringList attachedFiles() const { return attachedPaths; }
    // Header lines, each ended by CR LF.
    QString headerBlock() const { return header; }
    // The body in the letter's charset: the text, or the multipart body with the attachments.
    QByteArray body() const { return bodyBytes; }
    RequestState state() const { return requestState; }

    // "=?charset?B?...?=" of `text` in the letter's charset.
    QString encodedWord(const QString &text) const;
    // Base64 of `data` in lines of 76 characters separated by CR LF, with no line end after
    // the last.
    static QByteArray encodeBase64Lines(const QByteArray &data);
    // What follows DATA, without the final "." line: header block, empty line and body, every
    // line ended by CR LF and a leading "." doubled.
    QByteArray messageContent() const;

signals:
    // A report for the user. `duration` is 1 for a failure or a warning, 3 for the success.
    void sendingProcessState(QString stateString, int duration = 1);
    // A server reply begins to be read; its size in bytes.
    void sendData(int blockSize);
    // The transaction is over, after its last report; the connection is closed or closing.
    void finished();

public slots:
    void on_read();
    void error_happens(QAbstractSocket::SocketError error);
    void sslError_happens(const QList<QSslError> &errors);

private:
    void buildHeader();
    void handleReply(const QByteArray &reply, const QList<QByteArray> &lines);
    void receiverStep(const QByteArray &reply, const QList<QByteArray> &lines);
    void blindCopyStep(const QByteArray &reply, const QList<QByteArray> &lines);
    void startTlsDone();
    void writeCommand(const QByteArray &bytes);
    void report(const QString &text, int code = 1);
    void fail(const QString &text);
    void endTransaction();
    void finishOnce();
    void onStalled();
    int port() const;
    void parseReceivers(const QString &text, QList<Receiver> &list, const QString &emptyMessage,
                        const QString &field, QString &problem);
    QString receiverLine(const QList<Receiver> &list) const;

    SmtpAuthData auth;
    QString header;
    QByteArray bodyBytes;
    QString subjectText;
    QString encodingName = QStringLiteral("windows-1251");
    QTextCodec *codec = nullptr;
    QList<Receiver> receiverList;
    QList<Receiver> blindCopyList;
    QStringList attachedPaths;
    QList<QByteArray> encodedAttachments;
    QString mailDomain;
    bool plainHost = true;
    QString serverHost;
    QString connectAddress;
    QString receiverProblem;
    QString blindCopyProblem;

    QSslSocket *socket = nullptr;
    StallGuard *stallGuard = nullptr;
    // Once the end is written: how long the server may take to close.
    QTimer replyTimer;
    // Bytes of the reply being read when it began; 0 while no reply is being read.
    quint16 blockSize = 0;
    // Lines of a multi-line reply that has not fully arrived.
    QList<QByteArray> replyLines;
    RequestState requestState = RequestState_Init;
    bool receiverAccepted = false;
    int receiverIndex = 0;
    int blindCopyIndex = 0;
    bool heloTried = false;
    // The message as it goes out after DATA, kept from MAIL FROM (whose SIZE it gives) to DATA.
    QByteArray outgoing;
    bool transactionOver = false;
    bool finishedSent = false;
};
