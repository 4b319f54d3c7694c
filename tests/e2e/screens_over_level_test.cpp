#include <gtest/gtest.h>

#include "support/headless_game.h"

using test_support::HeadlessGame;
using Names = std::vector<std::string>;

namespace {

// The player goes home and into the settings in the second between a win and its result screen,
// then continues: the next level is played with no screen left over it, and its pins take taps.
TEST(ScreensOverLevelTest, ContinuingAfterAVisitToTheSettingsLeavesOnlyTheBarOverTheLevel) {
    HeadlessGame game("tumbrix-screens");
    const auto report = game.Play(
        "wait-until home\n"
        "click UIHome/Bg\n"
        "wait-until gaming\n"
        "play-solution\n"
        "wait-until end 30\n"
        "click UIGaming/TopLeft/backbtn\n"
        "click UIHome/TopLeft/settingsbtn\n"
        "wait-until result 30\n"
        "click UIGameResult/Bg\n"
        "wait-until gaming\n"
        "tap-pin 0\n"
        "wait 0.1\n");
    ASSERT_TRUE(report.is_object()) << game.output();
    EXPECT_EQ(game.exitCode(), 0) << game.output();
    EXPECT_EQ(report["levelsWon"], 1);
    EXPECT_EQ(report["levelShowing"], 2);
    EXPECT_EQ(report["screensShown"], Names{"UIGaming"});
    EXPECT_EQ(report["pinsPulled"], Names{"0"});
}

// The tap on the home screen that starts play lands where a pin of the level behind it shows:
// it starts play and pulls nothing, whether its press and release come in two frames or in one.
TEST(ScreensOverLevelTest, TheHomeTapOverAPinStartsPlayWithoutPullingIt) {
    for (const char* tap : {"tap-pin 0\n", "tap-pin 0 one-frame\n"}) {
        SCOPED_TRACE(tap);
        HeadlessGame game("tumbrix-home-tap");
        // The level behind the home screen is built and in play a few frames after it opens.
        const auto report =
            game.Play(std::string("wait-until home\nwait 1\n") + tap + "wait-until gaming\nwait 0.5\n");
        ASSERT_TRUE(report.is_object()) << game.output();
        EXPECT_EQ(game.exitCode(), 0) << game.output();
        EXPECT_EQ(report["gameState"], "Gaming");
        EXPECT_EQ(report["screensShown"], Names{"UIGaming"});
        EXPECT_EQ(report["pinsPulled"], Names{});
    }
}

}  // namespace
