#pragma once

#include "oauth2.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QOAuth2AuthorizationCodeFlow;
class LoopbackReplyHandler;

// Signs the studio in to YouTube as Google asks of installed applications: the
// authorization-code flow with PKCE (S256) in the system browser, the answer taken on a
// loopback address (http://127.0.0.1:<free port>/) that listens only while the sign-in waits,
// and the code exchanged for an access and a refresh token. The OAuth client is the one of
// the service settings (youTubeClientId, youTubeClientSecret).
class YouTubeSignIn : public QObject
{
    Q_OBJECT

public:
    // Opens the authorization page; QDesktopServices::openUrl unless set otherwise.
    using Browser = std::function<void(const QUrl &url)>;

    explicit YouTubeSignIn(QObject *parent = nullptr);
    ~YouTubeSignIn() override;

    void setBrowser(Browser open) { browser = std::move(open); }
    // The browser a sign-in made from now on opens, for every new YouTubeSignIn (tests follow the
    // page themselves, as a browser would); an empty one restores the system browser.
    static void setDefaultBrowser(Browser open);

    // Starts a sign-in; one under way is given up.
    void start();
    // Gives up the sign-in under way: the loopback address closes.
    void cancel();
    bool isRunning() const;
    // Where the browser is sent back to while a sign-in waits.
    QUrl redirectAddress() const;

signals:
    void signedIn(const OAuth2Tokens &tokens);
    // `message` says why, in the service's words where it said any.
    void failed(const QString &message);

private:
    void fail(const QString &message);

    Browser browser;
    QNetworkAccessManager *manager = nullptr;
    QPointer<QOAuth2AuthorizationCodeFlow> flow;
    QPointer<LoopbackReplyHandler> handler;
};
