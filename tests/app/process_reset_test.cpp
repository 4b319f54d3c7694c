/*
 * Checks that a process reset leaves nothing of one game session behind for the next. A script is
 * played both in this process and in a newly started program, each over its own data folder, and
 * the two JSON reports must be equal. The first session disturbs as much state as it can, the
 * reset follows, and the second session's report would show what was left.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/game_runner.h"
#include "app/options.h"
#include "engine/core/reset.h"
#include "support/program_runner.h"

namespace {

using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

// A first session that leaves as much behind as it can: the sound turned off, a level won, the
// next one begun.
const char* kFirstSession =
    "wait-until home\n"
    "click UIHome/TopLeft/settingsbtn\n"
    "wait 0.6\n"
    "click UISetting/Top/soundbtn\n"
    "click UISetting/Top/vibrationbtn\n"
    "click UISetting/TopLeft/back\n"
    "wait-until home\n"
    "click UIHome/Bg\n"
    "wait-until gaming\n"
    "play-solution\n"
    "wait-until result 30\n"
    "click UIGameResult/Bg\n"
    "wait-until gaming\n"
    "wait 1\n";

// Touches no switches, so the sounds in its report depend on the settings a session starts with.
const char* kSecondSession =
    "wait-until home\n"
    "click UIHome/Bg\n"
    "wait-until gaming\n"
    "play-solution\n"
    "wait-until result 30\n"
    "click UIGameResult/Bg\n"
    "wait-until gaming\n";

class ProcessResetTest : public ::testing::Test {
  protected:
    // Runs after a failed assertion too, so a session cut off halfway does not reach the next test
    // in this process.
    void TearDown() override { engine::ResetProcessState(); }

    // The arguments of a headless run of `script` over the data folder `name`, reporting to `report`.
    std::vector<std::string> Arguments(const std::string& name, const char* script) const {
        // Script, data folder and report are all derived from the name, so runs need different
        // names to keep from finding each other's saved progress.
        const auto scriptFile = dir.path() / (name + ".txt");
        WriteFile(scriptFile, script);
        // Seed and start time are fixed; without that, two runs of one script could differ for
        // reasons that have nothing to do with the reset.
        return {"--headless",
                "--seed",
                "7",
                "--start-time",
                "2024-03-10T09:00:00",
                "--data-dir",
                (dir.path() / name).string(),
                "--script",
                scriptFile.string(),
                "--report",
                Report(name).string()};
    }
    std::filesystem::path Report(const std::string& name) const { return dir.path() / (name + ".json"); }

    nlohmann::json RunHere(const std::string& name, const char* script) const {
        const OptionsResult parsed = ParseOptions(Arguments(name, script));
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(RunGame(parsed.options), 0) << name;
        // This parse does not throw: a broken report gives a discarded value, which fails the
        // test's is_object check.
        return nlohmann::json::parse(ReadFile(Report(name)), nullptr, false);
    }

    nlohmann::json RunFreshProcess(const std::string& name, const char* script) const {
        std::string arguments;
        // The arguments are joined into one text with blanks between them, so none may contain a
        // blank itself.
        for (const std::string& a : Arguments(name, script))
            arguments += a + " ";
        const auto run = RunProgram(TUMBRIX_PROGRAM, arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return nlohmann::json::parse(ReadFile(Report(name)), nullptr, false);
    }

    TempDir dir{"tumbrix-process-reset"};
};

TEST_F(ProcessResetTest, ASecondRunInTheSameProcessReportsAsAFreshProcessDoes) {
    const nlohmann::json first = RunHere("first", kFirstSession);
    ASSERT_TRUE(first.is_object());
    // A won level shows that the first session got far enough to leave something behind.
    ASSERT_EQ(first["levelsWon"], 1) << first.dump(2);
    // The baseline: unless a run here equals a run of the program before the reset is tried, a
    // later difference would say nothing about the reset.
    ASSERT_EQ(first, RunFreshProcess("first-fresh", kFirstSession)) << "a run here is a run of the program";

    engine::ResetProcessState();
    const nlohmann::json again = RunHere("again", kSecondSession);
    const nlohmann::json fresh = RunFreshProcess("fresh", kSecondSession);
    ASSERT_TRUE(fresh.is_object());
    // The first session clicked the sound button. If the fresh session were silent as well, the
    // comparison below could not reveal a sound switch that had stayed off.
    ASSERT_FALSE(fresh["soundsStarted"].empty()) << "the sound is on again in a fresh session";
    EXPECT_EQ(again, fresh);
}

}  // namespace
