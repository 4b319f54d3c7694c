#include <gtest/gtest.h>

#include "support/headless_game.h"

using test_support::HeadlessGame;

namespace {

// Level 1 won by its stored solution, up to the moment its result screen takes taps.
const std::string kWinToResult =
    "wait-until home\n"
    "click UIHome/Bg\n"
    "wait-until gaming\n"
    "play-solution\n"
    "wait-until result 30\n";

// So that the local ad network fills the rewarded video.
const std::string kAdKey = "[ads]\napp_key = \"1a2b3c4d5\"\n";

struct KillCase {
    const char* name;
    std::string onResult;  // script lines played on the result screen before the kill
    int rewardFactor;      // of the base reward
};

// The game is killed on the result screen of its first win, once the preferences file shows
// what the screen has credited; the next launch must find the new level and the whole reward.
TEST(ResultKillTest, AWinSurvivesAKillOnItsResultScreen) {
    const KillCase cases[] = {
        {"before any tap", "", 1},
        {"after an earned video", "click UIGameResult/Win/adbtn\nwait-until ad\nwait-until result 30\n", 10},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same seed and script on a fresh folder, played on to the next level, give the reward.
        HeadlessGame reference("tumbrix-kill-reference");
        reference.Deploy(kAdKey);
        const auto played =
            reference.Play(kWinToResult + c.onResult + "click UIGameResult/Bg\nwait-until gaming\n");
        ASSERT_TRUE(played.is_object()) << reference.output();
        ASSERT_EQ(reference.exitCode(), 0) << reference.output();
        const int reward = played["coins"];
        ASSERT_EQ(reward % c.rewardFactor, 0);
        ASSERT_GE(reward / c.rewardFactor, 10);
        ASSERT_LE(reward / c.rewardFactor, 20);

        HeadlessGame game("tumbrix-kill");
        game.Deploy(kAdKey);
        // The last line keeps the game on the result screen until it is killed.
        ASSERT_TRUE(game.Start(kWinToResult + c.onResult + "wait-until home 100000\n"));
        const bool credited = game.WaitForStored(
            [&](const std::map<std::string, int>& stored) {
                const auto level = stored.find("level");
                const auto coin = stored.find("coin");
                return level != stored.end() && level->second == 2 && coin != stored.end() &&
                       coin->second == reward;
            },
            120.0);
        const auto stored = game.StoredInts();
        ASSERT_TRUE(game.Kill()) << "the game ended before the kill";
        EXPECT_TRUE(credited) << "level " << (stored.count("level") ? stored.at("level") : 0) << ", coins "
                              << (stored.count("coin") ? stored.at("coin") : 0);

        const auto next = game.Play("wait-until home\nwait 1\n");
        ASSERT_TRUE(next.is_object()) << game.output();
        EXPECT_EQ(game.exitCode(), 0) << game.output();
        EXPECT_EQ(next["storedLevel"], 2);
        EXPECT_EQ(next["levelShowing"], 2);
        EXPECT_EQ(next["coins"], reward) << "the win's coins, credited once";
    }
}

}  // namespace
