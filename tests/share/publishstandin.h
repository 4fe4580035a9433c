#pragma once

// The publishing services' stand-ins (publishservices.py on the tests' HTTP server, over HTTPS
// with a throwaway certificate), the studio pointed at them, and a browser played by the test.

#include "share/servicesettings.h"

#include "httptestserver.h"
#include "testcertificate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

// The OAuth client the tests give the studio, and the PeerTube account they sign in with.
inline const QString testClientId = QStringLiteral("1234-test.apps.googleusercontent.com");
inline const QString testClientSecret = QStringLiteral("GOCSPX-test-secret");
inline const QString testPeerTubeUser = QStringLiteral("ann");
inline const QString testPeerTubePassword = QStringLiteral("p&ss w+rd=%é");
inline const qint64 testChannelId = 7;

class PublishStandIn
{
public:
    // Over HTTPS with a certificate made in `folder` and trusted by this process, or over plain
    // HTTP (for the studio's own program, which trusts only the system's certificates).
    explicit PublishStandIn(const QString &folder, bool tls = true)
    {
        if (tls && !makeCertificate(folder, QStringLiteral("publish")))
            return;
        if (tls)
            trustCertificate(folder + QStringLiteral("/publish.pem"));
        server = std::make_unique<HttpTestServer>(tls ? folder + QStringLiteral("/publish") : QString());
        publish = QJsonObject{
            {"google", QJsonObject{{"clientId", testClientId}, {"clientSecret", testClientSecret}}},
            {"peertube", QJsonObject{{"users", QJsonObject{{testPeerTubeUser, testPeerTubePassword}}},
                                     {"channels", QJsonArray{QJsonObject{{"id", testChannelId},
                                                                         {"name", "ann_channel"},
                                                                         {"displayName", "Ann's videos"}},
                                                             QJsonObject{{"id", 9},
                                                                         {"name", "ann_other"},
                                                                         {"displayName", "Other"}}}}}}};
        server->configure(QStringLiteral("publish"), publish);
    }

    bool isRunning() const { return server && server->isRunning(); }
    HttpTestServer &http() { return *server; }
    QUrl address() const { return server->address(); }

    // Sets `key` of the stand-ins' "publish" object.
    void set(const QString &key, const QJsonValue &value)
    {
        publish.insert(key, value);
        server->configure(QStringLiteral("publish"), publish);
    }
    void setPeerTube(const QString &key, const QJsonValue &value)
    {
        QJsonObject peertube = publish.value("peertube").toObject();
        peertube.insert(key, value);
        set(QStringLiteral("peertube"), peertube);
    }
    // Every access token issued so far expires, or every token is revoked.
    void expireAccessTokens() { set(QStringLiteral("expireGeneration"), ++expireGeneration); }
    void revokeTokens() { set(QStringLiteral("revokeGeneration"), ++revokeGeneration); }

    // Points the studio's YouTube settings at the stand-in, with the test's OAuth client, and
    // sends pieces of `pieceBytes`.
    void pointStudioHere(qint64 pieceBytes = 256 * 1024)
    {
        const QString here = address().toString();
        for (const char *key : {"googleAccounts", "googleOAuth", "youTubeApi", "youTubeSite"})
            setServiceSetting(key, here);
        setServiceSetting("youTubeClientId", testClientId);
        setServiceSetting("youTubeClientSecret", testClientSecret);
        QSettings publishing(QStringLiteral("orvantis"), QStringLiteral("Publish"));
        publishing.setValue(QStringLiteral("pieceSize"), pieceBytes);
        publishing.sync();
    }
    QString peerTubeInstance() const { return address().toString(); }

    // What each upload has received, by its id.
    QList<QJsonObject> uploads() const
    {
        QList<QJsonObject> found;
        const QDir folder(server->folderPath());
        for (const QString &name :
             folder.entryList({QStringLiteral("upload-*.json")}, QDir::Files, QDir::Name))
            found.append(QJsonDocument::fromJson(readAll(folder.filePath(name))).object());
        return found;
    }
    // The recorded requests of `method` to `path`, in their order.
    QList<QJsonObject> requests(const QString &method, const QString &path) const
    {
        QList<QJsonObject> found;
        for (int i = 1; i <= server->requestCount(); ++i) {
            const QJsonObject request = server->request(i, 1000);
            if (request.value("method").toString() == method && request.value("path").toString() == path)
                found.append(request);
        }
        return found;
    }
    // The recorded PUTs of the upload sessions, in their order.
    QList<QJsonObject> pieces() const
    {
        QList<QJsonObject> found;
        for (int i = 1; i <= server->requestCount(); ++i) {
            const QJsonObject request = server->request(i, 1000);
            if (request.value("method").toString() == QLatin1String("PUT"))
                found.append(request);
        }
        return found;
    }

private:
    std::unique_ptr<HttpTestServer> server;
    QJsonObject publish;
    int expireGeneration = 0;
    int revokeGeneration = 0;
};

// Forgets the accounts, the kept uploads and the chosen service: a process takes its settings
// folder from the first HOME it sees, so one test would otherwise find what the one before left.
inline void forgetPublishing()
{
    for (const char *application : {"PublishYouTube", "PublishPeerTube", "Uploads", "Publish"}) {
        QSettings settings(QStringLiteral("orvantis"), QLatin1String(application));
        settings.clear();
        settings.sync();
    }
}

// Nobody but its owner may read or write the file at `path`.
inline bool ownerOnlyFile(const QString &path)
{
    return QFileInfo::exists(path) && (QFile::permissions(path).toInt() & 0x0077) == 0;
}

// The decoded fields of a recorded form body.
inline QMap<QString, QString> formFields(const QJsonObject &request)
{
    QMap<QString, QString> fields;
    const QUrlQuery query(
        QString::fromUtf8(requestBody(request)).replace(QLatin1Char('+'), QStringLiteral("%20")));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        fields.insert(name, value);
    return fields;
}

// The SHA-256 of a file, as the stand-ins write it.
inline QString fileHash(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256).toHex());
}

// A file of `size` bytes of no pattern, so a piece sent to the wrong place changes the hash.
inline bool writeNoise(const QString &path, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char &byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = char(x & 0xff);
    }
    return writeFile(path, bytes);
}

// The user's browser, as the sign-in sees it: loads the authorization page, follows its
// redirect back to the studio's loopback address, and shows the page the studio answers with.
class BrowserStandIn : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> visited;
    QByteArray lastPage;
    int pagesShown = 0;

    void open(const QUrl &url)
    {
        visited.append(url);
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = manager.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 300 && status < 400) {
                // Like a browser: from the service's https page to the studio's http address.
                open(reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location"))));
                return;
            }
            lastPage = reply->readAll();
            ++pagesShown;
        });
    }

private:
    QNetworkAccessManager manager;
};
