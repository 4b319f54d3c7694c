#include <optional>

#include "game/profile/keys_helper.h"
#include "game/runtime/plexo_assets.h"
#include "screens_fixture.h"

namespace {

using screens_test::ScreensTest;
using SoundManagerTest = ScreensTest;

struct StoredSwitches {
    std::optional<int> sound;
    std::optional<int> vibrate;
    bool soundOn;
    bool vibrateOn;
};

TEST_F(SoundManagerTest, RegisterReadsBothSwitchesAndOnlyOneMeansOn) {
    const StoredSwitches cases[] = {
        {std::nullopt, std::nullopt, true, true},
        {1, 1, true, true},
        {0, 1, false, true},
        {1, 0, true, false},
        {2, -1, false, false},
    };
    for (const StoredSwitches& c : cases) {
        engine::PlayerPrefs::DeleteAll();
        if (c.sound)
            engine::PlayerPrefs::SetInt(KeysHelper::KEY_SoundEnable, *c.sound);
        if (c.vibrate)
            engine::PlayerPrefs::SetInt(KeysHelper::KEY_VibrateEnable, *c.vibrate);
        SoundManager::GetInstance().Register(&stage->transform());
        EXPECT_EQ(SoundManager::SoundEnable, c.soundOn) << c.sound.value_or(-99);
        EXPECT_EQ(SoundManager::VibrateEnable, c.vibrateOn) << c.vibrate.value_or(-99);
    }
}

TEST_F(SoundManagerTest, SoundOffCreatesNoObjectAndLoadsNoClip) {
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_SoundEnable, 0);
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    sound.PlayBtnClick();
    sound.PlaySound(PlexoAssets::SOUND_Bomb);
    EXPECT_TRUE(loader->loads.empty());
    EXPECT_TRUE(sound.list.empty());
    EXPECT_EQ(stage->transform().childCount(), 0u);
    EXPECT_TRUE(audio->volumes.empty());
}

TEST_F(SoundManagerTest, TwoBlastsInOneFramePlayTogetherAndEachGoesAfterTheClip) {
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    sound.PlaySound(PlexoAssets::SOUND_Bomb);
    sound.PlaySound(PlexoAssets::SOUND_Bomb);
    EXPECT_EQ(loader->loads, std::vector<std::string>{PlexoAssets::SOUND_Bomb}) << "a clip is loaded once";
    ASSERT_EQ(stage->transform().childCount(), 2u);
    EXPECT_EQ(stage->transform().GetChild(0)->gameObject().name(), PlexoAssets::SOUND_Bomb);
    EXPECT_EQ(audio->volumes, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(audio->loops, (std::vector<bool>{false, false}));
    Frames(20);
    EXPECT_EQ(CountNamed(PlexoAssets::SOUND_Bomb), 2) << "still sounding after a third of a second";
    Frames(20);
    EXPECT_EQ(CountNamed(PlexoAssets::SOUND_Bomb), 0) << "gone once the half-second clip is over";
}

TEST_F(SoundManagerTest, SoundsGoToTheSceneRootWhenTheStageIsGone) {
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    engine::engine().Destroy(stage);
    Frames(1);
    sound.PlayBtnClick();
    EXPECT_EQ(CountNamed(PlexoAssets::SOUND_BtnClick), 1);
    EXPECT_EQ(audio->volumes.size(), 1u);
}

TEST_F(SoundManagerTest, StoredVibrationOffKeepsPulsesSilentUntilTheSwitchTurnsOn) {
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_VibrateEnable, 0);
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    sound.PlayVibration();
    EXPECT_EQ(haptics->light, 0);
    sound.SetSetting(SettingSwitchType::Vibration, true);
    sound.PlayVibration();
    EXPECT_EQ(haptics->light, 1);
    EXPECT_EQ(haptics->medium, 0);
    sound.SetSetting(SettingSwitchType::Sound, false);
    EXPECT_TRUE(SoundManager::VibrateEnable) << "the sound switch leaves vibration alone";
    EXPECT_FALSE(SoundManager::SoundEnable);
}

TEST_F(SoundManagerTest, HapticsLayerPassesItsCallsToTheBackend) {
    PhoneVibrationsManager& layer = PhoneVibrationsManager::GetInstance();
    layer.Init();
    layer.TriggerMediumImpact();
    layer.TriggerLightImpact();
    EXPECT_EQ(haptics->inits, 1);
    EXPECT_EQ(haptics->medium, 1);
    EXPECT_EQ(haptics->light, 1);
    engine::services::Services::SetHaptics(nullptr);
    layer.TriggerLightImpact();
    EXPECT_EQ(haptics->light, 1) << "no haptics wired, no pulse and no crash";
}

}  // namespace
