#include "httpclient.h"

#include "facebookrequests.h"
#include "ownersettings.h"
#include "secretstore.h"
#include "servicesettings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

QSettings facebookAccountSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("Facebook"));
}

SecretStore *facebookSecrets()
{
    return HttpClient::instance()->secrets;
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , manager(new QNetworkAccessManager(this))
    , secrets(new SecretStore(QStringLiteral("Facebook"), QString(), this))
{
}

HttpClient *HttpClient::instance()
{
    static QPointer<HttpClient> client;
    if (!client)
        client = new HttpClient(QCoreApplication::instance());
    return client;
}

bool HttpClient::finishedNetWorkSlot(const LoginPage &page, int &error)
{
    error = page.networkError;
    if (page.networkError != QNetworkReply::NoError)
        return false;
    if (!page.contentType.contains(QLatin1String("html")))
        return false;
    const FacebookLoginOutcome outcome =
        facebookLoginOutcome(page.address, facebookRedirectPage(serviceUrl("facebookWeb")));
    if (outcome.kind == FacebookLoginOutcome::Token) {
        QSettings settings = facebookAccountSettings();
        prepareOwnerOnly(settings);
        settings.setValue(QStringLiteral("username"), QString());
        if (!outcome.profileId.isEmpty())
            settings.setValue(QStringLiteral("profile_id"), outcome.profileId);
        syncOwnerOnly(settings);
        facebookSecrets()->write({{QStringLiteral("access_token"), outcome.token}});
        loggedIn = true;
        return true;
    }
    return outcome.kind == FacebookLoginOutcome::Denied;
}
