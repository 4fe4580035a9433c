#include "systempowerrequest.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString who = QStringLiteral("WebCam");

bool registered(const QDBusConnection &bus, const QString &service)
{
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value();
}

} // namespace

std::unique_ptr<SystemPowerRequest> SystemPowerRequest::create(const QString &reason)
{
    if (registered(QDBusConnection::systemBus(), logindService))
        return std::unique_ptr<SystemPowerRequest>(new SystemPowerRequest(Service::Logind, reason));
    if (registered(QDBusConnection::sessionBus(), screenSaverService))
        return std::unique_ptr<SystemPowerRequest>(new SystemPowerRequest(Service::ScreenSaver, reason));
    return nullptr;
}

SystemPowerRequest::SystemPowerRequest(Service service, const QString &reason)
    : service(service)
    , reason(reason)
{
}

SystemPowerRequest::~SystemPowerRequest()
{
    if (active && service == Service::ScreenSaver) {
        QDBusInterface saver(screenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                             screenSaverService, QDBusConnection::sessionBus());
        saver.call(QDBus::NoBlock, QStringLiteral("UnInhibit"), cookie);
    }
}

bool SystemPowerRequest::set()
{
    if (active)
        return true;
    if (service == Service::Logind) {
        QDBusInterface manager(logindService, QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.login1.Manager"),
                               QDBusConnection::systemBus());
        const QDBusReply<QDBusUnixFileDescriptor> reply = manager.call(
            QStringLiteral("Inhibit"), QStringLiteral("sleep:idle"), who, reason, QStringLiteral("block"));
        if (reply.isValid() && reply.value().isValid()) {
            lock = reply.value();
            active = true;
        }
    } else {
        QDBusInterface saver(screenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                             screenSaverService, QDBusConnection::sessionBus());
        const QDBusReply<uint> reply = saver.call(QStringLiteral("Inhibit"), who, reason);
        if (reply.isValid()) {
            cookie = reply.value();
            active = true;
        }
    }
    return active;
}
