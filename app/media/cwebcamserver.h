#pragma once

#include "core/outcome.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QTcpSocket;

// The studio's end of the webcam link: hears the recorder say "done" (a clip is waiting in
// the camera roll) or ask "status", and answers. It only listens on 127.0.0.1, so nothing
// outside this computer can trigger an import. The newest connection is the one answered;
// an older one still open is closed.
class CWebcamServer : public QObject
{
    Q_OBJECT

public:
    explicit CWebcamServer(QObject *parent = nullptr);

    // Starts listening on 127.0.0.1 at `port` (0: a port the system chooses). Says why not.
    Outcome startWebcamServer(quint16 port);
    bool isListening() const { return tcpServer.isListening(); }
    QHostAddress serverAddress() const { return tcpServer.serverAddress(); }
    quint16 serverPort() const { return tcpServer.serverPort(); }

    // Asked on every "status": true when an import has finished since it was last asked
    // (the answer is then "ok"), which also consumes that news; false gives "wait".
    void setImportFinishedQuery(std::function<bool()> query) { importFinished = std::move(query); }

    // How long a connection may stay silent before it is closed.
    static constexpr int idleLimitMs = 5000;

signals:
    // "done" arrived and "Thanks" is on its way: the camera roll holds a finished clip.
    void recordingDone();
    // A "status" was answered "ok".
    void importAcknowledged();

private slots:
    void tcpServer_DataArrival();
    void ReadTcpData();

private:
    void answer(const char *reply);
    void dropCurrent();

    QTcpServer tcpServer;
    // The reply target: the most recent connection, until it has been answered.
    QPointer<QTcpSocket> socket;
    QByteArray received;
    QTimer idleTimer;
    std::function<bool()> importFinished;
};
