#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "game/profile/keys_helper.h"
#include "support/program_runner.h"

using nlohmann::json;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;

namespace {

constexpr int kBuiltInLevels = 94;
constexpr const char* kWindowedEnvironment =
    "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";

// Past the built-in levels the game builds one of them at random: the draw the seed decides.
class SeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::PlayerPrefs::Open(data);
        engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, kBuiltInLevels + 1);
        engine::ResetProcessState();
    }

    struct Launch {
        json report;
        std::string seed;  // as the log names it
    };

    // A run of the shipped program over the data folder until the level behind home is built. It
    // waits for home rather than for a time: a loaded machine may take longer than any fixed time.
    Launch Run(const std::string& flags, const std::string& environment = "") {
        const auto reportFile = dir.path() / "report.json";
        const auto script = dir.path() / "home.txt";
        std::ofstream(script) << "wait-until home\nwait 0.1\n";
        std::filesystem::remove(reportFile);
        const auto run = RunProgram(TUMBRIX_PROGRAM,
                                    flags + " --script " + script.string() + " --data-dir " + data.string() +
                                        " --report " + reportFile.string(),
                                    environment);
        if (run.exitCode == 1 && run.output.find("no window") != std::string::npos)
            noWindow = run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        Launch launch{json::parse(ReadFile(reportFile), nullptr, false), ""};
        std::smatch m;
        const std::regex logged(R"(random seed (\d+) \(--seed \1 )");
        EXPECT_TRUE(std::regex_search(run.output, m, logged)) << run.output;
        if (!m.empty())
            launch.seed = m[1];
        const int level = launch.report.value("levelShowing", 0);
        EXPECT_GE(level, 1) << run.output;
        EXPECT_LE(level, kBuiltInLevels);
        EXPECT_EQ(launch.report.value("storedLevel", 0), kBuiltInLevels + 1);
        return launch;
    }

    TempDir dir{"tumbrix-seed"};
    std::filesystem::path data = dir.path() / "data";
    std::string noWindow;
};

TEST_F(SeedTest, WindowedLaunchesDrawAfreshAndTheLoggedSeedDrawsTheSameAgain) {
    std::vector<Launch> launches;
    std::set<int> levels;
    for (int i = 0; i < 3; ++i) {
        launches.push_back(Run("", kWindowedEnvironment));
        if (!noWindow.empty())
            GTEST_SKIP() << "no GL context on this machine: " << noWindow;
        levels.insert(launches.back().report.value("levelShowing", 0));
    }
    // Three equal draws of 94 happen once in 8836 launches of three.
    EXPECT_GT(levels.size(), 1u) << "three launches built level " << *levels.begin();
    EXPECT_NE(launches[0].seed, launches[1].seed);

    const Launch replay = Run("--seed " + launches[0].seed, kWindowedEnvironment);
    EXPECT_EQ(replay.seed, launches[0].seed);
    EXPECT_EQ(replay.report["levelShowing"], launches[0].report["levelShowing"]);
}

TEST_F(SeedTest, HeadlessRunsWithoutASeedRepeat) {
    const Launch first = Run("--headless");
    const Launch second = Run("--headless");
    EXPECT_EQ(first.seed, "1");
    EXPECT_EQ(first.report, second.report);
}

}  // namespace
