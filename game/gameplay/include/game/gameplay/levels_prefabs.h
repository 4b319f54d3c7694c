#pragma once

#include <memory>
#include <vector>

#include "engine/content/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

/// The level templates, indexed like the level table; built from the same level files.
class LevelsPrefabs : public engine::content::Asset {
  public:
    /// One template per level; entry 0 is the placeholder.
    std::vector<engine::Handle<engine::GameObject>> levelPrefabs;
    /// Builds every template of the level folder; entry 0 is the placeholder.
    static std::shared_ptr<LevelsPrefabs> Build();
};
