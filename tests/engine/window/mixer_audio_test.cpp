/*
 * Opens the mixer's audio output on SDL drivers that need no sound card and checks what comes out
 * of it. The driver is chosen through an environment variable that has to be set before OpenAudio,
 * and a machine without that driver gets the silent backend, on which the playing tests skip.
 * Voices are checked through their ids and SDL_mixer's channel counts, while the game-time test
 * reads the mixed samples back from a file.
 */
#include "engine/window/mixer_audio.h"

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/reset.h"

namespace {

// Each test picks SDL's audio driver: "dummy" mixes to nowhere, an unknown name opens nothing.
class MixerAudioTest : public ::testing::Test {
  protected:
    // The environment belongs to the whole process, so a driver left set here would be picked up
    // by the next test.
    void TearDown() override {
        engine::ResetProcessState();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    static engine::AudioClip Beep() {
        // One second of mono square wave: the sign flips every 50 samples, giving 22050 / 100 =
        // 220.5 Hz. The very first sample is already non-zero, so the start of the sound can be
        // found in a recording.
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
    // The caller gets a usable backend even on failure, so the type and the note are the only
    // signs that nothing will be heard.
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
    // Stopping a voice twice, or naming an id that was never given out, must do nothing, since a
    // caller may hold an id longer than its voice lives.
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
    // Both voices loop, so neither can run out and change the counts below.
    backend->Play(clip, 1.0f, true);
    backend->Play(clip, 1.0f, true);
    engine::window::PauseAudio(true);
    EXPECT_EQ(Mix_Paused(-1), 2);
    engine::window::PauseAudio(false);
    EXPECT_EQ(Mix_Paused(-1), 0);
    // Mix_Playing also counts paused channels, so this shows that the voices lived through the
    // pause, while Mix_Paused above shows that they were let go.
    EXPECT_EQ(Mix_Playing(-1), 2);
}

// SDL's disk driver writes the stream at the pace of the wall clock; held, it writes only as far as
// the game has gone, whatever the wall clock does meanwhile.
TEST_F(MixerAudioTest, AHeldStreamIsMixedOnlyAsFarAsGameTime) {
    // The process id keeps test processes running side by side from writing to the same file.
    const auto file =
        std::filesystem::temp_directory_path() / ("tumbrix-held-" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::string note;
    auto backend = engine::window::OpenAudio(note);
    if (dynamic_cast<engine::SilentAudioBackend*>(backend.get()))
        GTEST_SKIP() << "the disk audio driver is missing: " << note;
    int frequency = 0, channels = 0;
    // Asks for the format the device really opened with, as the raw file carries no header to tell
    // it.
    Mix_QuerySpec(&frequency, nullptr, &channels);
    engine::Audio::SetBackend(backend);
    engine::window::HoldAudioToGameTime();
    engine::window::AdvanceAudioTo(0.2);
    // Game time stands at 0.2 s through these 300 ms. A stream that followed the wall clock would
    // put the beep near 0.5 s instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const engine::AudioClip clip = Beep();
    backend->Play(clip, 1.0f, false);
    engine::window::AdvanceAudioTo(0.4);
    // Audio shares the backend, so its reference has to go first; otherwise the reset below would
    // not be the last one and the device would stay open.
    engine::Audio::SetBackend(nullptr);
    backend.reset();  // closes the device, which finishes the file

    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    const auto loud = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
    ASSERT_NE(loud, samples.end()) << "the voice was never mixed";
    // Samples of the channels are interleaved, so dividing by their number gives the frame. In
    // stereo at 44100 Hz, sample 17640 is frame 8820, which is 0.2 s.
    const double onset = static_cast<double>((loud - samples.begin()) / channels) / frequency;
    // After 0.2 s of game time, give or take the buffers mixed before the hold and the one under way.
    EXPECT_GE(onset, 0.2);
    // Allows three buffers of 1024 frames, about 0.07 s at 44100 Hz, far less than the 0.3 s
    // slept.
    EXPECT_LT(onset, 0.2 + 3 * 1024.0 / frequency) << "the stream ran on while the game stood still";
    // The second advance must really have mixed on to 0.4 s, not merely stopped after the beep
    // began.
    EXPECT_GE(samples.size() / static_cast<std::size_t>(channels), static_cast<std::size_t>(0.4 * frequency));
}

}  // namespace
