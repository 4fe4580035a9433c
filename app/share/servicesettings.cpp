#include "servicesettings.h"

#include "ownersettings.h"

#include <QSettings>

#include <cstring>

const QList<ServiceSetting> &serviceSettings()
{
    static const QList<ServiceSetting> settings{
        {"mySpaceApi", "https://api.myspace.com"},
        {"mySpaceWeb", "https://www.myspace.com"},
        {"mySpaceConsumerKey", ""},
        {"mySpaceConsumerSecret", ""},
        {"twitterRelay", "https://im.twitvid.com"},
        {"twitterHome", "https://twitter.com"},
        {"youTubeAccounts", "https://www.google.com"},
        {"youTubeUploads", "https://uploads.gdata.youtube.com"},
        {"youTubeSite", "https://www.youtube.com"},
        {"youTubeDeveloperKey", ""},
        {"facebookGraph", "https://graph.facebook.com"},
        {"facebookVideo", "https://graph-video.facebook.com"},
        {"facebookWeb", "https://www.facebook.com"},
        {"facebookAppId", ""},
        // The page shown once in the browser before the Facebook dialog first opens.
        {"facebookFirstUseAppId", ""},
        {"facebookFirstUseRedirect", "https://www.facebook.com/connect/login_success.html"},
        // Publishing to YouTube through its Data API: Google's sign-in pages, its token
        // endpoint, the API, and the OAuth client of the user's own Google Cloud project.
        {"googleAccounts", "https://accounts.google.com"},
        {"googleOAuth", "https://oauth2.googleapis.com"},
        {"youTubeApi", "https://www.googleapis.com"},
        {"youTubeClientId", ""},
        {"youTubeClientSecret", ""},
    };
    return settings;
}

QString serviceSettingsOrganisation()
{
    return QStringLiteral("orvantis");
}

QString serviceSettingsApplication()
{
    return QStringLiteral("Services");
}

QString serviceSettingsGroup()
{
    return QStringLiteral("Services");
}

QString serviceSetting(const char *key)
{
    const char *fallback = nullptr;
    for (const ServiceSetting &setting : serviceSettings()) {
        if (std::strcmp(setting.key, key) == 0)
            fallback = setting.defaultValue;
    }
    Q_ASSERT_X(fallback, "serviceSetting", key);
    QSettings settings(serviceSettingsOrganisation(), serviceSettingsApplication());
    settings.beginGroup(serviceSettingsGroup());
    return settings.value(QLatin1String(key), QLatin1String(fallback ? fallback : "")).toString().trimmed();
}

void storeServiceSetting(const char *key, const QString &value)
{
    // The YouTube client secret lands here: Google does not count an installed application's
    // secret as one, but nobody else needs to read it either.
    QSettings settings(serviceSettingsOrganisation(), serviceSettingsApplication());
    prepareOwnerOnly(settings);
    settings.beginGroup(serviceSettingsGroup());
    settings.setValue(QLatin1String(key), value);
    settings.endGroup();
    syncOwnerOnly(settings);
}

QByteArray serviceKey(const char *key)
{
    return serviceSetting(key).toUtf8();
}

QUrl serviceUrl(const char *key, const QString &path)
{
    return withPath(QUrl(serviceSetting(key)), path);
}

QUrl withPath(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString prefix = url.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

QByteArray hostHeader(const QUrl &address)
{
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    if (address.port() != -1)
        host += ':' + QByteArray::number(address.port());
    return host;
}
