#include "engine/window/mixer_audio.h"

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio_clip.h"

namespace {

// Each test picks SDL's audio driver: "dummy" mixes to nowhere, an unknown name opens nothing.
class MixerAudioTest : public ::testing::Test {
  protected:
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
    static engine::AudioClip Beep() {
        std::vector<std::int16_t> samples(22050);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>((i / 50) % 2 ? 8000 : -8000);
        return engine::AudioClip(22050, 1, std::move(samples));
    }
};

TEST_F(MixerAudioTest, WithoutADeviceItFallsBackToSilenceAndSaysWhy) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string note;
    auto backend = engine::window::OpenAudio(note);
    ASSERT_TRUE(backend);
    EXPECT_NE(dynamic_cast<engine::SilentAudioBackend*>(backend.get()), nullptr);
    EXPECT_NE(note.find("no sound"), std::string::npos) << note;
}

TEST_F(MixerAudioTest, PlaysClipsAsVoicesThatCanBeTurnedDownAndStopped) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string note;
    auto backend = engine::window::OpenAudio(note);
    ASSERT_TRUE(backend);
    if (dynamic_cast<engine::SilentAudioBackend*>(backend.get()))
        GTEST_SKIP() << "the dummy audio driver is missing: " << note;
    EXPECT_TRUE(note.empty());
    const engine::AudioClip clip = Beep();
    const std::uint64_t a = backend->Play(clip, 1.0f, false);
    const std::uint64_t b = backend->Play(clip, 0.5f, true);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    backend->SetVolume(b, 0.1f);
    backend->Stop(b);
    backend->Stop(b);
    backend->Stop(12345);
    backend->SetVolume(12345, 1.0f);
}

TEST_F(MixerAudioTest, APauseHoldsEveryVoiceUntilTheResume) {
    engine::window::PauseAudio(true);  // no device open yet: nothing to hold, nothing breaks
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string note;
    auto backend = engine::window::OpenAudio(note);
    if (dynamic_cast<engine::SilentAudioBackend*>(backend.get()))
        GTEST_SKIP() << "the dummy audio driver is missing: " << note;
    const engine::AudioClip clip = Beep();
    backend->Play(clip, 1.0f, true);
    backend->Play(clip, 1.0f, true);
    engine::window::PauseAudio(true);
    EXPECT_EQ(Mix_Paused(-1), 2);
    engine::window::PauseAudio(false);
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_EQ(Mix_Playing(-1), 2);
}

}  // namespace
