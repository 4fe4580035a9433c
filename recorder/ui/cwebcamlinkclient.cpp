#include "cwebcamlinkclient.h"

#include "core/webcamlink.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>

namespace {

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

CWebcamLinkClient::CWebcamLinkClient(quint16 port, QObject *parent)
    : QObject(parent)
    , port(port)
{
    limit.setSingleShot(true);
    limit.setInterval(replyLimitMs);
    connect(&limit, &QTimer::timeout, this, [this] {
        say("Receive() failed or connection closed prematurely\n");
        finish();
    });
}

void CWebcamLinkClient::send(const QByteArray &text)
{
    if (socket)
        return;
    message = text;
    reply.clear();
    connected = false;
    socket = new QTcpSocket(this);
    QTcpSocket *current = socket;
    connect(current, &QTcpSocket::connected, this, [this, current] {
        if (current != socket)
            return;
        connected = true;
        if (socket->write(message) != message.size())
            say("Send() sent a different number of bytes than expected\n");
    });
    connect(current, &QTcpSocket::readyRead, this, [this, current] {
        if (current != socket)
            return;
        reply += socket->read(WebcamLink::maxMessageBytes - reply.size());
        // The studio closes after its reply; "Thanks" needs no waiting for that.
        if (reply == WebcamLink::thanksReply || reply.size() >= WebcamLink::maxMessageBytes) {
            say("Received: " + reply + "\n");
            finish();
        }
    });
    connect(current, &QTcpSocket::disconnected, this, [this, current] {
        if (current != socket)
            return;
        say(reply.isEmpty() ? QByteArray("Receive() failed or connection closed prematurely\n")
                            : "Received: " + reply + "\n");
        finish();
    });
    connect(current, &QTcpSocket::errorOccurred, this, [this, current](QAbstractSocket::SocketError error) {
        if (current != socket || error == QAbstractSocket::RemoteHostClosedError)
            return;
        if (connected)
            say("Receive() failed or connection closed prematurely\n");
        else
            say(error == QAbstractSocket::SocketResourceError ? "Create() failed\n" : "Connect() failed\n");
        finish();
    });
    limit.start();
    // The studio listens on 127.0.0.1 only; "localhost" may name ::1 first.
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
}

void CWebcamLinkClient::finish()
{
    if (!socket)
        return;
    limit.stop();
    QTcpSocket *done = socket;
    socket = nullptr;
    done->disconnect(this);
    done->abort();
    done->deleteLater();
    emit replied(reply);
}
