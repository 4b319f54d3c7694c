/*
 * Tests the level plan and the figures computed from a level table. The plan is first checked on
 * its own and against small hand-made levels that match or miss their row. The parameterised suite
 * then builds a whole table from the plan, confirms that a figure holds, spoils one value and
 * expects that same figure to fail. In the tables entry 0 is a filler, so level n sits at index n.
 */
#include "tools/levels/figures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/levels/plan.h"

namespace {

// Matches the full name and returns null if there is none. The pointer goes into the caller's
// vector, so that vector has to stay alive and unchanged while it is used.
const FigureLine* Find(const std::vector<FigureLine>& lines, const std::string& name) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const FigureLine& l) { return l.name == name; });
    return it == lines.end() ? nullptr : &*it;
}

TEST(LevelPlan, SumsToEveryCountedFigure) {
    // The empty table keeps shipped levels out of it, leaving the plan's own sums to be judged.
    const auto lines = CheckPlan(LevelPlan(), {});
    for (const FigureLine& l : lines)
        EXPECT_TRUE(l.ok) << l.name << ": " << l.have << " (required " << l.want << ")";
}

TEST(LevelPlan, ReportsAShippedLevelThatLeftItsRow) {
    std::vector<LevelConfig> table(2);
    table[1].PassLevelCount = -1;
    // 16 x 2 makes 32 balls where the planned row has 16 x 3 = 48, the shape that
    // DifferencesNameTheFigure accepts.
    table[1].SphereConfigs.push_back({true, false, true, 1.0f, -1.05f, 2.8f, 16, 2});
    const auto lines = CheckPlan(LevelPlan(), table);
    const FigureLine* line = Find(lines, "levels 1-10 differing from their planned rows");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->have, "1");
    EXPECT_FALSE(line->ok);
}

TEST(LevelPlan, DifferencesNameTheFigure) {
    LevelConfig level;
    level.SphereConfigs.push_back({true, false, true, 1.0f, -1.05f, 2.8f, 16, 3});
    EXPECT_TRUE(PlanDifferences(level, LevelPlan()[0]).empty());
    level.SphereConfigs[0].Scale = 1.2f;
    level.SphereConfigs[0].isDisperse = false;
    const auto d = PlanDifferences(level, LevelPlan()[0]);
    // The entries are read by position, so the count is asserted first and the order, non-disperse
    // before scales, is part of the check.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NE(d[0].find("non-disperse"), std::string::npos);
    EXPECT_NE(d[1].find("scales"), std::string::npos);
}

// The figure must be spelt exactly as in the comparison's output, because it is looked up by full
// name.
struct TableCase {
    const char* name;
    void (*spoil)(std::vector<LevelConfig>&);
    const char* figure;
};

class RequiredFigures : public ::testing::TestWithParam<TableCase> {};

// A table shaped like the plan, with the telling rows where they belong.
std::vector<LevelConfig> PlannedTable() {
    std::vector<LevelConfig> table(1);
    for (const PlannedLevel& p : LevelPlan()) {
        LevelConfig level;
        level.PassLevelCount = -1;
        int balls = p.balls;
        int coloured = p.coloured, split = p.split, nonDisperse = p.nonDisperse;
        std::array<int, 4> scales = p.scales;
        for (int g = 0; g < p.groups; ++g) {
            LevelSphereConfig c;
            // Each count is handed out to the first groups in turn. Letting the counters run below
            // zero does no harm, as only their sign is tested.
            c.IsComplete = coloured-- > 0;
            c.canSplit = split-- > 0;
            c.isDisperse = nonDisperse-- <= 0;
            // Splitting groups take the last scale slot and the others the first slot with some
            // left. The search ends only at a non-zero slot, so the plan's scale counts must cover
            // its groups.
            std::size_t s = c.canSplit ? 3 : 0;
            while (!c.canSplit && scales[s] == 0)
                ++s;
            --scales[s];
            c.Scale = kPlanScales[s];
            c.ColumnCount = 1;
            const int after = p.groups - g - 1;
            // The last group takes all remaining balls, a splitting one up to 2, any other 1,
            // while at least one ball is kept for each group to come. With 10 balls in 3 groups,
            // the first splitting, the rows are 2, 1 and 7.
            c.RowCount = after == 0 ? balls : c.canSplit ? std::min(2, balls - after) : 1;
            balls -= c.RowCount;
            c.StartPosion_X = -1.0f;
            c.StartPosion_Y = 2.0f;
            level.SphereConfigs.push_back(c);
        }
        table.push_back(level);
    }
    return table;
}

TEST_P(RequiredFigures, ASpoiltTableFailsOnTheRightFigure) {
    auto table = PlannedTable();
    const auto original = CompareWithRequired(table);
    // The figure has to hold before the change, otherwise the later failure would prove nothing
    // about it.
    const FigureLine* before = Find(original, GetParam().figure);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->ok) << before->have;
    GetParam().spoil(table);
    const auto lines = CompareWithRequired(table);
    const FigureLine* after = Find(lines, GetParam().figure);
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->ok);
}

// Each case changes a single thing. With one column per group, an extra row in OneBallMore is
// exactly one extra ball.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequiredFigures,
    ::testing::Values(TableCase{"PassCount", [](auto& t) { t[20].PassLevelCount = 5; },
                                "levels with PassLevelCount other than -1"},
                      TableCase{"OneBallMore", [](auto& t) { ++t[30].SphereConfigs.back().RowCount; },
                                "balls"},
                      TableCase{"GreyLevel", [](auto& t) { t[1].SphereConfigs[0].IsComplete = false; },
                                "levels without a coloured group"},
                      TableCase{"BigBallNotSplitting", [](auto& t) { t[11].SphereConfigs[0].Scale = 3.5f; },
                                "levels breaking split = scale 3.5 with 1x1 or 2x1 balls"},
                      TableCase{"HighGroup", [](auto& t) { t[12].SphereConfigs[0].StartPosion_Y = 3.8f; },
                                "StartPosion_Y within 0 .. 3.7"},
                      TableCase{"MissingLevel", [](auto& t) { t.pop_back(); }, "table entries"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
