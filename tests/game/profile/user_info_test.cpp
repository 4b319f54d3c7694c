/*
 * Checks that the player's level and coins last from one run to the next through the PlayerPrefs
 * store and stay within their range. UserInfo keeps a value in memory once it has been read and
 * writes changes through to the store. A stored value changed directly is therefore seen only
 * after the process state is reset and the store opened again, which Restart does. The fixture's
 * tests open the store in a temporary folder before they use the profile.
 */
#include "game/profile/user_info.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>

#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "game/profile/game_config.h"
#include "game/profile/keys_helper.h"
#include "support/temp_dir.h"

namespace {

class UserInfoTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetProcessState(); }
    void TearDown() override { engine::ResetProcessState(); }
    // A restart of the app: a fresh profile over the same store file.
    void Restart() {
        engine::ResetProcessState();
        engine::PlayerPrefs::Open(dir);
    }
    // Must stay above dir: members are initialised in the order they are declared, and dir is
    // taken from this folder.
    test_support::TempDir folder{"tumbrix-profile"};
    const std::filesystem::path dir = folder.path();
};

TEST_F(UserInfoTest, FreshInstallReportsDefaultsWithoutWriting) {
    engine::PlayerPrefs::Open(dir);
    EXPECT_EQ(UserInfo::GetInstance().Level(), 1);
    EXPECT_EQ(UserInfo::GetInstance().Coin(), 0);
    // Reading a default must not create the key, so a fresh store stays empty until something is
    // really set.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(KeysHelper::KEY_PlayerLevel));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(KeysHelper::KEY_PlayerCoins));
    // No value is stored yet, so GetInt hands back the default passed to it, and both switches
    // must come out as on.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(KeysHelper::KEY_SoundEnable, GameConfig::SOUND_ENABLE_DEFULT),
              GameConfig::ENABLE_ON);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(KeysHelper::KEY_VibrateEnable, GameConfig::VIBRATE_ENABLE_DEFULT),
              GameConfig::ENABLE_ON);
}

TEST_F(UserInfoTest, ValuesAreCachedAndWrittenThrough) {
    engine::PlayerPrefs::Open(dir);
    UserInfo::GetInstance().Coin(25);
    UserInfo::GetInstance().Level(96);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("coin"), 25);
    // A store change behind the cache's back is not seen: each value is read once per run.
    engine::PlayerPrefs::SetInt("coin", 3);
    EXPECT_EQ(UserInfo::GetInstance().Coin(), 25);
    Restart();
    // The restart dropped the cached 25, and the 3 written directly was the last value to reach
    // the store.
    EXPECT_EQ(UserInfo::GetInstance().Coin(), 3);
    EXPECT_EQ(UserInfo::GetInstance().Level(), 96) << "the profile does not cap the level";
}

TEST_F(UserInfoTest, ValueWrittenByOneProcessIsReadByTheNext) {
    // A separate process does the writing, so the parent can get the values only from the store
    // and not from memory they share.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        engine::PlayerPrefs::Open(dir);
        UserInfo::GetInstance().Coin(25);
        UserInfo::GetInstance().Level(7);
        // Ends the child at once, without the exit handlers and destructors it inherited from the
        // test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Opened only after the child has ended and its exit status has been checked, so its writes
    // are complete.
    engine::PlayerPrefs::Open(dir);
    EXPECT_EQ(UserInfo::GetInstance().Coin(), 25);
    EXPECT_EQ(UserInfo::GetInstance().Level(), 7);
}

// A stored level or balance outside what the game can use (a damaged or edited store) is read as
// the nearer end, and the next win cannot wrap it.
TEST_F(UserInfoTest, StoredValuesAtTheEdgesAreReadWithinRangeAndTheNextWinCannotWrap) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct {
        int stored;
        int level;      // as read
        int afterAWin;  // Level(Level() + 1), as the session does on a win
    } levels[] = {
        {kMin, 1, 2},
        {-5, 1, 2},
        {0, 1, 2},
        {1, 1, 2},
        {95, 95, 96},
        {UserInfo::LEVEL_MAX - 1, UserInfo::LEVEL_MAX - 1, UserInfo::LEVEL_MAX},
        {UserInfo::LEVEL_MAX, UserInfo::LEVEL_MAX, UserInfo::LEVEL_MAX},
        {kMax, UserInfo::LEVEL_MAX, UserInfo::LEVEL_MAX},
    };
    engine::PlayerPrefs::Open(dir);
    for (const auto& l : levels) {
        SCOPED_TRACE("stored level " + std::to_string(l.stored));
        // Goes past the profile and its range check straight into the store, and the restart then
        // forces Level() to read that value.
        engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, l.stored);
        Restart();
        EXPECT_EQ(UserInfo::GetInstance().Level(), l.level);
        // The addition is done in int before the setter sees the result, so it depends on
        // LEVEL_MAX being below the largest int. A stored kMax is read as LEVEL_MAX, and the win
        // leaves it there.
        UserInfo::GetInstance().Level(UserInfo::GetInstance().Level() + 1);
        Restart();
        EXPECT_EQ(UserInfo::GetInstance().Level(), l.afterAWin);
    }

    // From kMax - 200 a credit of 200 lands exactly on kMax. From kMax - 199 it would be one too
    // large and is held there.
    const struct {
        int stored;
        int coins;         // as read
        int afterAReward;  // a credit of 200 coins, saturating
    } coins[] = {
        {kMin, 0, 200},
        {-1, 0, 200},
        {0, 0, 200},
        {25, 25, 225},
        {kMax - 200, kMax - 200, kMax},
        {kMax - 199, kMax - 199, kMax},
        {kMax, kMax, kMax},
    };
    for (const auto& c : coins) {
        SCOPED_TRACE("stored coins " + std::to_string(c.stored));
        engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerCoins, c.stored);
        Restart();
        EXPECT_EQ(UserInfo::GetInstance().Coin(), c.coins);
        UserInfo::GetInstance().Coin(UserInfo::SaturatingAdd(UserInfo::GetInstance().Coin(), 200));
        Restart();
        EXPECT_EQ(UserInfo::GetInstance().Coin(), c.afterAReward);
    }
}

TEST(SaturatingAddTest, HoldsAtTheEndsOfInt) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // Covers overflow at both ends and the exact fits beside them: kMax - 5 plus 5 just reaches
    // kMax, while plus 10 is held there. Values of opposite sign cannot overflow, so kMin plus
    // kMax must give a plain -1.
    const struct {
        int value, amount, sum;
    } cases[] = {
        {5, 7, 12},           {-3, 2, -1},         {0, 0, 0},        {kMax, 0, kMax},       {kMax, 1, kMax},
        {kMax - 5, 10, kMax}, {kMax - 5, 5, kMax}, {kMin, -1, kMin}, {kMin + 5, -10, kMin}, {kMin, kMax, -1},
        {kMax, kMin, -1},     {kMax, -kMax, 0},    {1, kMax, kMax},  {-1, kMin, kMin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserInfo::SaturatingAdd(c.value, c.amount), c.sum) << c.value << " + " << c.amount;
}

}  // namespace
