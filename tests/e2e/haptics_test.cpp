/*
 * Runs the game program headless from small scripts that win a level, then reads the haptics
 * records it logged to learn when balls reaching the cup pulse. Play makes the whole round trip:
 * it writes the script, launches the program, and returns the JSON report beside the log's
 * records, split into starts and pulses. The caller names the data folder, so a second call with
 * the same name is a new launch over the state the earlier one saved. The second test depends on
 * that and on the order of its three launches.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/program_runner.h"

using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

const char* kWinFromHome =
    "wait-until home\n"
    "click UIHome/Bg\n"
    "wait-until gaming\n"
    "play-solution\n"
    "wait-until result 30\n";

// Flips the vibration switch on the settings screen and goes back home.
const char* kFlipVibration =
    "wait-until home\n"
    "click UIHome/TopLeft/settingsbtn\n"
    "wait 0.6\n"
    "click UISetting/Top/vibrationbtn\n"
    "click UISetting/TopLeft/back\n";

// Headless runs of the shipped game; the haptics stand-in's records of each run.
class HapticsTest : public ::testing::Test {
  protected:
    struct Run {
        nlohmann::json report;
        std::vector<nlohmann::json> starts;
        std::vector<nlohmann::json> pulses;
    };

    Run Play(const std::string& dataName, const std::string& script) {
        const auto data = dir.path() / dataName;
        const auto scriptFile = dir.path() / "script.txt";
        const auto reportFile = dir.path() / "report.json";
        const auto log = data / "sdk_events.jsonl";
        WriteFile(scriptFile, script);
        // The data folder outlives a launch, so the old report and log go first; otherwise a run
        // that wrote neither would be judged by its predecessor's.
        std::filesystem::remove(reportFile);
        std::filesystem::remove(log);
        const auto run = RunProgram(TUMBRIX_PROGRAM,
                                    "--headless --seed 7 --start-time 2024-03-10T09:00:00 "
                                    "--data-dir " +
                                        data.string() + " --script " + scriptFile.string() + " --report " +
                                        reportFile.string());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        Run out{nlohmann::json::parse(ReadFile(reportFile), nullptr, false), {}, {}};
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            auto record = nlohmann::json::parse(line, nullptr, false);
            // Other records may share the log and are passed over, including those with no sdk
            // field. Of the haptics ones, an "impact" is a pulse and any other kind counts as a
            // start.
            if (record.value("sdk", "") != "haptics")
                continue;
            (record["kind"] == "impact" ? out.pulses : out.starts).push_back(record);
        }
        return out;
    }

    TempDir dir{"tumbrix-haptics"};
};

TEST_F(HapticsTest, BallsReachingTheCupPulseWhileTheVibrationSwitchIsOn) {
    const Run on = Play("on", kWinFromHome);
    ASSERT_EQ(on.report["levelsWon"], 1) << on.report.dump();
    ASSERT_EQ(on.starts.size(), 1u) << "the launch initialises the haptics once";
    // A lower bound: with 20 balls counted in the cup, 20 pulses or more pass and 19 fail.
    const int inCup = on.report["SphereInBoxCount"];
    EXPECT_GE(static_cast<int>(on.pulses.size()), inCup) << "every coloured ball in the cup pulses";
    for (const auto& pulse : on.pulses) {
        EXPECT_EQ(pulse["impact"], "light") << pulse.dump();
        EXPECT_EQ(pulse["felt"], false) << "no rumble device headless";
    }
}

TEST_F(HapticsTest, TheSwitchOffSilencesThePulsesAcrossALaunchUntilItIsOnAgain) {
    // The flip script ends by going back, which is where the winning script's wait for home picks
    // up.
    const Run switchedOff = Play("off", std::string(kFlipVibration) + kWinFromHome);
    EXPECT_EQ(switchedOff.report["levelsWon"], 1) << switchedOff.report.dump();
    EXPECT_EQ(switchedOff.starts.size(), 1u);
    EXPECT_TRUE(switchedOff.pulses.empty()) << switchedOff.pulses.size() << " pulses with the switch off";

    // Nothing touches the switch in this launch, so the silence has to come from what the first
    // one stored. Level 2 showing means that the first win was kept too.
    const Run storedOff = Play("off", kWinFromHome);
    EXPECT_EQ(storedOff.report["levelShowing"], 2);
    EXPECT_EQ(storedOff.report["levelsWon"], 1) << storedOff.report.dump();
    EXPECT_TRUE(storedOff.pulses.empty()) << "the stored switch keeps the next launch silent";

    // The click toggles, so the script that turned vibration off in the first launch turns it on
    // here.
    const Run switchedOn = Play("off", std::string(kFlipVibration) + kWinFromHome);
    EXPECT_EQ(switchedOn.report["levelsWon"], 1) << switchedOn.report.dump();
    EXPECT_FALSE(switchedOn.pulses.empty()) << "turned back on, the next pulses are felt again";
}

}  // namespace
