/*
 * Checks a level table and a level plan against fixed figures and reports each result as a line of
 * what is there and what is wanted. Levels are first reduced to counts in the shape of a planned
 * row, so that one set of totals serves the table and the plan alike. The values of a line are
 * turned into text before they are compared, which makes the printed form the measure of equality.
 * On top of the totals, the table is held to field ranges and exact rows, and the plan to rows
 * that real groups could fill.
 */
#include "tools/levels/figures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace {

constexpr int kLevels = 94;
// Group count to number of levels with that many. The figures must agree with one another: the
// levels add up to 94, and 1x8 + 2x16 + 3x24 + 4x24 + 5x10 + 6x6 + 7x3 + 8x2 + 9x1 gives the 340
// groups.
const std::map<int, int> kGroupsPerLevel{{1, 8}, {2, 16}, {3, 24}, {4, 24}, {5, 10},
                                         {6, 6}, {7, 3},  {8, 2},  {9, 1}};
constexpr int kGroups = 340;
constexpr int kBalls = 7207;
constexpr int kColoured = 129;
const std::set<int> kAllColoured{1, 3, 4, 5, 27, 41, 45, 49, 61, 62, 64, 65, 87};
constexpr int kSplit = 13;
const std::set<int> kSplitLevels{45, 49, 58, 62, 72, 81, 93};
constexpr int kNonDisperse = 24;
const std::set<int> kNonDisperseLevels{8, 14, 15, 38, 48, 50, 54, 74, 82, 83, 84};
// In the order of kPlanScales; 104 + 174 + 49 + 13 is again 340, and the last equals kSplit
// because groups of scale 3.5 are the ones that split.
constexpr std::array<int, 4> kScaleGroups{104, 174, 49, 13};

// A group written out in full. The fields are handed to LevelSphereConfig by position, so their
// order must follow that type's members.
struct Row {
    int level;
    bool c, s, d;
    float scale, x, y;
    int rows, cols;
};
// clang-format off
const std::vector<Row> kTellingRows{
    {1, true, false, true, 1.0f, -1.05f, 2.8f, 16, 3},
    {2, true, false, true, 1.0f, -1.05f, 3.0f, 16, 3},
    {2, false, false, true, 1.0f, -1.05f, 1.8f, 16, 3},
    {8, true, false, false, 0.8f, -1.28f, 2.9f, 3, 3},
    {8, true, false, false, 0.8f, -0.7f, 2.9f, 2, 3},
    {8, true, false, false, 0.8f, -0.224f, 2.9f, 5, 3},
    {8, true, false, false, 0.8f, 0.58f, 2.9f, 2, 3},
    {8, true, false, false, 0.8f, 1.05f, 2.9f, 3, 3},
    {8, false, false, true, 1.0f, -0.708f, 2.1f, 2, 4},
    {8, false, false, true, 1.0f, 0.57f, 2.1f, 2, 4},
    {8, false, false, true, 1.0f, -1.3f, 1.0f, 5, 3},
    {8, false, false, true, 1.0f, 0.74f, 1.0f, 5, 3},
    {45, true, true, true, 3.5f, -1.16f, 2.08f, 2, 1},
    {45, true, false, true, 0.8f, 1.35f, 2.22f, 5, 4},
    {81, true, true, true, 3.5f, -1.15f, 2.9f, 1, 1},
    {81, false, true, true, 3.5f, 0.35f, 2.45f, 1, 1},
    {81, false, false, true, 1.2f, 0.8f, 1.2f, 5, 1},
    {81, false, false, true, 0.8f, 0.7f, 1.05f, 6, 3},
    {81, false, false, true, 0.8f, -0.17f, 0.8f, 6, 4},
    {94, true, false, true, 1.0f, -1.5f, 1.2f, 6, 4},
    {94, false, false, true, 1.0f, 0.0f, 2.1f, 6, 6},
    {94, true, false, true, 1.0f, 1.05f, 1.66f, 4, 9},
};
// clang-format on

bool Near(float a, float b) {
    return std::fabs(a - b) < 1e-4f;
}

