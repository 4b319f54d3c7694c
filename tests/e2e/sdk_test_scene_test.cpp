/*
 * Runs the program headless in its --sdk-test mode, with a script that clicks the scene's three
 * buttons. It then checks what the clicks left behind: a line in the program's output for each of
 * the two ads, and the logged event in the data folder's sdk_events.jsonl.
 */
#include <gtest/gtest.h>

#include "support/program_runner.h"

using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

TEST(SdkTestSceneTest, ItsThreeButtonsDriveTheFacade) {
    TempDir dir("tumbrix-sdk-scene");
    const auto data = dir.path() / "data";
    std::filesystem::create_directories(data);
    WriteFile(data / "deploy.toml", "[ads]\napp_key = \"1a2b3c4d5\"\n");
    // Each ad must show within 5 seconds of its click; the longer fixed waits give it time to
    // finish.
    WriteFile(dir.path() / "script.txt",
              "wait 3\n"
              "click SDKTest/LogEventBtn\n"
              "click SDKTest/InterstitialBtn\n"
              "wait-until ad 5\n"
              "wait 10\n"
              "click SDKTest/RewardVideoBtn\n"
              "wait-until ad 5\n"
              "wait 40\n");
    const auto run = RunProgram(TUMBRIX_PROGRAM, "--headless --sdk-test --data-dir " + data.string() +
                                                     " --script " + (dir.path() / "script.txt").string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Interstitial Play Complete-----------"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Video Close :  GetReward!!!!"), std::string::npos) << run.output;
    const std::string events = test_support::ReadFile(data / "sdk_events.jsonl");
    EXPECT_NE(events.find("Test Log"), std::string::npos) << events;
}

}  // namespace
