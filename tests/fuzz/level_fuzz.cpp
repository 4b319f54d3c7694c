// The level reader, and what reads a level it let through: the pins, the geometry checks, the template.
#include "content_fuzz.h"
#include "engine/core/engine.h"
#include "game/gameplay/level_builder.h"
#include "tools/levels/lint.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::UseShippedContent();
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
    fuzz::FreshEngine();
    return 0;
}
