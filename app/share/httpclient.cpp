#include "httpclient.h"

#include "facebookrequests.h"
#include "ownersettings.h"
#include "servicesettings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace {

// An upload that has moved no byte for this long has stalled: it ends as failed, so that the
// dialog, which can stop only between files, is never stuck behind it.
constexpr int stalledTransferMs = 120000;

const QString deniedQuery = QStringLiteral(
    "?error_reason=user_denied&error=access_denied&error_description=The+user+denied+your+request.");

} // namespace

QSettings facebookAccountSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("Facebook"));
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , manager(new QNetworkAccessManager(this))
{
    manager->setTransferTimeout(stalledTransferMs);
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
    // As a person reads it: the view hands "|" over as "%7C".
    const QString address = QUrl::fromPercentEncoding(page.address.toEncoded());

    const QString marker = QStringLiteral("#access_token=");
    const int tokenAt = address.indexOf(marker);
    if (address.contains(QLatin1String("login_success.html#access_token")) && tokenAt >= 0) {
        const QString token = address.mid(tokenAt + marker.size());
        QSettings settings = facebookAccountSettings();
        prepareOwnerOnly(settings);
        settings.setValue(QStringLiteral("username"), QString());
        settings.setValue(QStringLiteral("access_token"), token);
        const QStringList pieces = address.split(QLatin1Char('|'));
        if (pieces.size() > 1 && !pieces.at(1).isEmpty()) {
            const QStringList idPieces = pieces.at(1).split(QLatin1Char('-'));
            if (idPieces.size() > 1)
                settings.setValue(QStringLiteral("profile_id"), idPieces.at(1));
        }
        syncOwnerOnly(settings);
        loggedIn = true;
        return true;
    }

    // The service sends a refusal back to the redirect page the login named, which is HTTPS;
    // its plain HTTP form is accepted as well.
    QUrl redirect = facebookRedirectPage(serviceUrl("facebookWeb"));
    const QString denied = redirect.toString() + deniedQuery;
    redirect.setScheme(QStringLiteral("http"));
    return address == denied || address == redirect.toString() + deniedQuery;
}
