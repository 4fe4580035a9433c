#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

// The one time limit of every network step of every service (a sign-in, a token, an upload, a
// mail): a step that makes no progress for limitMs() has failed, and the failure names the
// service. Progress is any byte moving in either direction, so a big upload over a slow line
// is never cut off while it moves.
class StallGuard : public QObject
{
    Q_OBJECT

public:
    // `service` names the service in the failure text ("YouTube", "smtp.example.org:587").
    explicit StallGuard(const QString &service, QObject *parent = nullptr);

    // How long a step may go without progress: 120 s, unless a test has set another limit
    // for the whole process (0 restores the usual one). Guards made later take it.
    static int limitMs();
    static void setLimitMs(int milliseconds);
    // The limit as the failure texts say it ("120 s", "0.3 s").
    static QString limitText(int milliseconds);

    // Watches `reply` with a new guard that goes with it: bytes going up or coming down count
    // as progress, the end stops the guard, and a stall aborts the reply.
    static StallGuard *watch(QNetworkReply *reply, const QString &service);
    // The guard watching `reply`, if any.
    static StallGuard *of(const QNetworkReply *reply);

    void setLimit(int milliseconds);
    int limit() const { return limitValue; }
    QString service() const { return serviceName; }
    void setService(const QString &service) { serviceName = service; }

    // Starts the clock (again); progress() restarts it while it runs; stop() ends watching.
    void start();
    void progress();
    void stop();
    bool isActive() const { return timer.isActive(); }

    bool hasStalled() const { return fired; }
    // "<service> did not respond: nothing was sent or received for 120 s."
    QString failureText() const;

signals:
    // The step made no progress within the limit; emitted once, before a watched reply is
    // aborted.
    void stalled();

private:
    QString serviceName;
    QTimer timer;
    int limitValue;
    bool fired = false;
};
