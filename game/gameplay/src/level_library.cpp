#include "level_library.h"

#include "engine/content/resources.h"

namespace {

bool loaded = false;
std::vector<LevelFile> files;

void EnsureLoaded() {
    if (loaded)
        return;
    loaded = true;
    files.clear();
    GameLevels::levelConfigs.assign(1, LevelConfig{});
    GameLevels::levelSolutions.assign(1, {});
    auto read = LevelBuilder::ReadFolder(LevelBuilder::LevelsFolder());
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

void LevelLibrary::Forget() {
    loaded = false;
    files.clear();
    GameLevels::levelConfigs.clear();
    GameLevels::levelSolutions.clear();
}
