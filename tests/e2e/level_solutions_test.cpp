/*
 * Plays the shipped levels in the real game program with their stored solutions, one test case for
 * each level number taken from the file names in the content folder. A case writes its level
 * number into a new data folder through PlayerPrefs, launches the program on that folder with a
 * script, and judges the win from the JSON report. The preference has to be written before the
 * launch, because the game runs as a separate process.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "game/profile/keys_helper.h"
#include "support/program_runner.h"

using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

// The shipped level numbers; the sanitizer pass plays every tenth.
std::vector<int> ShippedLevels() {
    std::vector<int> levels;
    // The whole name has to match: level_12.json gives 12, while level_12.json.bak is passed over.
    const std::regex name(R"(level_(\d+)\.json)");
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TUMBRIX_SOURCE_DIR) /
                                                                 "content" / "levels")) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, m, name))
            levels.push_back(std::stoi(m[1]));
    }
    // Directory iteration has no specified order; sorting keeps the cases in level order.
    std::sort(levels.begin(), levels.end());
#ifdef TUMBRIX_SANITIZED
    // Keeps the numbers ending in 4, such as 4, 14 and 24.
    std::erase_if(levels, [](int n) { return n % 10 != 4; });
#endif
    return levels;
}

class LevelSolutionTest : public ::testing::TestWithParam<int> {};

// The level tools play levels in a scene of their own; the game itself must agree with them.
TEST_P(LevelSolutionTest, StoredSolutionWinsInTheGame) {
    const int level = GetParam();
    TempDir dir("tumbrix-solution-" + std::to_string(level));
    const auto data = dir.path() / "data";
    engine::PlayerPrefs::Open(data);
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, level);
    engine::ResetProcessState();
    WriteFile(dir.path() / "script.txt",
              "wait-until home\nclick UIHome/Bg\nwait-until gaming\nplay-solution\nwait-until result 40\n");
    const auto run = RunProgram(TUMBRIX_PROGRAM, "--headless --seed 3 --data-dir " + data.string() +
                                                     " --script " + (dir.path() / "script.txt").string() +
                                                     " --report " + (dir.path() / "report.json").string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto report = nlohmann::json::parse(ReadFile(dir.path() / "report.json"), nullptr, false);
    // Without this, a win on some other level would pass for this one.
    EXPECT_EQ(report["levelShowing"], level);
    EXPECT_EQ(report["isWin"], true) << report.dump();
    EXPECT_EQ(report["levelsWon"], 1);
}

// Names a case after its level, such as level12, instead of its position in the list. GoogleTest
// needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(Shipped, LevelSolutionTest, ::testing::ValuesIn(ShippedLevels()),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

}  // namespace
