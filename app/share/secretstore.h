#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Where the studio keeps the passwords and tokens of an account: in the desktop's keyring
// (the Secret Service, through QtKeychain) when one already owns org.freedesktop.secrets on
// the session bus, and otherwise in the account's settings file, which only its owner may
// read. Nothing here ever starts a keyring daemon or a bus just to find out, and the keyring
// is only ever asked asynchronously: a keyring that shows its unlock prompt never holds up a
// window. A value that reaches the keyring is taken out of the file, so it is in no file at
// all; a keyring that fails falls back to the file.
class SecretStore : public QObject
{
    Q_OBJECT

public:
    // Where the values go: decided anew for every read and write (Auto), or the file alone.
    enum class Policy { Auto, FileOnly };

    // The account's settings store: organisation "orvantis", `application` and, when not
    // empty, `group`; its keyring entries are those of the service "orvantis/<application>".
    SecretStore(const QString &application, const QString &group, QObject *parent = nullptr);

    // Auto, unless the environment says ORVANTIS_SECRETS=file (the tests run so, that they
    // never touch the keyring of the person running them), or a test has set another.
    static Policy policy();
    static void setPolicy(Policy policy);
    // Whether a Secret Service owns org.freedesktop.secrets on the session bus right now.
    // Only asks a bus that runs already; never activates a service.
    static bool keyringRunning();
    // Whether the values go to the keyring now.
    static bool usesKeyring();

    using ReadDone = std::function<void(const QMap<QString, QString> &values)>;
    // Reads `keys` (absent ones give empty values) and hands them to `done`: at once from the
    // file, later from the keyring. `done` is dropped when `context` has gone meanwhile, or
    // when this store has written since: the values it read would be old.
    void read(const QStringList &keys, QObject *context, ReadDone done);
    // Stores `values`; an empty value removes its key.
    void write(const QMap<QString, QString> &values);
    void remove(const QStringList &keys);

    // The keyring's service name of this store.
    QString keyringService() const;

signals:
    // Every write of the last write() or remove() has ended (in the keyring or the file).
    void written();

private:
    QString readFile(const QString &key) const;

    QString application;
    QString group;
    int pendingWrites = 0;
    int writeGeneration = 0;
};
