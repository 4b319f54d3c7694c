#pragma once

#include <string>
#include <vector>

#include "game/gameplay/level_builder.h"

/// The geometry faults of a level file, one line each (empty when it is clean): balls spawned inside walls,
/// pins or one another, a cup too small for every ball (split children included), pins without a tap target
/// of their own or outside the view, solutions tapping a pin twice in a row.
std::vector<std::string> LintLevel(const LevelFile& level);
