/*
 * Plays scripted headless runs of the built game and checks the JSON report each one leaves: a
 * win, a loss, an untouched home screen and a faulty script. Progress passes between runs only
 * through the data folder, so a test that plays twice sees the second run start from what the
 * first stored. The random seed and start time are fixed for the runs that read a report.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/program_runner.h"

using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

// Plays headless runs of the whole game over one data folder, as a player coming back would.
class WholeGameTest : public ::testing::Test {
  protected:
    TempDir dir{"tumbrix-e2e"};

    // Plays one script to its end and returns the report. Since it returns a value it cannot use
    // ASSERT macros, so a bad exit code is recorded and the caller carries on.
    nlohmann::json Play(const std::string& script, const std::string& extra = "") {
        const auto scriptFile = dir.path() / "script.txt";
        const auto reportFile = dir.path() / "report.json";
        WriteFile(scriptFile, script);
        // Without this, a run that wrote no report would be judged by the one left from the run
        // before.
        std::filesystem::remove(reportFile);
        const auto run = RunProgram(TUMBRIX_PROGRAM,
                                    "--headless --seed 7 --start-time 2024-03-10T09:00:00 --data-dir " +
                                        (dir.path() / "data").string() + " --script " + scriptFile.string() +
                                        " --report " + reportFile.string() + " " + extra);
        lastOutput = run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // A missing or broken report does not throw here but comes back as a value that is not an
        // object.
        return nlohmann::json::parse(ReadFile(reportFile), nullptr, false);
    }
    // Kept so that a test can print the output of its latest run when a check on the report fails.
    std::string lastOutput;
};

// The last wait matters: it lets the level after the win be built before the report is made, which
// is why levelShowing has moved on.
const char* kWinAndContinue =
    "wait-until home\n"
    "click UIHome/Bg\n"
    "wait-until gaming\n"
    "play-solution\n"
    "wait-until result 30\n"
    "click UIGameResult/Bg\n"
    "wait-until gaming\n";

TEST_F(WholeGameTest, FirstRunWinsLevelOneAndTheNextRunStartsAtLevelThree) {
    auto report = Play(kWinAndContinue);
    ASSERT_TRUE(report.is_object()) << lastOutput;
    EXPECT_EQ(report["levelsWon"], 1);
    EXPECT_EQ(report["levelsLost"], 0);
    EXPECT_EQ(report["storedLevel"], 2);
    EXPECT_EQ(report["levelShowing"], 2) << "continuing builds level 2";
    EXPECT_EQ(report["gameState"], "Gaming");
    const int coins = report["coins"];
    EXPECT_GE(coins, 10) << "a win credits 10 to 20 coins";
    EXPECT_LE(coins, 20);
    EXPECT_EQ(report["eventsPosted"].front(), "session");
    ASSERT_EQ(report["levels"].size(), 1u) << "one entry per level that ended";
    // The entry describes the level as it ended, so it still says 1 while the report's top level
    // already says 2.
    const auto& ending = report["levels"][0];
    EXPECT_EQ(ending["storedLevel"], 1);
    EXPECT_EQ(ending["levelShowing"], 1);
    EXPECT_EQ(ending["isWin"], true);
    EXPECT_EQ(ending["SphereInBoxCount"], 48);
    EXPECT_EQ(ending["SphereTotalCount"], 48);
    EXPECT_GT(ending["seconds"].get<double>(), 0.5) << "the solution's first tap is at 0.5 s";

    // The same script again, now starting from stored level 2, so its win stores 3.
    report = Play(kWinAndContinue);
    EXPECT_EQ(report["storedLevel"], 3);
    EXPECT_EQ(report["levelShowing"], 3);
    // The balance adds up across runs: with 14 coins after the first win, the second must leave at
    // least 24.
    EXPECT_GE(report["coins"].get<int>(), coins + 10);
}

TEST_F(WholeGameTest, ALossReplaysTheSameLevelWithoutCoins) {
    // The first win serves two ends: it moves the store to level 2 and gives the balance that the
    // loss must leave unchanged.
    const int coins = Play(kWinAndContinue)["coins"];
    // Level 2: opening the lower pin first drops the grey balls into the cup.
    const auto report = Play(
        "wait-until home\n"
        "click UIHome/Bg\n"
        "wait-until gaming\n"
        "tap-pin 1\n"
        "wait-until end 20\n"
        "wait-until result 5\n"
        "click UIGameResult/Bg\n"
        "wait-until gaming\n");
    EXPECT_EQ(report["levelsLost"], 1) << lastOutput;
    EXPECT_EQ(report["levelsWon"], 0);
    EXPECT_EQ(report["storedLevel"], 2);
    EXPECT_EQ(report["levelShowing"], 2) << "the same level again";
    EXPECT_EQ(report["coins"], coins);
    ASSERT_EQ(report["levels"].size(), 1u);
    EXPECT_EQ(report["levels"][0]["storedLevel"], 2);
    EXPECT_EQ(report["levels"][0]["isWin"], false);
    EXPECT_GE(report["levels"][0]["SphereEndCount"].get<int>(), 1);
}

TEST_F(WholeGameTest, HomeShowsTheLevelBuiltBehindIt) {
    // Nothing is tapped, so the level reported was built while the home screen was still up.
    const auto report = Play("wait-until home\nwait 2\n");
    EXPECT_EQ(report["levelShowing"], 1);
    EXPECT_EQ(report["SphereTotalCount"], 48) << "level 1 is one group of 16 x 3 balls";
    EXPECT_EQ(report["coins"], 0);
}

TEST_F(WholeGameTest, ScriptErrorsStopTheRunNamingTheLine) {
    const auto scriptFile = dir.path() / "bad.txt";
    WriteFile(scriptFile, "wait-until home\nclick UIHome/NoSuchButton\n");
    // Started directly and not through Play, which expects exit code 0.
    const auto run = RunProgram(TUMBRIX_PROGRAM, "--headless --data-dir " + (dir.path() / "data").string() +
                                                     " --script " + scriptFile.string());
    // A code of its own: rejected settings end the program with 1.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.output.find(scriptFile.string() + ":2:"), std::string::npos) << run.output;
}

}  // namespace
