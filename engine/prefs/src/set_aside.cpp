#include "set_aside.h"

#include <ctime>
#include <string>
#include <system_error>

#include "engine/core/engine.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A journal left beside a bad file belongs to it; replayed into a fresh store it would bring the
// old pages back.
constexpr const char* kJournals[] = {"-wal", "-journal"};

fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
    return fs::path(path.string() + suffix);
}

// A path that cannot be checked counts as free; the rename onto it then fails instead.
bool Taken(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec))
        return true;
    for (const char* journal : kJournals) {
        if (fs::exists(WithSuffix(path, journal), ec))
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

std::optional<fs::path> SetAside(const fs::path& file) {
    const std::string base = file.string() + ".bad-" + Stamp();
    fs::path target = base;
    for (int n = 1; Taken(target); ++n)
        target = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec)
        return std::nullopt;
    for (const char* journal : kJournals) {
        const fs::path from = WithSuffix(file, journal);
        if (!fs::exists(from, ec))
            continue;
        fs::rename(from, WithSuffix(target, journal), ec);
        if (ec)
            fs::remove(from, ec);
    }
    // The shared-memory index is rebuilt from the journal whenever it is missing.
    fs::remove(WithSuffix(file, "-shm"), ec);
    return target;
}

}  // namespace engine
