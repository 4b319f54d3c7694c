#include <gtest/gtest.h>

#include <filesystem>

#include "support/bad_level_files.h"
#include "support/program_runner.h"

namespace {

using test_support::RunProgram;

// lint reads each file through the game's own reader, so it refuses what the game refuses.
TEST(LintProgram, RefusesTheFilesTheGameRefusesNamingFileFieldAndRange) {
    const test_support::TempDir dir("tumbrix-lint-program");
    const auto levels = dir.path() / "levels";
    std::filesystem::create_directories(levels);
    test_support::WriteFile(levels / "level_01.json", test_support::kGoodLevel);
    // A bad file once made lint run on without end: a run that does not end soon fails.
    const std::string tool =
        "timeout 60 " + std::string(TUMBRIX_LEVELS_PROGRAM) + " --levels " + levels.string();
    const auto clean = RunProgram(tool, "lint 1");
    ASSERT_EQ(clean.exitCode, 0) << clean.output;
    EXPECT_NE(clean.output.find("level 1: clean"), std::string::npos) << clean.output;
    for (const auto& c : test_support::BadLevelFiles()) {
        const auto file = levels / c.fileName;
        test_support::WriteFile(file, c.text);
        // A file name lint cannot be asked for is met by the commands that read the whole folder.
        const auto refused = RunProgram(tool, c.fileName == "level_01.json" ? "lint 1" : "stats");
        EXPECT_EQ(refused.exitCode, 2) << c.name << "\n" << refused.output;
        EXPECT_NE(refused.output.find(file.string() + ": " + c.field), std::string::npos) << c.name << "\n"
                                                                                          << refused.output;
        EXPECT_NE(refused.output.find("expected " + c.expected), std::string::npos) << c.name << "\n"
                                                                                    << refused.output;
        std::filesystem::remove(file);
        test_support::WriteFile(levels / "level_01.json", test_support::kGoodLevel);
    }
}

}  // namespace
