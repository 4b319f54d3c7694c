#include "game/profile/user_info.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/prefs/player_prefs.h"
#include "game/profile/game_config.h"
#include "game/profile/keys_helper.h"

namespace {

class UserInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tumbrix-profile-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        engine::PlayerPrefs::ResetForTests();
        UserInfo::ResetForTests();
    }
    void TearDown() override {
        UserInfo::ResetForTests();
        engine::PlayerPrefs::ResetForTests();
        std::filesystem::remove_all(dir);
    }
    // A restart of the app: a fresh profile over the same store file.
    void Restart() {
        UserInfo::ResetForTests();
        engine::PlayerPrefs::ResetForTests();
        engine::PlayerPrefs::Open(dir);
    }
    std::filesystem::path dir;
};

TEST_F(UserInfoTest, FreshInstallReportsDefaultsWithoutWriting) {
    engine::PlayerPrefs::Open(dir);
    EXPECT_EQ(UserInfo::GetInstance().Level(), 1);
    EXPECT_EQ(UserInfo::GetInstance().Coin(), 0);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(KeysHelper::KEY_PlayerLevel));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(KeysHelper::KEY_PlayerCoins));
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
    EXPECT_EQ(UserInfo::GetInstance().Coin(), 3);
    EXPECT_EQ(UserInfo::GetInstance().Level(), 96) << "the profile does not cap the level";
}

TEST_F(UserInfoTest, ValueWrittenByOneProcessIsReadByTheNext) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        engine::PlayerPrefs::Open(dir);
        UserInfo::GetInstance().Coin(25);
        UserInfo::GetInstance().Level(7);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    engine::PlayerPrefs::Open(dir);
    EXPECT_EQ(UserInfo::GetInstance().Coin(), 25);
    EXPECT_EQ(UserInfo::GetInstance().Level(), 7);
}

}  // namespace
