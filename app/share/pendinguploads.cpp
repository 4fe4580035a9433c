#include "pendinguploads.h"

#include "ownersettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QUuid>

#include <algorithm>

namespace {

QSettings uploadSettings()
{
    return QSettings(QStringLiteral("orvantis"), QStringLiteral("Uploads"));
}

PendingUpload readUpload(QSettings &settings, const QString &id)
{
    settings.beginGroup(id);
    PendingUpload upload;
    upload.id = id;
    upload.service = settings.value(QStringLiteral("service")).toString() == QLatin1String("PeerTube")
                         ? PublishService::PeerTube
                         : PublishService::YouTube;
    upload.account = settings.value(QStringLiteral("account")).toString();
    upload.request.path = settings.value(QStringLiteral("path")).toString();
    upload.request.title = settings.value(QStringLiteral("title")).toString();
    upload.request.description = settings.value(QStringLiteral("description")).toString();
    upload.request.tags = settings.value(QStringLiteral("tags")).toStringList();
    upload.request.privacy = Privacy(qBound(0, settings.value(QStringLiteral("privacy")).toInt(), 2));
    upload.request.channelId = settings.value(QStringLiteral("channel")).toLongLong();
    upload.size = settings.value(QStringLiteral("size")).toLongLong();
    upload.modified = settings.value(QStringLiteral("modified")).toDateTime();
    upload.session = QUrl(settings.value(QStringLiteral("session")).toString());
    upload.stoppedByUser = settings.value(QStringLiteral("stopped")).toBool();
    settings.endGroup();
    return upload;
}

} // namespace

QList<PendingUpload> pendingUploads()
{
    QSettings settings = uploadSettings();
    QList<QPair<QDateTime, PendingUpload>> found;
    for (const QString &id : settings.childGroups()) {
        const PendingUpload upload = readUpload(settings, id);
        if (upload.session.isValid() && !upload.request.path.isEmpty())
            found.append({settings.value(id + QStringLiteral("/kept")).toDateTime(), upload});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<PendingUpload> uploads;
    for (const auto &entry : std::as_const(found))
        uploads.append(entry.second);
    return uploads;
}

bool isSameFile(const PendingUpload &upload)
{
    const QFileInfo file(upload.request.path);
    return file.isFile() && file.size() == upload.size &&
           file.lastModified().toUTC() == upload.modified.toUTC();
}

PendingUpload findPendingUpload(PublishService service, const QString &account, const QString &path)
{
    for (const PendingUpload &upload : pendingUploads()) {
        if (upload.service == service && upload.account == account && upload.request.path == path &&
            isSameFile(upload))
            return upload;
    }
    return {};
}

QString keepPendingUpload(PendingUpload upload)
{
    if (upload.id.isEmpty())
        upload.id = QUuid::createUuid().toString(QUuid::Id128);
    QSettings settings = uploadSettings();
    prepareOwnerOnly(settings);
    settings.beginGroup(upload.id);
    if (!settings.contains(QStringLiteral("kept")))
        settings.setValue(QStringLiteral("kept"), QDateTime::currentDateTimeUtc());
    settings.setValue(QStringLiteral("service"), publishServiceName(upload.service));
    settings.setValue(QStringLiteral("account"), upload.account);
    settings.setValue(QStringLiteral("path"), upload.request.path);
    settings.setValue(QStringLiteral("title"), upload.request.title);
    settings.setValue(QStringLiteral("description"), upload.request.description);
    settings.setValue(QStringLiteral("tags"), upload.request.tags);
    settings.setValue(QStringLiteral("privacy"), int(upload.request.privacy));
    settings.setValue(QStringLiteral("channel"), upload.request.channelId);
    settings.setValue(QStringLiteral("size"), upload.size);
    settings.setValue(QStringLiteral("modified"), upload.modified.toUTC());
    settings.setValue(QStringLiteral("session"), upload.session.toString(QUrl::FullyEncoded));
    settings.setValue(QStringLiteral("stopped"), upload.stoppedByUser);
    settings.endGroup();
    syncOwnerOnly(settings);
    return upload.id;
}

void forgetPendingUpload(const QString &id)
{
    if (id.isEmpty())
        return;
    QSettings settings = uploadSettings();
    settings.remove(id);
    syncOwnerOnly(settings);
}
