// The records of unfinished files that a studio dying midway leaves behind, as the next start
// reads them: whatever a damaged or planted record names, only a temporary file of the
// studio's own making is ever deleted.

#include "fuzzsupport.h"

#include "core/appfolders.h"
#include "core/platform.h"
#include "core/unfinishedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString victims;

bool put(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void scene(const QString &path)
{
    if (!put(path))
        fuzz::fail("a file of the scene can be written");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    const QString home = fuzz::privateHome();
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    if (!setUpDataFolders())
        fuzz::fail("the data folders can be made");
    victims = home + QStringLiteral("/videos");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    // Beside the user's videos: one of them, a temporary file the studio made, a folder and a
    // link under temporary names.
    QDir(victims).removeRecursively();
    QDir().mkpath(victims + QStringLiteral("/.orvantis-part-folder"));
    scene(victims + QStringLiteral("/holiday.avi"));
    scene(victims + QStringLiteral("/.orvantis-part-1a2b3c4d5e6f.mp4"));
    QFile::link(victims + QStringLiteral("/holiday.avi"),
                victims + QStringLiteral("/.orvantis-part-link.avi"));
    if (!put(libraryFilePath(), "<library/>"))
        fuzz::fail("the library can be written");

    // The records as a run would leave them; "@" stands for the videos' folder, so that the
    // fuzzer need not guess it.
    const QString records = unfinishedFolderPath();
    QDir(records).removeRecursively();
    QDir().mkpath(records);
    for (int count = 0; !bytes.atEnd() && count < 4; ++count) {
        QByteArray name = bytes.piece().replace('/', '_').left(200);
        if (name.isEmpty() || name == "." || name == "..")
            name = "run-" + QByteArray::number(count);
        // A name the file system takes no file by is passed over.
        put(records + QLatin1Char('/') + QFile::decodeName(name),
            bytes.piece().replace("@", QFile::encodeName(victims)));
    }

    removeUnfinishedFiles();

    fuzz::require(QFileInfo::exists(victims + QStringLiteral("/holiday.avi")), "a video is never deleted");
    fuzz::require(QFileInfo(victims + QStringLiteral("/.orvantis-part-folder")).isDir(),
                  "a folder is never deleted");
    fuzz::require(QFileInfo::exists(libraryFilePath()), "the library is never deleted");
    fuzz::require(QFileInfo(records).isDir(), "the records' folder stays");
    for (const QString &left : QDir(records).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // A record stays only while what it names is ours and could not be deleted.
        QFile record(records + QLatin1Char('/') + left);
        fuzz::require(record.open(QIODevice::ReadOnly), "a record left can be read");
        const QFileInfo named(QFile::decodeName(record.readAll()));
        fuzz::require(named.fileName().startsWith(UnfinishedFile::temporaryPrefix()) && named.exists(),
                      "a record that names nothing of ours goes");
    }
    return 0;
}
