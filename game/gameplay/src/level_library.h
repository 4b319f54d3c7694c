#pragma once

#include <vector>

#include "game/gameplay/level_builder.h"
#include "game/gameplay/level_config.h"

// The level files read once per folder; the table and the templates both come from them.
class LevelLibrary {
  public:
    static const std::vector<LevelFile>& Files();
    static const std::vector<LevelConfig>& Table();
    static const std::vector<std::vector<SolutionStep>>& Solutions();
    static void Forget();
};