// Matches with a tolerance, as exact float equality is fragile; a scale outside the plan's four
// gives -1, which callers must test before indexing.
int ScaleIndex(float scale) {
    for (std::size_t i = 0; i < kPlanScales.size(); ++i) {
        if (Near(scale, kPlanScales[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// The set yields ascending numbers without repeats, so two sets match exactly when their texts do.
// No levels gives an empty text, the wanted value for lists of levels that break a rule.
std::string Join(const std::set<int>& values) {
    std::ostringstream out;
    bool first = true;
    for (int v : values) {
        out << (first ? "" : " ") << v;
        first = false;
    }
    return out.str();
}

std::string Histogram(const std::map<int, int>& counts) {
    std::ostringstream out;
    bool first = true;
    for (const auto& [k, n] : counts) {
        out << (first ? "" : " ") << k << ":" << n;
        first = false;
    }
    return out.str();
}

std::string Scales(const std::array<int, 4>& counts) {
    std::ostringstream out;
    for (std::size_t i = 0; i < counts.size(); ++i)
        out << (i ? " " : "") << kPlanScales[i] << ":" << counts[i];
    return out.str();
}

// Flags, scale, position and size as text, floats with the stream's six significant digits. A
// coloured, unsplit, non-disperse group of scale 0.8 at -0.224, 2.9 with 5 rows of 3 becomes tff
// 0.8 -0.224 2.9 5x3.
std::string RowText(const LevelSphereConfig& g) {
    std::ostringstream out;
    out << (g.IsComplete ? 't' : 'f') << (g.canSplit ? 't' : 'f') << (g.isDisperse ? 't' : 'f') << " "
        << g.Scale << " " << g.StartPosion_X << " " << g.StartPosion_Y << " " << g.RowCount << "x"
        << g.ColumnCount;
    return out.str();
}

void Add(std::vector<FigureLine>& lines, std::string name, const std::string& have, const std::string& want) {
    lines.push_back({std::move(name), have, want, have == want});
}

void Add(std::vector<FigureLine>& lines, std::string name, long have, long want) {
    Add(lines, std::move(name), std::to_string(have), std::to_string(want));
}

// The figures both the table and the plan are held to.
void CountedFigures(std::vector<FigureLine>& lines, const std::vector<PlannedLevel>& levels) {
    std::map<int, int> perLevel;
    long groups = 0, balls = 0, coloured = 0, split = 0, nonDisperse = 0;
    std::array<int, 4> scales{};
    std::set<int> allColoured, noColoured, splitLevels, nonDisperseLevels;
    int fewest = -1, most = -1;
    for (const PlannedLevel& p : levels) {
        ++perLevel[p.groups];
        groups += p.groups;
        balls += p.balls;
        coloured += p.coloured;
        split += p.split;
        nonDisperse += p.nonDisperse;
        for (std::size_t i = 0; i < scales.size(); ++i)
            scales[i] += p.scales[i];
        if (p.coloured == p.groups)
            allColoured.insert(p.level);
        if (p.coloured == 0)
            noColoured.insert(p.level);
        if (p.split > 0)
            splitLevels.insert(p.level);
        if (p.nonDisperse > 0)
            nonDisperseLevels.insert(p.level);
        // `fewest` and `most` are indices into `levels`, -1 until the first level sets them. The
        // strict comparison keeps the earliest level on a tie, which matters because the level
        // number is part of the compared text.
        if (fewest < 0 || p.balls < levels[static_cast<std::size_t>(fewest)].balls)
            fewest = static_cast<int>(&p - levels.data());
        if (most < 0 || p.balls > levels[static_cast<std::size_t>(most)].balls)
            most = static_cast<int>(&p - levels.data());
    }
    Add(lines, "levels", static_cast<long>(levels.size()), kLevels);
    Add(lines, "groups per level (groups:levels)", Histogram(perLevel), Histogram(kGroupsPerLevel));
    Add(lines, "groups", groups, kGroups);
    Add(lines, "balls", balls, kBalls);
    auto ballsAt = [&](int index) {
        if (index < 0)
            return std::string("none");
        const PlannedLevel& p = levels[static_cast<std::size_t>(index)];
        return std::to_string(p.balls) + " in level " + std::to_string(p.level);
    };
    Add(lines, "fewest balls", ballsAt(fewest), "3 in level 62");
    Add(lines, "most balls", ballsAt(most), "161 in level 32");
    Add(lines, "coloured groups", coloured, kColoured);
    Add(lines, "levels without a coloured group", Join(noColoured), "");
    Add(lines, "all-coloured levels", Join(allColoured), Join(kAllColoured));
    Add(lines, "splitting groups", split, kSplit);
    Add(lines, "levels with splitting groups", Join(splitLevels), Join(kSplitLevels));
    Add(lines, "non-disperse groups", nonDisperse, kNonDisperse);
    Add(lines, "levels with non-disperse groups", Join(nonDisperseLevels), Join(kNonDisperseLevels));
    Add(lines, "groups per scale", Scales(scales), Scales(kScaleGroups));
}

}  // namespace

// Balls are counted as placed, rows times columns, before any split. The rows of level 45 in
// kTellingRows, 2x1 at scale 3.5 and 5x4 at scale 0.8, give 2 groups, 22 balls, 1 splitting and
// scales {1, 0, 0, 1}. A group with an unlisted scale enters no slot, so the scales then add up to
// less than the groups.
PlannedLevel Summarise(int number, const LevelConfig& level) {
    PlannedLevel p;
    p.level = number;
    p.groups = static_cast<int>(level.SphereConfigs.size());
    for (const LevelSphereConfig& g : level.SphereConfigs) {
        p.balls += g.RowCount * g.ColumnCount;
        p.coloured += g.IsComplete ? 1 : 0;
        p.split += g.canSplit ? 1 : 0;
        p.nonDisperse += g.isDisperse ? 0 : 1;
        const int s = ScaleIndex(g.Scale);
        if (s >= 0)
            ++p.scales[static_cast<std::size_t>(s)];
    }
    return p;
}

std::vector<FigureLine> CompareWithRequired(const std::vector<LevelConfig>& table) {
    std::vector<FigureLine> lines;
    Add(lines, "table entries", static_cast<long>(table.size()), kLevels + 1);
    if (table.empty())
        return lines;
    Add(lines, "placeholder (groups, PassLevelCount)",
        std::to_string(table[0].SphereConfigs.size()) + ", " + std::to_string(table[0].PassLevelCount),
        "0, 0");
    std::vector<PlannedLevel> levels;
    std::set<int> notAllBalls, badSplit, badScale;
    // The extremes start at the wrong ends so that the first group replaces them. With no groups
    // they stay there and pass the range tests below.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    int minRow = 1 << 30, maxRow = -1, minCol = 1 << 30, maxCol = -1;
    for (std::size_t n = 1; n < table.size(); ++n) {
        const LevelConfig& level = table[n];
        levels.push_back(Summarise(static_cast<int>(n), level));
        if (level.PassLevelCount != -1)
            notAllBalls.insert(static_cast<int>(n));
        for (const LevelSphereConfig& g : level.SphereConfigs) {
            const bool big = Near(g.Scale, 3.5f);
            const bool oneOrTwo = g.ColumnCount == 1 && (g.RowCount == 1 || g.RowCount == 2);
            // Splitting and scale 3.5 must go together, and a splitting group must be one column
            // of one or two rows: 2 rows by 1 column passes, 1 row by 2 columns does not.
            if (g.canSplit != big || (g.canSplit && !oneOrTwo))
                badSplit.insert(static_cast<int>(n));
            if (ScaleIndex(g.Scale) < 0)
                badScale.insert(static_cast<int>(n));
            minX = std::min(minX, g.StartPosion_X);
            maxX = std::max(maxX, g.StartPosion_X);
            minY = std::min(minY, g.StartPosion_Y);
            maxY = std::max(maxY, g.StartPosion_Y);
            minRow = std::min(minRow, g.RowCount);
            maxRow = std::max(maxRow, g.RowCount);
            minCol = std::min(minCol, g.ColumnCount);
            maxCol = std::max(maxCol, g.ColumnCount);
        }
    }
    CountedFigures(lines, levels);
    Add(lines, "levels with a scale outside 0.8/1.0/1.2/3.5", Join(badScale), "");
    Add(lines, "levels breaking split = scale 3.5 with 1x1 or 2x1 balls", Join(badSplit), "");
    Add(lines, "levels with PassLevelCount other than -1", Join(notAllBalls), "");
    auto range = [](float lo, float hi) {
        std::ostringstream out;
        out << lo << " .. " << hi;
        return out.str();
    };
    // A range that holds shows yes on both sides; one that does not shows the extremes found, so
    // the report tells how far off it is.
    Add(lines, "StartPosion_X within -2.15 .. 1.55",
        (minX >= -2.15f - 1e-4f && maxX <= 1.55f + 1e-4f) ? "yes" : range(minX, maxX), "yes");
    Add(lines, "StartPosion_Y within 0 .. 3.7",
        (minY >= -1e-4f && maxY <= 3.7f + 1e-4f) ? "yes" : range(minY, maxY), "yes");
    Add(lines, "RowCount within 1 .. 27",
        (minRow >= 1 && maxRow <= 27) ? "yes" : std::to_string(minRow) + " .. " + std::to_string(maxRow),
        "yes");
    Add(lines, "ColumnCount within 1 .. 10",
        (minCol >= 1 && maxCol <= 10) ? "yes" : std::to_string(minCol) + " .. " + std::to_string(maxCol),
        "yes");
    // Pointers into the constant rows, gathered by level in their listed order. That order counts,
    // as the texts below join all groups of a level and are compared whole.
    std::map<int, std::vector<const Row*>> telling;
    for (const Row& r : kTellingRows)
        telling[r.level].push_back(&r);
    for (const auto& [n, rows] : telling) {
        std::string have = "missing", want;
        for (const Row* r : rows) {
            LevelSphereConfig g{r->c, r->s, r->d, r->scale, r->x, r->y, r->rows, r->cols};
            want += (want.empty() ? "" : "; ") + RowText(g);
        }
        if (static_cast<std::size_t>(n) < table.size()) {
            have.clear();
            for (const LevelSphereConfig& g : table[static_cast<std::size_t>(n)].SphereConfigs)
                have += (have.empty() ? "" : "; ") + RowText(g);
        }
        Add(lines, "level " + std::to_string(n) + " rows", have, want);
    }
    return lines;
}

std::vector<FigureLine> CheckPlan(const std::vector<PlannedLevel>& plan,
                                  const std::vector<LevelConfig>& table) {
    std::vector<FigureLine> lines;
    CountedFigures(lines, plan);
    std::set<int> outOfOrder, impossible;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const PlannedLevel& p = plan[i];
        if (p.level != static_cast<int>(i) + 1)
            outOfOrder.insert(p.level);
        int scaled = 0;
        for (int s : p.scales)
            scaled += s;
        // Splitting groups are the ones of scale 3.5, the last slot. Each holds one or two balls
        // and any other group 1 to 27 x 10 = 270, so 3 groups with 1 splitting can hold from 3 to
        // 2 + 2 x 270 = 542 balls.
        const bool splitFits = p.split == p.scales[3] && p.split <= p.groups;
        const int nonSplitGroups = p.groups - p.split;
        const bool ballsFit =
            p.balls >= p.split + nonSplitGroups && p.balls <= 2 * p.split + nonSplitGroups * 270;
        if (scaled != p.groups || !splitFits || !ballsFit || p.coloured > p.groups ||
            p.nonDisperse > p.groups)
            impossible.insert(p.level);
    }
    Add(lines, "levels out of order", Join(outOfOrder), "");
    Add(lines, "rows no groups can fill", Join(impossible), "");
    std::set<int> differ;
    // For these levels the telling rows are summed up like a real level. A level the plan does not
    // reach counts as differing; testing the size first keeps the index valid.
    for (int n : {45, 81, 94}) {
        LevelConfig rows;
        for (const Row& r : kTellingRows) {
            if (r.level == n)
                rows.SphereConfigs.push_back({r.c, r.s, r.d, r.scale, r.x, r.y, r.rows, r.cols});
        }
        if (static_cast<std::size_t>(n) > plan.size() ||
            !PlanDifferences(rows, plan[static_cast<std::size_t>(n) - 1]).empty())
            differ.insert(n);
    }
    Add(lines, "planned rows differing from the telling rows", Join(differ), "");
    std::set<int> shipped;
    // Stops at the shortest of table, plan and ten levels. Level n is at index n in the table,
    // behind the placeholder, but at n - 1 in the plan.
    for (std::size_t n = 1; n < table.size() && n <= 10 && n <= plan.size(); ++n) {
        if (!PlanDifferences(table[n], plan[n - 1]).empty())
            shipped.insert(static_cast<int>(n));
    }
    Add(lines, "levels 1-10 differing from their planned rows", Join(shipped), "");
    return lines;
}

std::vector<std::string> PlanDifferences(const LevelConfig& level, const PlannedLevel& planned) {
    // The planned number is passed in, so the level number cannot differ, and neither it nor the
    // idea text is compared.
    const PlannedLevel have = Summarise(planned.level, level);
    std::vector<std::string> out;
    auto check = [&](const char* name, long a, long b) {
        if (a != b)
            out.push_back(std::string(name) + " " + std::to_string(a) + ", planned " + std::to_string(b));
    };
    check("groups", have.groups, planned.groups);
    check("balls", have.balls, planned.balls);
    check("coloured groups", have.coloured, planned.coloured);
    check("splitting groups", have.split, planned.split);
    check("non-disperse groups", have.nonDisperse, planned.nonDisperse);
    if (have.scales != planned.scales)
        out.push_back("scales " + Scales(have.scales) + ", planned " + Scales(planned.scales));
    return out;
}
