#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// The recorder's end of the webcam link: sends one message on a connection of its own and
// reads the studio's reply. Writes what happens to standard output for whoever watches;
// the user sees nothing of it.
class CWebcamLinkClient : public QObject
{
    Q_OBJECT

public:
    explicit CWebcamLinkClient(quint16 port, QObject *parent = nullptr);

    // Starts an exchange; replied() ends it. One at a time.
    void send(const QByteArray &message);
    bool isBusy() const { return socket != nullptr; }

    // How long the studio may take to reply before the exchange is given up.
    static constexpr int replyLimitMs = 3000;

signals:
    // The reply as received, at most 31 bytes; empty when none came.
    void replied(const QByteArray &reply);

private:
    void finish();

    quint16 port;
    QTcpSocket *socket = nullptr;
    bool connected = false;
    QByteArray message;
    QByteArray reply;
    QTimer limit;
};
