// The studio's end of the webcam link, as a recorder (or anything else on this computer) talks
// to it: bytes in any pieces, on one connection or two. Whatever arrives, an answer goes out
// for every message acted on, and only the link's own words go out.

#include "fuzzsupport.h"

#include "core/webcamlink.h"
#include "media/cwebcamserver.h"

#include <QTcpSocket>

#include <array>

namespace {

CWebcamServer *server = nullptr;
bool importFinished = false;

void turn(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    server = new CWebcamServer;
    if (!server->startWebcamServer(0))
        fuzz::fail("the server listens");
    server->setImportFinishedQuery([] { return importFinished; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    importFinished = bytes.flag();
    int done = 0;
    int acknowledged = 0;
    const QMetaObject::Connection onDone =
        QObject::connect(server, &CWebcamServer::recordingDone, [&] { ++done; });
    const QMetaObject::Connection onAcknowledged =
        QObject::connect(server, &CWebcamServer::importAcknowledged, [&] { ++acknowledged; });

    // Up to two connections, the second opened on the way; what each sends comes in pieces.
    std::array<std::unique_ptr<QTcpSocket>, 2> clients;
    std::array<QByteArray, 2> replies;
    const auto open = [&](int which) {
        clients[which] = std::make_unique<QTcpSocket>();
        QTcpSocket *client = clients[which].get();
        QObject::connect(client, &QTcpSocket::readyRead, client,
                         [client, &reply = replies[which]] { reply += client->readAll(); });
        client->connectToHost(QHostAddress::LocalHost, server->serverPort());
        if (!client->waitForConnected(2000))
            fuzz::fail("the server takes connections");
        turn();
    };
    open(0);
    for (int steps = 0; !bytes.atEnd() && steps < 16; ++steps) {
        const quint8 step = bytes.byte();
        const int which = (step & 1) && clients[1] ? 1 : 0;
        if ((step & 6) == 6 && !clients[1]) {
            open(1);
            continue;
        }
        const QByteArray piece = bytes.piece();
        if (clients[which]->state() == QAbstractSocket::ConnectedState) {
            clients[which]->write(piece);
            clients[which]->flush();
        }
        turn();
    }
    // An answer, if one comes, comes at once.
    turn(6);

    int thanked = 0;
    int okayed = 0;
    for (const QByteArray &reply : replies) {
        fuzz::require(reply.isEmpty() || reply == WebcamLink::thanksReply || reply == WebcamLink::okReply ||
                          reply == WebcamLink::waitReply,
                      "only the link's own words go out, one a connection");
        thanked += reply == WebcamLink::thanksReply ? 1 : 0;
        okayed += reply == WebcamLink::okReply ? 1 : 0;
    }
    fuzz::require(done == thanked, "every \"done\" acted on is answered, and only those");
    fuzz::require(acknowledged == okayed, "every import acknowledged is answered \"ok\"");

    QObject::disconnect(onDone);
    QObject::disconnect(onAcknowledged);
    for (auto &client : clients) {
        if (client)
            client->abort();
    }
    turn();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
