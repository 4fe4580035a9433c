#pragma once

#include "oauth2.h"
#include "publishrequests.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class PublishAccount;
class QNetworkAccessManager;
class QNetworkReply;

// Signs the studio in to a PeerTube instance the user names: the instance's own client
// (GET /api/v1/oauth-clients/local), the password grant on /api/v1/users/token (with the
// two-factor code when the account has one), then the user and their channels. The password
// goes to the instance once, over HTTPS, and is kept nowhere.
class PeerTubeSignIn : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        QUrl instance;
        PeerTubeClient client;
        OAuth2Tokens tokens;
        PeerTubeUser user;

        // Makes `account` this one, its first channel chosen unless it keeps one of them, and
        // stores it.
        void storeIn(PublishAccount &account) const;
    };

    PeerTubeSignIn(QNetworkAccessManager *manager, QObject *parent = nullptr);

    // `instance` as typed; `oneTimeCode` the two-factor code, when the instance asked for one.
    void start(const QString &instance, const QString &userName, const QString &password,
               const QString &oneTimeCode = QString());
    void cancel();
    bool isRunning() const;

signals:
    void signedIn(const PeerTubeSignIn::Result &result);
    // The account has two-factor authentication: start again with its code.
    void oneTimeCodeNeeded();
    void failed(const QString &message);

private:
    void requestToken(const QString &userName, const QString &password, const QString &oneTimeCode);
    void requestUser();
    // Sends `reply` on its way under the time limit; `read` gets its body when it answered
    // with a success, else the sign-in fails with the instance's words.
    void expect(QNetworkReply *reply, std::function<void(const QByteArray &body)> read);
    void fail(const QString &message);

    QPointer<QNetworkAccessManager> manager;
    QPointer<QNetworkReply> reply;
    Result result;
};
Q_DECLARE_METATYPE(PeerTubeSignIn::Result)
