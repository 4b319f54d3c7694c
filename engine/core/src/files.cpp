#include "engine/core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>

#include "engine/core/engine.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// Opened with this process's id and a counter, so writers of the same file never share one.
fs::path TemporaryBeside(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    return fs::path(file.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

std::error_code WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// The rename is only lasting once the folder's entry is on the disk too; a folder that cannot be
// opened or synced still holds the whole file, so that is not an error.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool Taken(const fs::path& path, std::span<const char* const> companions) {
    std::error_code ec;
    // A path that cannot be checked counts as free; the rename onto it then fails instead.
    if (fs::exists(path, ec))
        return true;
    for (const char* ending : companions) {
        if (fs::exists(path.string() + ending, ec))
            return true;
    }
    return false;
}

std::string Stamp() {
    const std::tm local = engine().clock().LocalNow();
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

std::error_code WriteFileWhole(const fs::path& file, std::string_view bytes) {
    const fs::path temporary = TemporaryBeside(file);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return LastError();
    std::error_code error = WriteAll(fd, bytes);
    if (!error && ::fsync(fd) != 0)
        error = LastError();
    if (::close(fd) != 0 && !error)
        error = LastError();
    if (!error && ::rename(temporary.c_str(), file.c_str()) != 0)
        error = LastError();
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    SyncFolder(file.parent_path());
    return {};
}

std::optional<fs::path> SetAside(const fs::path& file, std::span<const char* const> companions) {
    const std::string base = file.string() + ".bad-" + Stamp();
    fs::path target = base;
    for (int n = 1; Taken(target, companions); ++n)
        target = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec)
        return std::nullopt;
    for (const char* ending : companions) {
        const fs::path from = file.string() + ending;
        if (!fs::exists(from, ec))
            continue;
        fs::rename(from, target.string() + ending, ec);
        if (ec)
            fs::remove(from, ec);
    }
    return target;
}

}  // namespace engine
