/*
 * Tests how the sound manager decides whether a sound, the music or a pulse reaches the backend,
 * and at what volume. Register loads the stored switches and takes the transform that sound
 * objects are parented to, so each test of the manager stores its keys first and then calls it.
 * Sounds become scene objects that borrow a backend voice until their clip has run out. The tests
 * count those objects and compare the backend's recorded volumes after stepping an exact number of
 * frames.
 */
#include <optional>

#include "game/profile/keys_helper.h"
#include "game/runtime/plexo_assets.h"
#include "screens_fixture.h"

namespace {

using screens_test::ScreensTest;
using SoundManagerTest = ScreensTest;

// An empty optional means the key is absent from the store, which is a different case from a
// stored 0.
struct StoredSwitches {
    std::optional<int> sound;
    std::optional<int> vibrate;
    bool soundOn;
    bool vibrateOn;
};

// A missing key counts as on, while a stored value is on only if it is exactly 1. The last row
// shows that this is not a test for non-zero: 2 and -1 both give off.
TEST_F(SoundManagerTest, RegisterReadsBothSwitchesAndOnlyOneMeansOn) {
    const StoredSwitches cases[] = {
        {std::nullopt, std::nullopt, true, true},
        {1, 1, true, true},
        {0, 1, false, true},
        {1, 0, true, false},
        {2, -1, false, false},
    };
    for (const StoredSwitches& c : cases) {
        // Clears the keys of the previous row; otherwise a row with absent keys would read the old
        // values.
        engine::PlayerPrefs::DeleteAll();
        if (c.sound)
            engine::PlayerPrefs::SetInt(KeysHelper::KEY_SoundEnable, *c.sound);
        if (c.vibrate)
            engine::PlayerPrefs::SetInt(KeysHelper::KEY_VibrateEnable, *c.vibrate);
        SoundManager::GetInstance().Register(&stage->transform());
        // The -99 is only a label in the failure message for an absent key.
        EXPECT_EQ(SoundManager::SoundEnable, c.soundOn) << c.sound.value_or(-99);
        EXPECT_EQ(SoundManager::VibrateEnable, c.vibrateOn) << c.vibrate.value_or(-99);
    }
}

// The switch is tested before any work is done, so no clip is loaded and no object made, rather
// than a sound being played at zero volume.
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
    // Two equal sounds at full volume: the limit on the mix does not yet turn them down, because
    // this loader's clips are silent.
    EXPECT_EQ(audio->volumes, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(audio->loops, (std::vector<bool>{false, false}));
    // 20 frames are 0.33 s, short of the 0.5 s clip. The next 20 bring the total to 0.67 s, safely
    // past its end.
    Frames(20);
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_Bomb), 2) << "still sounding after a third of a second";
    Frames(20);
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_Bomb), 0) << "gone once the half-second clip is over";
    // The fake drops a voice only when Stop is called, so an empty map proves the manager stopped
    // both.
    EXPECT_EQ(audio->current.size(), 0u) << "their voices are stopped";
    // An ended object is taken up again and renamed for its new sound, so the child count stays at
    // 2 while the name counts change.
    sound.PlaySound(PlexoAssets::SOUND_BtnClick);
    EXPECT_EQ(stage->transform().childCount(), 2u) << "the next sound takes an object that has ended";
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_BtnClick), 1);
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_Bomb), 0);
}

TEST_F(SoundManagerTest, SoundsGoToTheSceneRootWhenTheStageIsGone) {
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    engine::engine().Destroy(stage);
    // Lets the destroy take effect. The transform given to Register is gone after this, so the
    // next sound needs another place in the scene.
    Frames(1);
    sound.PlayBtnClick();
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_BtnClick), 1);
    EXPECT_EQ(audio->volumes.size(), 1u);
}

TEST_F(SoundManagerTest, StoredVibrationOffKeepsPulsesSilentUntilTheSwitchTurnsOn) {
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_VibrateEnable, 0);
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    sound.PlayVibration();
    EXPECT_EQ(haptics->light, 0);
    // Changes the running flag directly, with no new call to Register, so the very next pulse goes
    // through.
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
    // The fixture still holds the recorder, so its count can be read after the backend is taken
    // away.
    engine::services::Services::SetHaptics(nullptr);
    layer.TriggerLightImpact();
    EXPECT_EQ(haptics->light, 1) << "no haptics wired, no pulse and no crash";
}

}  // namespace

