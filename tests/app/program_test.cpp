#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/options.h"
#include "support/program_runner.h"

namespace {

using test_support::RunResult;

RunResult RunProgram(const std::string& arguments, const std::string& environment = "") {
    return test_support::RunProgram(TUMBRIX_PROGRAM, arguments, environment);
}

TEST(OptionsTest, ParsesEveryFlagAndNamesTheBadOne) {
    const auto ok = ParseOptions({"--headless", "--data-dir", "/tmp/d", "--seed", "7", "--start-time",
                                  "2024-03-10T09:00:00", "--until-seconds", "2.5", "--config", "deploy.toml",
                                  "--script", "s.txt", "--report", "r.json", "--sdk-test"});
    ASSERT_EQ(ok.error, "");
    EXPECT_TRUE(ok.options.headless);
    EXPECT_EQ(ok.options.dataDir, "/tmp/d");
    EXPECT_EQ(ok.options.seed, 7u);
    EXPECT_EQ(ok.options.startTime, "2024-03-10T09:00:00");
    EXPECT_EQ(ok.options.untilSeconds, 2.5);
    EXPECT_EQ(ok.options.config, "deploy.toml");
    EXPECT_EQ(ok.options.script, "s.txt");
    EXPECT_EQ(ok.options.report, "r.json");
    EXPECT_TRUE(ok.options.sdkTest);
    EXPECT_TRUE(ParseOptions({"--audio-lockstep"}).options.audioLockstep);

    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    for (const Case& c : {Case{{"--seed", "-1"}, "--seed"}, Case{{"--seed"}, "--seed needs a value"},
                          Case{{"--start-time", "10 March"}, "--start-time"},
                          Case{{"--until-seconds", "soon"}, "--until-seconds"}, Case{{"--fly"}, "--fly"},
                          Case{{"--script"}, "--script needs a value"},
                          Case{{"--headless", "--audio-lockstep"}, "--audio-lockstep needs a window"}}) {
        const auto bad = ParseOptions(c.args);
        EXPECT_NE(bad.error.find(c.mentions), std::string::npos) << bad.error;
    }
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tumbrix-program-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(ProgramTest, HelpVersionAndAHeadlessRun) {
    EXPECT_EQ(RunProgram("--help").exitCode, 0);
    EXPECT_NE(RunProgram("--help").output.find("--headless"), std::string::npos);
    EXPECT_NE(RunProgram("--version").output.find("tumbrix "), std::string::npos);
    const auto run = RunProgram("--headless --until-seconds 1 --data-dir " + (dir / "data").string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("61 frames"), std::string::npos) << run.output;
    EXPECT_NE(RunProgram("--until-seconds").exitCode, 0);
}

// A run can end before the game scene exists: a closed SDK scene, or a run stopped during loading.
TEST_F(ProgramTest, TheReportIsWrittenWhenTheRunEndsBeforeTheGameScene) {
    const auto reportFile = dir / "report.json";
    const std::string flags =
        " --headless --report " + reportFile.string() + " --data-dir " + (dir / "data").string();
    struct Case {
        const char* how;
        std::string command;
    };
    for (const Case& c :
         {Case{"the SDK scene until stopped",
               std::string("timeout --preserve-status -s TERM 3 ") + TUMBRIX_PROGRAM + " --sdk-test" + flags},
          Case{"the launch scene for 0.2 s",
               TUMBRIX_PROGRAM + std::string(" --until-seconds 0.2") + flags}}) {
        std::filesystem::remove(reportFile);
        const auto run = test_support::RunProgram(c.command, "");
        EXPECT_EQ(run.exitCode, 0) << c.how << "\n" << run.output;
        const auto report = nlohmann::json::parse(test_support::ReadFile(reportFile), nullptr, false);
        ASSERT_TRUE(report.is_object()) << c.how;
        for (const char* field :
             {"storedLevel", "levelShowing", "gameState", "isWin", "coins", "SphereInBoxCount",
              "SphereEndCount", "SphereTotalCount", "PassLevelSphereCount", "levelsWon", "levelsLost",
              "eventsPosted", "frames", "gameSeconds"}) {
            EXPECT_TRUE(report.contains(field)) << c.how << ": " << field;
        }
        EXPECT_TRUE(report["gameState"].is_null()) << c.how;
        EXPECT_EQ(report["storedLevel"], 1) << c.how;
        EXPECT_EQ(report["levelShowing"], 0) << c.how;
        EXPECT_GT(report["frames"].get<int>(), 0) << c.how;
    }
}

// `make play` goes through this script, which needs a display for the window it opens.
TEST(PlayScriptTest, WithoutADisplayNamesTheAlternativesAndWithOneStartsTheGame) {
    const std::string play = std::string(TUMBRIX_SOURCE_DIR) + "/scripts/play";
    const auto hints = test_support::RunProgram(play, "/opt/game/tumbrix",
                                                "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(hints.exitCode, 0) << hints.output;
    for (const char* hint : {"/opt/game/tumbrix --headless", "/opt/game/tumbrix --screenshot home.png --at 3",
                             "xvfb-run -a -s \"-screen 0 1080x1920x24\" /opt/game/tumbrix"}) {
        EXPECT_NE(hints.output.find(hint), std::string::npos) << hint << "\n" << hints.output;
    }
    const auto started =
        test_support::RunProgram(play, "/bin/echo started", "env -u DISPLAY WAYLAND_DISPLAY=wayland-0");
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_EQ(started.output, "started\n");
}

TEST_F(ProgramTest, MalformedContentStopsTheProgramNamingFileAndPath) {
    const auto content = dir / "content";
    std::filesystem::copy(std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content", content,
                          std::filesystem::copy_options::recursive);
    const auto scene = content / "Scenes" / "Launch.json";
    std::ofstream(scene) << R"({"objects": [{"name": "Scheduler", "components": [{"type": "Nonesuch"}]}]})";
    const auto run = RunProgram("--headless --until-seconds 1 --data-dir " + (dir / "data").string(),
                                "TUMBRIX_CONTENT_DIR=" + content.string());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find(scene.string()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("$.objects[0].components[0].type"), std::string::npos) << run.output;
}

TEST_F(ProgramTest, BadDeploymentSettingsStopTheStartWithoutQuotingSecrets) {
    const auto config = dir / "deploy.toml";
    std::ofstream(config) << "[maker]\naes_key = \"SECRETSECRET\"\naes_iv = \"abcdefghijklmnop\"\n";
    const auto run = RunProgram("--headless --until-seconds 1 --config " + config.string() + " --data-dir " +
                                (dir / "data").string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("aes_key"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SECRETSECRET"), std::string::npos) << run.output;
    EXPECT_NE(RunProgram("--headless --config " + (dir / "absent.toml").string()).exitCode, 0);
}

}  // namespace
