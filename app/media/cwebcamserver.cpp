#include "cwebcamserver.h"

#include "core/webcamlink.h"

#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>

namespace {

// Whether the other end has closed the connection (read to its end, or reset): a recorder that
// gave up waiting for an answer has, and asks again on a connection of its own.
bool peerGone(const QTcpSocket &socket)
{
    char byte = 0;
    const ssize_t got = ::recv(int(socket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace

CWebcamServer::CWebcamServer(QObject *parent)
    : QObject(parent)
{
    connect(&tcpServer, &QTcpServer::newConnection, this, &CWebcamServer::tcpServer_DataArrival);
    idleTimer.setSingleShot(true);
    idleTimer.setInterval(idleLimitMs);
    connect(&idleTimer, &QTimer::timeout, this, &CWebcamServer::dropCurrent);
}

Outcome CWebcamServer::startWebcamServer(quint16 port)
{
    if (tcpServer.listen(QHostAddress::LocalHost, port))
        return Outcome::success();
    return Outcome::failure(
        QStringLiteral("Recordings from the Camera button cannot reach this window: port %1 on this computer "
                       "is in use (%2), most likely by another Orvantis that is running. Recordings go to "
                       "the one that holds the port.")
            .arg(port)
            .arg(tcpServer.errorString()));
}

void CWebcamServer::tcpServer_DataArrival()
{
    while (QTcpSocket *next = tcpServer.nextPendingConnection()) {
        // Listening on 127.0.0.1 already keeps others out; this holds should that ever change.
        if (!next->peerAddress().isLoopback()) {
            next->abort();
            next->deleteLater();
            continue;
        }
        dropCurrent();
        socket = next;
        received.clear();
        connect(next, &QTcpSocket::readyRead, this, &CWebcamServer::ReadTcpData);
        connect(next, &QTcpSocket::disconnected, next, &QObject::deleteLater);
        idleTimer.start();
        // Bytes may have come with the connection itself.
        if (next->bytesAvailable() > 0)
            ReadTcpData();
    }
}

void CWebcamServer::ReadTcpData()
{
    if (!socket)
        return;
    received += socket->readAll();
    if (received.size() > WebcamLink::maxMessageBytes) {
        dropCurrent();
        return;
    }
    const bool message =
        received.contains(WebcamLink::doneMessage) || received.contains(WebcamLink::statusMessage);
    // A message whose sender no longer waits is not acted on: its answer could not reach it,
    // and the same message comes again (an import twice, or the news of one consumed unheard).
    if (message && (socket->state() != QAbstractSocket::ConnectedState || peerGone(*socket))) {
        dropCurrent();
        return;
    }
    if (received.contains(WebcamLink::doneMessage)) {
        answer(WebcamLink::thanksReply);
        emit recordingDone();
    } else if (received.contains(WebcamLink::statusMessage)) {
        const bool finished = importFinished && importFinished();
        answer(finished ? WebcamLink::okReply : WebcamLink::waitReply);
        if (finished)
            emit importAcknowledged();
    }
    // Anything else waits for more bytes, or for the idle limit.
}

void CWebcamServer::answer(const char *reply)
{
    QTcpSocket *target = socket;
    socket.clear();
    idleTimer.stop();
    target->disconnect(this);
    target->write(reply);
    // On its way before whatever the answer sets off (an import) takes the thread.
    target->flush();
    target->disconnectFromHost();
}

void CWebcamServer::dropCurrent()
{
    idleTimer.stop();
    if (QTcpSocket *old = socket) {
        socket.clear();
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
}