// Fills every effect voice in turn. The first three effects stop at their own limits and use 4 + 3
// + 1 = 8 voices; the path without a tighter limit then takes all that remain, MAX_EFFECT_VOICES -
// 8. Bomb is asked for last and gets none, although none of its own are sounding. No frame runs in
// between, so no voice comes free early.
TEST_F(SoundManagerTest, EachEffectHasAVoiceLimitAndAllEffectsShareOne) {
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    struct Case {
        // For the literal path in the table the reference binds to a temporary string. Brace
        // initialisation keeps that string alive as long as the array, so don't build a Case in a
        // way that loses this.
        const std::string& path;
        int voices;
    };
    const Case cases[] = {{PlexoAssets::SOUND_CupClink, 4},
                          {PlexoAssets::SOUND_PinPull, 3},
                          {PlexoAssets::SOUND_Win, 1},
                          {"Sound/Other", SoundManager::MAX_EFFECT_VOICES - 8}};
    for (const Case& c : cases) {
        // 30 requests are more than each limit, so the count shows where the manager stops and not
        // how often it was asked.
        for (int i = 0; i < 30; ++i)
            sound.PlaySound(c.path);
        EXPECT_EQ(CountSounding(c.path), c.voices) << c.path;
    }
    sound.PlaySound(PlexoAssets::SOUND_Bomb);
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_Bomb), 0) << "every effect voice is taken";
    // 40 frames are 0.67 s, so each half-second clip has ended and its voice is free.
    Frames(40);
    sound.PlaySound(PlexoAssets::SOUND_CupClink);
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_CupClink), 1) << "voices come free once their clips end";
}

// Pops within one frame share a voice whose volume is raised, so 100 calls leave one object.
// Volume grows with the number of pops but stays at or below 1.
TEST_F(SoundManagerTest, ManyColourPopsInOneFrameAreOneLouderPop) {
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    sound.PlayColourPop();
    ASSERT_EQ(audio->volumes.size(), 1u);
    const float single = audio->volumes[0];
    for (int i = 0; i < 99; ++i)
        sound.PlayColourPop();
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_ColourPop), 1);
    // Voice 1 is the only one started so far. `current` shows its raised volume, while `volumes`
    // keeps the one it started at.
    EXPECT_GT(audio->current[1], single * 1.5f);
    EXPECT_LE(audio->current[1], 1.0f);
    Frames(1);
    sound.PlayColourPop();
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_ColourPop), 2)
        << "a pop in the next frame is a pop of its own";
    // The count of merged pops starts again with the new frame, so this one is as quiet as a
    // single pop.
    EXPECT_FLOAT_EQ(audio->volumes.back(), single);
}

TEST_F(SoundManagerTest, EverySoundAtOnceStaysUnderFullScale) {
    // Must come before the first sound, since a clip keeps the level it was loaded with.
    loader->sample = 30000;  // each clip peaks at 92 % of full scale
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    sound.PlayMusic();
    for (const std::string* path :
         {&PlexoAssets::SOUND_BtnClick, &PlexoAssets::SOUND_Bomb, &PlexoAssets::SOUND_PinPull,
          &PlexoAssets::SOUND_CupClink, &PlexoAssets::SOUND_BallLost, &PlexoAssets::SOUND_Win,
          &PlexoAssets::SOUND_Lose}) {
        // Five requests exceed the limits of some effects, so not all of them sound. The sum below
        // covers just the voices that were started.
        for (int i = 0; i < 5; ++i)
            sound.PlaySound(*path);
    }
    sound.PlayColourPop();
    float sum = 0.0f;
    // Adds the peaks as if all voices reached them at the same instant, the worst case for the
    // mix. A voice at volume 1 adds 30000 / 32768, about 0.92.
    for (const auto& [voice, volume] : audio->current)
        sum += volume * 30000.0f / 32768.0f;
    EXPECT_LE(sum, SoundManager::MIX_HEADROOM + 1e-4f);
    EXPECT_GT(sum, SoundManager::MIX_HEADROOM * 0.99f) << "turned down no further than it must";
}

TEST_F(SoundManagerTest, MusicLoopsUnderItsOwnSwitchAndTheSoundSwitchLeavesIt) {
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_MusicEnable, 0);
    SoundManager& sound = SoundManager::GetInstance();
    sound.Register(&stage->transform());
    EXPECT_FALSE(SoundManager::MusicEnable);
    sound.PlayMusic();
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_Music), 0) << "stored off";
    // Turning the switch on starts the loop by itself: the earlier PlayMusic call was dropped, and
    // there is no new one before the count.
    sound.SetSetting(SettingSwitchType::Music, true);
    ASSERT_EQ(CountSounding(PlexoAssets::SOUND_Music), 1);
    EXPECT_EQ(audio->loops.back(), true);
    EXPECT_FLOAT_EQ(audio->volumes.back(), SoundManager::MUSIC_VOLUME);
    sound.PlayMusic();
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_Music), 1) << "one loop, not two";
    sound.SetSetting(SettingSwitchType::Sound, false);
    // Two seconds are four lengths of the clip, so this also shows that looping music is not
    // cleared away when an effect of that length would be.
    Frames(120);
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_Music), 1) << "the sound switch is for the effects";
    sound.SetSetting(SettingSwitchType::Music, false);
    Frames(1);
    EXPECT_EQ(CountSounding(PlexoAssets::SOUND_Music), 0);
}
