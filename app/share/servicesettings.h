#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// Where the sharing dialogs reach their services, and the keys the services issued to the
// studio. Every address and key lives in one settings group (organisation "orvantis",
// application "Services", group "Services"), so a compatible endpoint, or a test server on
// 127.0.0.1, takes the place of a service by changing settings only. An address is a scheme,
// a host, an optional port and an optional path prefix; every default is HTTPS.

struct ServiceSetting
{
    const char *key;
    const char *defaultValue;
};

// Every setting the dialogs read, with its default. A new service adds its rows here.
const QList<ServiceSetting> &serviceSettings();

// The stored value of `key`, or its default. `key` must be one of serviceSettings().
QString serviceSetting(const char *key);
// Stores `value` as `key`, for a setting the user gives in a dialog (the YouTube OAuth client).
void storeServiceSetting(const char *key, const QString &value);
// A key as the request bytes carry it.
QByteArray serviceKey(const char *key);
// The service address of `key` with `path` appended to its own path.
QUrl serviceUrl(const char *key, const QString &path = QString());
// `base` with `path` appended to its own path.
QUrl withPath(const QUrl &base, const QString &path);
// The value of the Host header for `address`: its host, and its port when it names one.
QByteArray hostHeader(const QUrl &address);

// Where the settings are: organisation, application and group.
QString serviceSettingsOrganisation();
QString serviceSettingsApplication();
QString serviceSettingsGroup();
