#include "secretstore.h"

#include "ownersettings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QSharedPointer>
#include <qt6keychain/keychain.h>

#include <atomic>

namespace {

const QString organisation = QStringLiteral("orvantis");

std::atomic<int> policySet{-1};

// A session bus that runs already: its address in the environment, or the usual socket of
// the user's runtime folder. Without one, Qt's bus library would try to start one.
bool sessionBusExists()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void writeFile(const QString &application, const QString &group, const QMap<QString, QString> &values)
{
    QSettings settings(organisation, application);
    prepareOwnerOnly(settings);
    if (!group.isEmpty())
        settings.beginGroup(group);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().isEmpty())
            settings.remove(it.key());
        else
            settings.setValue(it.key(), it.value());
    }
    if (!group.isEmpty())
        settings.endGroup();
    syncOwnerOnly(settings);
}

} // namespace

SecretStore::SecretStore(const QString &application, const QString &group, QObject *parent)
    : QObject(parent)
    , application(application)
    , group(group)
{
}

SecretStore::Policy SecretStore::policy()
{
    const int set = policySet.load();
    if (set >= 0)
        return Policy(set);
    return qEnvironmentVariable("ORVANTIS_SECRETS") == QLatin1String("file") ? Policy::FileOnly
                                                                             : Policy::Auto;
}

void SecretStore::setPolicy(Policy value)
{
    policySet.store(int(value));
}

bool SecretStore::keyringRunning()
{
    if (!sessionBusExists())
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // NameHasOwner: asks who owns the name, and starts nothing.
    return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

bool SecretStore::usesKeyring()
{
    return policy() == Policy::Auto && keyringRunning();
}

QString SecretStore::keyringService() const
{
    return organisation + QLatin1Char('/') + application;
}

QString SecretStore::readFile(const QString &key) const
{
    QSettings settings(organisation, application);
    if (!group.isEmpty())
        settings.beginGroup(group);
    return settings.value(key).toString();
}

void SecretStore::read(const QStringList &keys, QObject *context, ReadDone done)
{
    QMap<QString, QString> fromFile;
    for (const QString &key : keys)
        fromFile.insert(key, readFile(key));
    if (!usesKeyring() || keys.isEmpty()) {
        done(fromFile);
        return;
    }
    struct Pending
    {
        QMap<QString, QString> values;
        int left = 0;
    };
    auto pending = QSharedPointer<Pending>::create();
    // What an older version left in the file still counts until the keyring has the key.
    pending->values = fromFile;
    pending->left = int(keys.size());
    const QPointer<QObject> alive(context);
    const QPointer<SecretStore> self(this);
    const int generation = writeGeneration;
    for (const QString &key : keys) {
        // A job owns itself until it has finished: libsecret answers it even after the store,
        // and the window that asked, have gone.
        auto *job = new QKeychain::ReadPasswordJob(keyringService());
        job->setKey(key);
        connect(job, &QKeychain::Job::finished, job,
                [self, pending, alive, done, key, generation](QKeychain::Job *finished) {
                    if (finished->error() == QKeychain::NoError)
                        pending->values.insert(
                            key, static_cast<QKeychain::ReadPasswordJob *>(finished)->textData());
                    else if (finished->error() != QKeychain::EntryNotFound)
                        qWarning("The keyring could not be read (%s); the settings file is used.",
                                 qPrintable(finished->errorString()));
                    if (--pending->left == 0 && alive && self && generation == self->writeGeneration)
                        done(pending->values);
                });
        job->start();
    }
}

void SecretStore::write(const QMap<QString, QString> &values)
{
    ++writeGeneration;
    if (!usesKeyring() || values.isEmpty()) {
        writeFile(application, group, values);
        emit written();
        return;
    }
    pendingWrites += int(values.size());
    const QPointer<SecretStore> self(this);
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString key = it.key();
        const QString value = it.value();
        QKeychain::Job *job = nullptr;
        if (value.isEmpty()) {
            job = new QKeychain::DeletePasswordJob(keyringService());
        } else {
            auto *writeJob = new QKeychain::WritePasswordJob(keyringService());
            writeJob->setTextData(value);
            job = writeJob;
        }
        job->setKey(key);
        // The file is put right whether or not the store still lives when the keyring answers.
        connect(job, &QKeychain::Job::finished, job,
                [self, application = application, group = group, key, value](QKeychain::Job *finished) {
                    const bool failed = finished->error() != QKeychain::NoError &&
                                        !(value.isEmpty() && finished->error() == QKeychain::EntryNotFound);
                    if (failed) {
                        qWarning(
                            "The keyring refused a secret (%s); it is kept in the settings file, readable "
                            "by you alone.",
                            qPrintable(finished->errorString()));
                        writeFile(application, group, {{key, value}});
                    } else {
                        // In the keyring now: no copy stays in a file.
                        writeFile(application, group, {{key, QString()}});
                    }
                    if (self && --self->pendingWrites == 0)
                        emit self->written();
                });
        job->start();
    }
}

void SecretStore::remove(const QStringList &keys)
{
    QMap<QString, QString> empty;
    for (const QString &key : keys)
        empty.insert(key, QString());
    write(empty);
}
