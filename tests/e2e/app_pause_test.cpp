#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/program_runner.h"

using nlohmann::json;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

// Level 1 with its pin pulled: 15 of its 48 balls are in the cup and the rest on their way when
// the app goes away.
const std::string kInPlay =
    "wait-until home\n"
    "click UIHome/Bg\n"
    "wait-until gaming\n"
    "tap-pin 0\n"
    "wait 0.9\n";
constexpr int kAwaySeconds = 2;

struct Outcome {
    json report;
    std::vector<json> sdkEvents;
    std::chrono::duration<double> wall{};
};

// The shipped game, headless or in an offscreen window, on a fresh data folder each run.
class AppPauseTest : public ::testing::TestWithParam<bool> {
  protected:
    bool windowed() const { return GetParam(); }

    std::string Environment() const {
        return windowed() ? "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0"
                          : "";
    }
    // The command line for `script`, on a fresh data folder.
    std::string Flags(const std::string& script) {
        data = dir.path() / ("data" + std::to_string(++runs));
        const auto scriptFile = dir.path() / ("script" + std::to_string(runs) + ".txt");
        WriteFile(scriptFile, script);
        std::filesystem::remove(reportFile());
        return std::string(windowed() ? "" : "--headless ") + "--seed 7 --start-time 2024-03-10T09:00:00 " +
               "--data-dir " + data.string() + " --script " + scriptFile.string() + " --report " +
               reportFile().string();
    }
    std::filesystem::path reportFile() const { return dir.path() / "report.json"; }

    Outcome Collect(std::chrono::duration<double> wall) const {
        Outcome result{json::parse(ReadFile(reportFile()), nullptr, false), {}, wall};
        std::istringstream lines(ReadFile(data / "sdk_events.jsonl"));
        for (std::string line; std::getline(lines, line);)
            result.sdkEvents.push_back(json::parse(line, nullptr, false));
        return result;
    }

    Outcome Play(const std::string& script) {
        const std::string flags = Flags(script);
        const auto start = std::chrono::steady_clock::now();
        const auto run = RunProgram(TUMBRIX_PROGRAM, flags, Environment());
        const auto wall = std::chrono::steady_clock::now() - start;
        if (run.exitCode == 1 && run.output.find("no window") != std::string::npos)
            return {};
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return Collect(wall);
    }

    // Plays `script` until the ad network has heard the pause, lets the app stay away a while,
    // then stops the program from outside: its report is the game as it stood in the background.
    Outcome StopWhileAway(const std::string& script) {
        std::vector<std::string> args = {"/usr/bin/env"};
        std::istringstream words(Environment() + " " + TUMBRIX_PROGRAM + " " + Flags(script));
        for (std::string w; words >> w;)
            args.push_back(w);
        const auto log = dir.path() / "stopped.log";
        test_support::ChildProcess game;
        if (!game.Start(std::move(args), log)) {
            ADD_FAILURE() << "cannot start " << TUMBRIX_PROGRAM;
            return {};
        }
        const auto start = std::chrono::steady_clock::now();
        while (AdPauses(Collect({})).empty() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(90))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::seconds(kAwaySeconds));
        EXPECT_EQ(game.Stop(std::chrono::minutes(2)), 0) << ReadFile(log);
        return Collect(std::chrono::steady_clock::now() - start);
    }

    static std::vector<json> AdPauses(const Outcome& run) {
        std::vector<json> out;
        for (const json& e : run.sdkEvents) {
            if (e.value("sdk", "") == "ads" && (e["kind"] == "pause" || e["kind"] == "resume"))
                out.push_back(e);
        }
        return out;
    }

    TempDir dir{"tumbrix-pause"};
    std::filesystem::path data;
    int runs = 0;
};

TEST_P(AppPauseTest, ALevelInPlayStandsStillInTheBackgroundAndResumesExactly) {
    const Outcome upToThePause = Play(kInPlay);
    if (upToThePause.report.is_null())
        GTEST_SKIP() << "no GL context on this machine";
    ASSERT_TRUE(upToThePause.report.is_object());
    EXPECT_EQ(upToThePause.report["gameState"], "Gaming");
    EXPECT_GT(upToThePause.report["SphereInBoxCount"], 0) << "balls are falling into the cup";
    EXPECT_LT(upToThePause.report["SphereInBoxCount"], upToThePause.report["SphereTotalCount"]);

    // Away for good: stopped from outside after 2 s in the background, in which a running game
    // (60 frames a second, or as fast as it can headless) would have won the level.
    const Outcome held = StopWhileAway(kInPlay + "background 600\n");
    EXPECT_EQ(held.report, upToThePause.report) << "frames, game time and counters unchanged while away";
    EXPECT_EQ(AdPauses(held).size(), 1u) << "the ad network hears the pause";

    const Outcome straight = Play(kInPlay + "wait 0.1\n");
    const Outcome away = Play(kInPlay + "background " + std::to_string(kAwaySeconds) + "\nwait 0.1\n");
    ASSERT_TRUE(away.report.is_object());
    EXPECT_EQ(away.report["gameState"], "Gaming") << "the level is still in play";
    EXPECT_EQ(away.report, straight.report) << "carries on as if it had never been away";
    EXPECT_GE(away.wall.count(), kAwaySeconds) << "the run waited out its time away";
    const auto pauses = AdPauses(away);
    ASSERT_EQ(pauses.size(), 2u) << "the ad network hears the pause and the resume";
    EXPECT_EQ(pauses[0]["kind"], "pause");
    EXPECT_EQ(pauses[1]["kind"], "resume");
    EXPECT_EQ(pauses[0]["ts"], pauses[1]["ts"])
        << "with --start-time the clock keeps game time, which stood still";
    EXPECT_TRUE(AdPauses(straight).empty());
}

INSTANTIATE_TEST_SUITE_P(HeadlessAndWindowed, AppPauseTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Windowed" : "Headless"; });

}  // namespace
