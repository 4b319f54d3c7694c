#pragma once

// The shipped content for the fuzz targets that build scenes, templates and levels from it.
#include <spdlog/spdlog.h>

#include <filesystem>

#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/reset.h"
#include "fuzz_input.h"
#include "game/startup/game_content.h"

namespace fuzz {

inline const std::filesystem::path kContent = std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content";

// An engine with nothing in it but the project's tags and layers.
inline void FreshEngine() {
    engine::ResetProcessState();
    FUZZ_CHECK(engine::content::LoadTagsAndLayers(kContent / "ProjectSettings" / "TagsAndLayers.json"));
}

// Once per fuzzing process: quiet logs, the game's content types and a fresh engine.
inline void UseShippedContent() {
    spdlog::set_level(spdlog::level::off);
    auto loader = engine::content::Resources::MakeFileLoader(kContent);
    RegisterGameContent(*loader);
    engine::content::Resources::SetLoader(loader);
    FreshEngine();
}

}  // namespace fuzz
