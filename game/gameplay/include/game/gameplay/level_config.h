#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One rectangular group of balls of a level.
struct LevelSphereConfig {
    /// The group's balls start coloured.
    bool IsComplete = false;
    /// Each ball splits into four on a spike.
    bool canSplit = false;
    /// The lowest row's ends are spread by a tenth of the spacing.
    bool isDisperse = false;
    /// Uniform ball scale; neighbouring centres are RADIUS_SPHERE * Scale apart.
    float Scale = 1.0f;
    /// Local X of the first ball of the top row.
    float StartPosion_X = 0.0f;
    /// Local Y of the top row.
    float StartPosion_Y = 0.0f;
    /// Balls per row, along +X.
    std::int32_t RowCount = 0;
    /// Rows, stacked along -Y.
    std::int32_t ColumnCount = 0;
};

/// One level: its ball groups and how many coloured balls must reach the cup (-1: all).
struct LevelConfig {
    /// Coloured balls needed in the cup; -1 for every ball.
    std::int32_t PassLevelCount = 0;
    /// Ball groups, spawned in order.
    std::vector<LevelSphereConfig> SphereConfigs;
};

/// One timed tap of a stored solution.
struct SolutionStep {
    /// Name of the pin to tap.
    std::string pin;
    /// Seconds after the level enters Gaming.
    double at = 0.0;
};

/// The built-in level table, read from the level files.
class GameLevels {
  public:
    /// Entry 0 is a placeholder; playable entries start at 1.
    static std::vector<LevelConfig> levelConfigs;
    /// The stored solution of each entry, indexed like levelConfigs.
    static std::vector<std::vector<SolutionStep>> levelSolutions;
};
