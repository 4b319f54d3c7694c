/*
 * Launches the game three times on one data folder to see how it recovers when files it wrote
 * itself are damaged. The first launch supplies the intact contents, the second meets the damage,
 * and the third shows that the repair lasts. Each launch relies on what the one before left
 * behind, so their order is fixed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/text_search.h"

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::Count;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

// Temporary files count as well as the .bad- ones, so a leftover .tmp also breaks the expectation
// of exactly one name.
std::vector<std::string> SetAside(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".bad-") != std::string::npos || name.find(".tmp") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// The files the game writes beside its store, cut short or emptied as a crash or a full disk
// leaves them: the next launch writes the pictures whole again and sets the identifiers aside.
TEST(OwnFilesTest, DamagedFilesOfAnEarlierLaunchAreWrittenAnewOrSetAside) {
    TempDir dir("tumbrix-own-files");
    const fs::path data = dir.path() / "data";
    const auto launch = [&] {
        return RunProgram(TUMBRIX_PROGRAM,
                          "--headless --seed 7 --start-time 2024-03-10T09:00:00 --data-dir " + data.string() +
                              " --until-seconds 3");
    };
    const auto first = launch();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::string logo = ReadFile(data / "pushlogo.png");
    const std::string icon = ReadFile(data / "pushicon.png");
    const std::string ids = ReadFile(data / "install_ids.json");
    // Pictures of a real size make sure that half a file and an empty one both differ from the
    // original.
    ASSERT_GT(logo.size(), 100u);
    ASSERT_GT(icon.size(), 100u);
    ASSERT_TRUE(json::parse(ids, nullptr, false).is_object()) << ids;

    // Two kinds of damage: one picture loses its second half, the other all its bytes. The
    // identifiers are halved too, which leaves a JSON object without its closing brace.
    WriteFile(data / "pushlogo.png", logo.substr(0, logo.size() / 2));
    WriteFile(data / "pushicon.png", "");
    const std::string cut = ids.substr(0, ids.size() / 2);
    WriteFile(data / "install_ids.json", cut);
    const auto second = launch();
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(ReadFile(data / "pushlogo.png"), logo);
    EXPECT_EQ(ReadFile(data / "pushicon.png"), icon);
    // Once for each picture.
    EXPECT_EQ(Count(second.output, "replaced the damaged notification picture"), 2u) << second.output;
    EXPECT_EQ(Count(second.output, "install identifiers in"), 1u) << second.output;
    const auto aside = SetAside(data);
    ASSERT_EQ(aside.size(), 1u);
    // The stamp follows from the --start-time given to each launch, 2024-03-10 at 09:00. Only the
    // beginning of the name is compared, so whatever follows the minutes is free.
    EXPECT_TRUE(aside[0].starts_with("install_ids.json.bad-20240310-0900")) << aside[0];
    EXPECT_EQ(ReadFile(data / aside[0]), cut) << "set aside as it was";
    // The new identifiers are checked only for being there; their values become the reference for
    // the third launch.
    const json made = json::parse(ReadFile(data / "install_ids.json"), nullptr, false);
    ASSERT_TRUE(made.is_object());
    EXPECT_TRUE(made.contains("advertising_id") && made.contains("push_token")) << made.dump();

    const auto third = launch();
    ASSERT_EQ(third.exitCode, 0) << third.output;
    // Compared with the undamaged first launch instead of zero, so warnings that an ordinary
    // launch prints do not matter.
    EXPECT_EQ(Count(third.output, "[warning]"), Count(first.output, "[warning]")) << third.output;
    EXPECT_EQ(json::parse(ReadFile(data / "install_ids.json")), made) << "stable from now on";
    // Still the one file from the second launch: the third found nothing more to set aside.
    EXPECT_EQ(SetAside(data).size(), 1u);
}

}  // namespace
