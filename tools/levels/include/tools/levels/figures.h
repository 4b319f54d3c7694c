#pragma once

#include <string>
#include <vector>

#include "game/gameplay/level_config.h"
#include "tools/levels/plan.h"

/// One figure of the level table: what the table has next to what it must have.
struct FigureLine {
    /// What is counted.
    std::string name;
    /// The table's value.
    std::string have;
    /// The required value.
    std::string want;
    /// Whether they agree.
    bool ok = false;
};

/// Every required figure of the built-in table (entry 0 the placeholder), compared with `table`.
std::vector<FigureLine> CompareWithRequired(const std::vector<LevelConfig>& table);

/// The countable figures summed over the plan, and the plan's fixed rows against `table`'s levels 1-10.
std::vector<FigureLine> CheckPlan(const std::vector<PlannedLevel>& plan,
                                  const std::vector<LevelConfig>& table);

/// How a level's groups differ from its planned row (empty when they agree).
std::vector<std::string> PlanDifferences(const LevelConfig& level, const PlannedLevel& planned);

/// The figures a level's groups give, in the shape of a planned row.
PlannedLevel Summarise(int number, const LevelConfig& level);
