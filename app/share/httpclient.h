#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class SecretStore;

// One page of the login, as the login view saw it: the address the main frame reached, the
// network error its load ended with, and the kind of document. The view reports only
// documents of its main frame, which count as HTML pages.
struct LoginPage
{
    QUrl address;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString contentType = QStringLiteral("text/html");
};

// The process's one client of the Facebook service: it owns the network access manager the
// uploads go through, and it decides from the pages of the login when the login has ended,
// keeping the access token it brought.
class HttpClient : public QObject
{
    Q_OBJECT

public:
    // Created on first use; lives as long as the application object.
    static HttpClient *instance();

    QNetworkAccessManager *networkManager() const { return manager; }

    // Whether the login has reached its end with `page`; `error` receives the page's network
    // error code. A page with an error, or one that is no HTML page, goes on. The redirect page
    // with "#access_token=" ends it: everything after that marker is stored as the token,
    // and the user's numeric id, when the token carries one between vertical bars, as
    // "profile_id"; the login flag is set. The redirect page telling that the user denied the
    // request ends it without the flag.
    bool finishedNetWorkSlot(const LoginPage &page, int &error);

    // Set by a captured token until the login view has reported it.
    bool loginFlag() const { return loggedIn; }
    void clearLoginFlag() { loggedIn = false; }

private:
    explicit HttpClient(QObject *parent);
    friend SecretStore *facebookSecrets();

    QNetworkAccessManager *manager = nullptr;
    SecretStore *secrets = nullptr;
    bool loggedIn = false;
};

// The Facebook account in the settings store (organisation "orvantis", application
// "Facebook"): "username" and "profile_id". Its file is readable by its owner only.
QSettings facebookAccountSettings();
// Where the account's "access_token" is kept: the keyring, or that settings file.
SecretStore *facebookSecrets();
