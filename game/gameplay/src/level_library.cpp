/*
 * Loads the level folder once and serves three views of that single read: the files, their configs
 * and their solutions. Each accessor first calls EnsureLoaded, which takes the result of a read
 * begun by ReadAhead, or reads on the spot when none is pending. Forget empties everything, so the
 * next access reads again.
 */
#include "level_library.h"

#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "engine/content/resources.h"
#include "engine/core/frame_loop.h"

namespace {

using FolderRead = engine::Result<std::vector<LevelFile>>;

// A read of the level folder running beside the frames; the worker fills `result` before `done`.
struct PendingRead {
    std::future<void> done;
    std::shared_ptr<std::optional<FolderRead>> result;
};

bool loaded = false;
std::vector<LevelFile> files;
std::optional<PendingRead> ahead;

FolderRead TakeRead() {
    if (!ahead)
        return LevelBuilder::ReadFolder(LevelBuilder::LevelsFolder());
    // Blocks until the worker is done; only then is the shared optional sure to be filled and free
    // to be moved from.
    ahead->done.get();
    FolderRead read = std::move(*ahead->result).value();
    ahead.reset();
    return read;
}

void EnsureLoaded() {
    if (loaded)
        return;
    // Set before the read, so a failed read is reported once and not retried on every access; the
    // tables then hold just entry 0 until Forget.
    loaded = true;
    files.clear();
    // Entry 0 is a default one, so files[i] lands at index i + 1: three files give tables of four
    // entries.
    GameLevels::levelConfigs.assign(1, LevelConfig{});
    GameLevels::levelSolutions.assign(1, {});
    auto read = TakeRead();
    if (!read) {
        engine::content::Resources::ReportError(read.error().Text());
        return;
    }
    files = std::move(read).value();
    for (const LevelFile& f : files) {
        GameLevels::levelConfigs.push_back(f.config);
        GameLevels::levelSolutions.push_back(f.solution);
    }
}

}  // namespace

std::vector<LevelConfig> GameLevels::levelConfigs;
std::vector<std::vector<SolutionStep>> GameLevels::levelSolutions;

const std::vector<LevelFile>& LevelLibrary::Files() {
    EnsureLoaded();
    return files;
}

const std::vector<LevelConfig>& LevelLibrary::Table() {
    EnsureLoaded();
    return GameLevels::levelConfigs;
}

const std::vector<std::vector<SolutionStep>>& LevelLibrary::Solutions() {
    EnsureLoaded();
    return GameLevels::levelSolutions;
}

void LevelLibrary::ReadAhead() {
    if (loaded || ahead)
        return;
    auto result = std::make_shared<std::optional<FolderRead>>();
    // The worker owns a copy of the folder and shares the result, so both outlive this call.
    std::future<void> done = engine::RunAside([folder = LevelBuilder::LevelsFolder(), result] {
        result->emplace(LevelBuilder::ReadFolder(folder));
    });
    ahead = PendingRead{std::move(done), std::move(result)};
}

void LevelLibrary::Forget() {
    // The worker must finish before its read is dropped; wait() leaves the result unread, so an
    // error in it goes unreported.
    if (ahead)
        ahead->done.wait();
    ahead.reset();
    loaded = false;
    files.clear();
    GameLevels::levelConfigs.clear();
    GameLevels::levelSolutions.clear();
}
