#pragma once

#include <vector>

#include "game/gameplay/level_builder.h"
#include "game/gameplay/level_config.h"

// The level files read once per folder; the table and the templates both come from them.
class LevelLibrary {
  public:
    // Starts reading the folder beside the frames; the first use waits for it and reports its error.
    static void ReadAhead();
    static const std::vector<LevelFile>& Files();
    static const std::vector<LevelConfig>& Table();
    static const std::vector<std::vector<SolutionStep>>& Solutions();
    static void Forget();
};
