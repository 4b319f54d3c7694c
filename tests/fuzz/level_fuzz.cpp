// The level reader, and what reads a level it let through: the pins, the geometry checks, the template.
#include <spdlog/spdlog.h>

#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "fuzz_input.h"
#include "game/gameplay/level_builder.h"
#include "game/startup/game_content.h"
#include "tools/levels/lint.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content";

void FreshEngine() {
    engine::ResetProcessState();
    FUZZ_CHECK(engine::content::LoadTagsAndLayers(kContent / "ProjectSettings" / "TagsAndLayers.json"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    spdlog::set_level(spdlog::level::off);
    auto loader = engine::content::Resources::MakeFileLoader(kContent);
    RegisterGameContent(*loader);
    engine::content::Resources::SetLoader(loader);
    FreshEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto level = LevelBuilder::ReadText("level_01.json", std::string(fuzz::Text(data, size)));
    if (!level) {
        FUZZ_CHECK(level.error().Text().rfind("level_01.json: ", 0) == 0);
        return 0;
    }
    // What the reader lets through is a level that can be played to its end.
    long balls = 0;
    for (const LevelSphereConfig& g : level->config.SphereConfigs) {
        FUZZ_CHECK(g.RowCount >= 1 && g.ColumnCount >= 1);
        balls += static_cast<long>(g.RowCount) * g.ColumnCount;
    }
    FUZZ_CHECK(balls <= 1000);
    FUZZ_CHECK(level->config.PassLevelCount == -1 || level->config.PassLevelCount >= 1);
    FUZZ_CHECK(LevelBuilder::Pins(*level).size() <= 100);
    LintLevel(*level);
    FUZZ_CHECK(LevelBuilder::Build(*level) != nullptr);
    FreshEngine();
    return 0;
}
