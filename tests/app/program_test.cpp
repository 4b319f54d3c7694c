/*
 * Tests the game's command line: the option parser by direct calls, and the built program and its
 * play script as child processes judged by exit code, output and report file. Tests of bad content
 * copy the shipped content into a temporary folder, spoil one file and point the program there
 * through TUMBRIX_CONTENT_DIR, so the source tree stays as it is. Runs that might hang on bad
 * input are wrapped in the timeout command, whose own exit codes differ from the ones expected.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/options.h"
#include "support/bad_level_files.h"
#include "support/program_runner.h"

namespace {

using test_support::RunResult;

RunResult RunTumbrix(const std::string& arguments, const std::string& environment = "") {
    return test_support::RunProgram(TUMBRIX_PROGRAM, arguments, environment);
}

// A bad file once hung the game: a run that does not end by itself is cut short and fails.
RunResult RunBounded(const std::string& arguments, const std::string& environment) {
    // After 60 seconds timeout ends the run and returns 124, which is not the 2 its callers
    // expect.
    return test_support::RunProgram(std::string("timeout 60 ") + TUMBRIX_PROGRAM, arguments, environment);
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
    // Parsed apart from the other flags, because it is refused together with --headless, as the
    // last case below shows.
    EXPECT_TRUE(ParseOptions({"--audio-lockstep"}).options.audioLockstep);

    struct Case {
        std::vector<std::string> args;
        // A text the error must contain, not the whole message, so the wording around it may
        // change.
        const char* mentions;
    };
    // The two --seed cases differ: in the first a value is there but negative, in the second
    // nothing follows the flag.
    for (const Case& c : {Case{{"--seed", "-1"}, "--seed"}, Case{{"--seed"}, "--seed needs a value"},
                          Case{{"--start-time", "10 March"}, "--start-time"},
                          Case{{"--until-seconds", "soon"}, "--until-seconds"}, Case{{"--fly"}, "--fly"},
                          Case{{"--script"}, "--script needs a value"},
                          Case{{"--headless", "--audio-lockstep"}, "--audio-lockstep needs a window"}}) {
        const auto bad = ParseOptions(c.args);
        EXPECT_NE(bad.error.find(c.mentions), std::string::npos) << bad.error;
    }
}

// Values that parse but would never end a run or would wrap the wall clock.
TEST(OptionsTest, RefusesTimesARunCannotReach) {
    // Each row is a flag and its value. 1e400 is beyond the largest double, about 1.8e308, and 30
    // February is no calendar day. A signed 64-bit count of nanoseconds from 1970 ends during
    // 2262-04-11, so the 12th is the first day wholly past it.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--until-seconds", "nan"},
             {"--until-seconds", "inf"},
             {"--until-seconds", "-infinity"},
             {"--until-seconds", "1e400"},
             {"--at", "nan"},
             {"--at", "inf"},
             {"--start-time", "2262-04-12T00:00:00"},
             {"--start-time", "2024-02-30T09:00:00"},
         }) {
        const auto bad = ParseOptions(args);
        // The message has to name both the flag and the refused value, so the user can tell which
        // argument to change.
        EXPECT_NE(bad.error.find(args[0]), std::string::npos) << args[1] << ": " << bad.error;
        EXPECT_NE(bad.error.find(args[1]), std::string::npos) << args[1] << ": " << bad.error;
    }
    // The counterpart: a far date and a very long run can still be reached and must pass, so the
    // refusals may not be drawn too wide.
    EXPECT_EQ(ParseOptions({"--start-time", "2199-12-31T23:59:59", "--until-seconds", "1e9"}).error, "");
}

class ProgramTest : public ::testing::Test {
  protected:
    // Declared ahead of `dir`, which is initialised from it; members are initialised in the order
    // of their declaration.
    test_support::TempDir folder{"tumbrix-program"};
    const std::filesystem::path dir = folder.path();
};

TEST_F(ProgramTest, HelpVersionAndAHeadlessRun) {
    EXPECT_EQ(RunTumbrix("--help").exitCode, 0);
    EXPECT_NE(RunTumbrix("--help").output.find("--headless"), std::string::npos);
    EXPECT_NE(RunTumbrix("--version").output.find("tumbrix "), std::string::npos);
    const auto run = RunTumbrix("--headless --until-seconds 1 --data-dir " + (dir / "data").string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The exact count ties the length of a headless run to simulated time: it must be the same on
    // a slow machine as on a fast one.
    EXPECT_NE(run.output.find("61 frames"), std::string::npos) << run.output;
    EXPECT_NE(RunTumbrix("--until-seconds").exitCode, 0);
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
    // The first case is stopped by a TERM signal after 3 seconds. With --preserve-status, timeout
    // hands on the program's own exit code instead of 124, so the 0 expected below means that the
    // program ended in good order after the signal.
    for (const Case& c :
         {Case{"the SDK scene until stopped",
               std::string("timeout --preserve-status -s TERM 3 ") + TUMBRIX_PROGRAM + " --sdk-test" + flags},
          Case{"the launch scene for 0.2 s",
               TUMBRIX_PROGRAM + std::string(" --until-seconds 0.2") + flags}}) {
        // Removed first, so that the report of the case before cannot pass for this one's.
        std::filesystem::remove(reportFile);
        const auto run = test_support::RunProgram(c.command, "");
        EXPECT_EQ(run.exitCode, 0) << c.how << "\n" << run.output;
        const auto report = nlohmann::json::parse(test_support::ReadFile(reportFile), nullptr, false);
        // Stops here when the report is missing its JSON object, since the field checks below
        // would have nothing to read.
        ASSERT_TRUE(report.is_object()) << c.how;
        // Whoever reads the report can count on these fields however early the run ended; a value
        // that does not exist yet must not drop its field.
        for (const char* field :
             {"storedLevel", "levelShowing", "gameState", "isWin", "coins", "SphereInBoxCount",
              "SphereEndCount", "SphereTotalCount", "PassLevelSphereCount", "levelsWon", "levelsLost",
              "eventsPosted", "frames", "gameSeconds"}) {
            EXPECT_TRUE(report.contains(field)) << c.how << ": " << field;
        }
        // The game state is present but null, as no game scene has set it. The stored level
        // already reads 1 while the level showing is still 0.
        EXPECT_TRUE(report["gameState"].is_null()) << c.how;
        EXPECT_EQ(report["storedLevel"], 1) << c.how;
        EXPECT_EQ(report["levelShowing"], 0) << c.how;
        EXPECT_GT(report["frames"].get<int>(), 0) << c.how;
    }
}

// `make play` goes through this script, which needs a display for the window it opens.
TEST(PlayScriptTest, WithoutADisplayNamesTheAlternativesAndWithOneStartsTheGame) {
    const std::string play = std::string(TUMBRIX_SOURCE_DIR) + "/scripts/play";
    // The program path is made up: without a display the script only prints it in its hints. The
    // variables are unset explicitly, so the test gives the same result on a machine that has a
    // display.
    const auto hints = test_support::RunProgram(play, "/opt/game/tumbrix",
                                                "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(hints.exitCode, 0) << hints.output;
    for (const char* hint : {"/opt/game/tumbrix --headless", "/opt/game/tumbrix --screenshot home.png --at 3",
                             "xvfb-run -a -s \"-screen 0 1080x1920x24\" /opt/game/tumbrix"}) {
        EXPECT_NE(hints.output.find(hint), std::string::npos) << hint << "\n" << hints.output;
    }
    // One display variable is enough to start the game. Here echo takes the game's place, and the
    // exact output shows that the script ran the command it was given and printed nothing of its
    // own.
    const auto started =
        test_support::RunProgram(play, "/bin/echo started", "env -u DISPLAY WAYLAND_DISPLAY=wayland-0");
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_EQ(started.output, "started\n");
}

TEST_F(ProgramTest, TimesThatCannotEndStopTheStartWithTheirExitCode) {
    const std::string data = " --data-dir " + (dir / "data").string();
    // A run that took such a time would never end: it is killed and fails on its exit code.
    auto runBounded = [](const std::string& arguments) {
        // KILL cannot be caught, so even a run stuck in a loop ends. Its exit code is then 137,
        // neither the 64 nor the 3 expected below.
        return test_support::RunProgram(std::string("timeout -s KILL 120 ") + TUMBRIX_PROGRAM, arguments);
    };
    // Values refused on the command line end with 64, while a bad time inside a script ends with
    // 3; the two loops keep these codes apart.
    for (const char* arguments : {"--headless --until-seconds nan", "--headless --until-seconds inf",
                                  "--headless --until-seconds 1 --start-time 2262-06-01T00:00:00"}) {
        const auto run = runBounded(arguments + data);
        EXPECT_EQ(run.exitCode, 64) << arguments << "\n" << run.output;
    }
    struct Case {
        const char* script;
        // The number of the faulty script line between colons, as printed after the file name. In
        // "wait 1\nwait nan\n" the first line is good and the second is not, hence ":2: ".
        const char* line;
    };
    for (const Case& c : {Case{"wait 1\nwait nan\n", ":2: "}, Case{"wait inf\n", ":1: "},
                          Case{"wait-until home\nwait-until result nan\n", ":2: "},
                          Case{"wait-until result inf\n", ":1: "}}) {
        const auto script = dir / "run.txt";
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before the program starts. Opening it also clears the script of the case before.
        std::ofstream(script) << c.script;
        const auto run = runBounded("--headless --until-seconds 5 --script " + script.string() + data);
        EXPECT_EQ(run.exitCode, 3) << c.script << "\n" << run.output;
        EXPECT_NE(run.output.find(script.string() + c.line), std::string::npos) << run.output;
    }
}

TEST_F(ProgramTest, MalformedContentStopsTheProgramNamingFileAndPath) {
    const auto content = dir / "content";
    std::filesystem::copy(std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content", content,
                          std::filesystem::copy_options::recursive);
    const auto scene = content / "Scenes" / "Launch.json";
    // Valid JSON with a component type that nobody registers. The only thing to refuse is that
    // name, and the path expected below leads straight to it.
    std::ofstream(scene) << R"({"objects": [{"name": "Scheduler", "components": [{"type": "Nonesuch"}]}]})";
    const auto run = RunTumbrix("--headless --until-seconds 1 --data-dir " + (dir / "data").string(),
                                "TUMBRIX_CONTENT_DIR=" + content.string());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find(scene.string()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("$.objects[0].components[0].type"), std::string::npos) << run.output;
}

// The shipped content with its levels replaced by the good small one.
std::filesystem::path ContentWithOneLevel(const std::filesystem::path& dir) {
    const auto content = dir / "content";
    std::filesystem::copy(std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content", content,
                          std::filesystem::copy_options::recursive);
    // With the shipped levels gone, a complaint about a level can come only from the file under
    // test.
    std::filesystem::remove_all(content / "levels");
    std::filesystem::create_directories(content / "levels");
    test_support::WriteFile(content / "levels" / "level_01.json", test_support::kGoodLevel);
    return content;
}

TEST_F(ProgramTest, BadLevelFilesStopTheStartNamingFileFieldAndRange) {
    const auto content = ContentWithOneLevel(dir);
    const std::string run = "--headless --until-seconds 2 --data-dir " + (dir / "data").string();
    const std::string environment = "TUMBRIX_CONTENT_DIR=" + content.string();
    // The control run: it shows that the reduced content is accepted, so a refusal below is due to
    // the bad file.
    const auto good = RunTumbrix(run, environment);
    ASSERT_EQ(good.exitCode, 0) << good.output;
    for (const auto& c : test_support::BadLevelFiles()) {
        const auto file = content / "levels" / c.fileName;
        test_support::WriteFile(file, c.text);
        const auto refused = RunBounded(run, environment);
        EXPECT_EQ(refused.exitCode, 2) << c.name << "\n" << refused.output;
        // File and field are searched for as one text, so the message must join them as "file:
        // field" and not merely mention both.
        EXPECT_NE(refused.output.find(file.string() + ": " + c.field), std::string::npos) << c.name << "\n"
                                                                                          << refused.output;
        EXPECT_NE(refused.output.find("expected " + c.expected), std::string::npos) << c.name << "\n"
                                                                                    << refused.output;
        // The bad file may have borne the good level's name and replaced it. Removing the one and
        // writing the other gives each case the same starting folder.
        std::filesystem::remove(file);
        test_support::WriteFile(content / "levels" / "level_01.json", test_support::kGoodLevel);
    }
}

TEST_F(ProgramTest, BadScenesAndTemplatesStopTheStartNamingFileFieldAndRange) {
    const auto content = ContentWithOneLevel(dir);
    std::string nested;
    // Opens 20000 objects inside one another, puts one more in the middle and closes them all
    // again. The text is well formed, so its depth is the only reason to refuse it, and a reader
    // that recursed without a limit could exhaust the stack.
    for (int i = 0; i < 20000; ++i)
        nested += R"({"name": "C", "children": [)";
    nested += R"({"name": "C"})";
    for (int i = 0; i < 20000; ++i)
        nested += "]}";
    struct Case {
        const char* name;
        std::filesystem::path file;
        // A piece of the shipped file and the text put in its place; the rest of the file stays as
        // shipped.
        std::string from;
        std::string to;
        // The path is matched as a beginning, so the message may name a deeper place, as it can
        // for the nested children.
        const char* field;
        const char* expected;
    };
    // 1e400 and 2e308 exceed the largest double, about 1.8e308, whereas 1e30 fits one and is
    // stopped by the range of the field. The layer 4294967305 is 2^32 + 9: cut to 32 bits it would
    // turn into 9 and look like an ordinary layer.
    const Case cases[] = {
        {"NumberBeyondADoubleInAScene", "Scenes/Launch.json", R"("objects": [)",
         R"("objects": [{"name": "Far", "position": [0, 1e400, 0]},)", "$.objects[0].position[1]",
         "a number within the range of a double, not 1e400"},
        {"NumberBeyondADoubleInATemplate", "Prefab/Sphere.json", R"("mass": 0.2)", R"("mass": 2e308)",
         "$.components[0].mass", "a number within the range of a double, not 2e308"},
        {"ScaleOf1e30InATemplate", "Prefab/Sphere.json", R"("scale": 0.14)", R"("scale": 1e30)",
         "$.children[0].scale", "a number from -1000000 to 1000000"},
        {"LayerBeyondInt", "Prefab/Sphere.json", R"("layer": "Sphere")", R"("layer": 4294967305)", "$.layer",
         "an integer from -1000000 to 1000000"},
        {"TwentyThousandNestedChildren", "Prefab/Sphere.json", R"("children": [)",
         R"("children": [)" + nested + ",", "$.children[0].children[0].children[0]",
         "arrays and objects nested at most 64 deep"},
    };
    const std::string run = "--headless --until-seconds 5 --data-dir " + (dir / "data").string();
    const std::string environment = "TUMBRIX_CONTENT_DIR=" + content.string();
    for (const Case& c : cases) {
        const auto file = content / c.file;
        const std::string shipped = test_support::ReadFile(file);
        std::string text = shipped;
        // Guards the replacement: if the shipped file no longer holds this text, the case stops
        // here instead of running with an unchanged file.
        ASSERT_NE(text.find(c.from), std::string::npos) << c.name;
        text.replace(text.find(c.from), c.from.size(), c.to);
        test_support::WriteFile(file, text);
        const auto refused = RunBounded(run, environment);
        // Only the text shown on failure is cut to 2000 characters; the searches below read the
        // whole output.
        EXPECT_EQ(refused.exitCode, 2) << c.name << "\n" << refused.output.substr(0, 2000);
        EXPECT_NE(refused.output.find(file.string() + ": " + c.field), std::string::npos)
            << c.name << "\n"
            << refused.output.substr(0, 2000);
        EXPECT_NE(refused.output.find(std::string("expected ") + c.expected), std::string::npos)
            << c.name << "\n"
            << refused.output.substr(0, 2000);
        // Four of the cases edit the same template, so without this each would still carry the
        // error of the one before.
        test_support::WriteFile(file, shipped);
    }
}

TEST_F(ProgramTest, BadDeploymentSettingsStopTheStartWithoutQuotingSecrets) {
    const auto config = dir / "deploy.toml";
    // The key is a word that would not otherwise be printed, so finding it in the output means
    // that the value was quoted.
    std::ofstream(config) << "[maker]\naes_key = \"SECRETSECRET\"\naes_iv = \"abcdefghijklmnop\"\n";
    const auto run = RunTumbrix("--headless --until-seconds 1 --config " + config.string() + " --data-dir " +
                                (dir / "data").string());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("aes_key"), std::string::npos) << run.output;
    // The reverse of the check above: the setting's name must appear, its value must not.
    EXPECT_EQ(run.output.find("SECRETSECRET"), std::string::npos) << run.output;
    // A settings file named on the command line has to exist; the program must not carry on
    // without it.
    EXPECT_NE(RunTumbrix("--headless --config " + (dir / "absent.toml").string()).exitCode, 0);
}

}  // namespace
