#pragma once

#include <array>
#include <vector>

/// What one level of the table is planned to hold; the sums over all levels give the table's figures.
struct PlannedLevel {
    /// The level number, from 1.
    int level = 0;
    /// Ball groups.
    int groups = 0;
    /// Balls in all groups.
    int balls = 0;
    /// Groups that start coloured.
    int coloured = 0;
    /// Groups that split on spikes.
    int split = 0;
    /// Groups whose lowest row is not spread.
    int nonDisperse = 0;
    /// Groups of scale 0.8, 1.0, 1.2 and 3.5.
    std::array<int, 4> scales{};
    /// The idea the level teaches or combines.
    const char* idea = "";
};

/// The four ball scales the table uses, in the order of PlannedLevel::scales.
inline constexpr std::array<float, 4> kPlanScales{0.8f, 1.0f, 1.2f, 3.5f};

/// The plan of levels 1 to 94, in order.
const std::vector<PlannedLevel>& LevelPlan();
