// A companion bundle's archive placed beside the program, as the studio's start unpacks it:
// whatever the archive holds, nothing lands outside the program's folder, and the archive
// itself goes.

#include "fuzzsupport.h"

#include "core/companionbundles.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path scene;

// Every path below `folder`, by its bytes: an archive may hold names that are no UTF-8, which
// no QString carries back to the file system.
std::vector<fs::path> everything(const fs::path &folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        found.push_back(it->path());
        // What an archive unpacked may have taken the owner's rights from.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                        error);
        error.clear();
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    scene = QFile::encodeName(fuzz::privateHome() + QStringLiteral("/scene")).toStdString();
    fuzz::startApplication(argc, argv, fuzz::Application::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Bytes bytes(data, size);
    const std::string name = bytes.flag() ? "Kestrelview" : "Sondrel";
    const QByteArray archive = bytes.rest();

    // The program's folder inside a folder of its own, with a neighbour to watch.
    std::error_code error;
    everything(scene);
    fs::remove_all(scene, error);
    if (fs::exists(scene))
        fuzz::fail("the scene of the last input can be cleared");
    const fs::path program = scene / "program";
    const fs::path neighbour = scene / "neighbour";
    fs::create_directories(program);
    fs::create_directories(neighbour);
    const fs::path placed = program / (name + ".zip");
    std::ofstream(placed, std::ios::binary).write(archive.constData(), archive.size());

    unpackCompanionBundles(QDir(QFile::decodeName(QByteArray::fromStdString(program.string()))));

    fuzz::require(!fs::exists(placed), "the archive goes once unpacked");
    for (const fs::path &path : everything(scene)) {
        const std::string text = path.string();
        fuzz::require(path == program || path == neighbour || text.rfind(program.string() + "/", 0) == 0,
                      "nothing lands outside the program's folder");
    }
    fuzz::require(fs::is_empty(neighbour), "the neighbour stays empty");
    return 0;
}
