// The recorder's end of the webcam link, as a studio (or whatever holds the port) answers it:
// any bytes, in any pieces, then the connection closed. The client reports one reply per
// message, no longer than the link's longest, made of what was sent.

#include "fuzzsupport.h"

#include "core/webcamlink.h"
#include "ui/cwebcamlinkclient.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {

QTcpServer *studio = nullptr;

void turn(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    // The client tells whoever watches what happened, on standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        fuzz::fail("standard output can be silenced");
    studio = new QTcpServer;
    if (!studio->listen(QHostAddress::LocalHost, 0))
        fuzz::fail("a stand-in studio listens");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    const QByteArray message =
        bytes.flag() ? QByteArray(WebcamLink::doneMessage) : QByteArray(WebcamLink::statusMessage);

    CWebcamLinkClient client(studio->serverPort());
    QList<QByteArray> replies;
    QObject::connect(&client, &CWebcamLinkClient::replied,
                     [&](const QByteArray &reply) { replies << reply; });
    client.send(message);
    if (!fuzz::runUntil([] { return studio->hasPendingConnections(); }))
        fuzz::fail("the client connects");
    std::unique_ptr<QTcpSocket> answer(studio->nextPendingConnection());

    // The message arrives before the studio answers, as with the studio's own server.
    QByteArray received;
    fuzz::runUntil([&] {
        received += answer->readAll();
        return received.size() >= message.size();
    });
    QByteArray sent;
    for (int steps = 0; !bytes.atEnd() && steps < 16 && client.isBusy(); ++steps) {
        const QByteArray piece = bytes.piece();
        answer->write(piece);
        answer->flush();
        sent += piece;
        turn();
        received += answer->readAll();
    }
    answer->disconnectFromHost();
    if (!fuzz::runUntil([&] { return !client.isBusy(); }))
        fuzz::fail("the client ends once the studio closes");
    received += answer->readAll();

    fuzz::require(received == message, "the client sends its message as it is");
    fuzz::require(replies.size() == 1, "one reply a message");
    const QByteArray &reply = replies.first();
    fuzz::require(reply.size() <= WebcamLink::maxMessageBytes,
                  "a reply is no longer than the link's longest");
    fuzz::require(sent.startsWith(reply), "a reply is what the studio sent");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
