#pragma once

#include "captureengine.h"

#include <QDBusUnixFileDescriptor>
#include <QString>

#include <memory>

// Keeps the machine from sleeping or blanking while the recorder runs: through logind's
// inhibitor lock where logind runs, else through the desktop's screensaver service.
class SystemPowerRequest : public PowerRequest
{
public:
    // Null when neither service is on the bus.
    static std::unique_ptr<SystemPowerRequest> create(const QString &reason);
    ~SystemPowerRequest() override;

    bool set() override;

private:
    enum class Service { Logind, ScreenSaver };
    SystemPowerRequest(Service service, const QString &reason);

    Service service;
    QString reason;
    // logind holds its lock while this descriptor is open.
    QDBusUnixFileDescriptor lock;
    uint cookie = 0;
    bool active = false;
};
