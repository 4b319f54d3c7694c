/*
 * Plays clips through SDL2_mixer, converting each to the device's format on first use and giving
 * out voice numbers that are looked up among the mixer's channels. OpenAudio builds this backend,
 * or a silent one when no device opens. The game-time functions reach it through Audio::backend(),
 * so it has to be installed there first; with another backend they do nothing. While the stream is
 * held, this side owns the device lock and lets the mixer through in steps, and the backend's
 * destructor gives the lock back before closing the device.
 */
#include "engine/window/mixer_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace engine::window {
namespace {

constexpr int kChannels = 32;
// A held stream that mixes nothing for this long has lost its device; the run goes on unheld.
constexpr auto kStalled = std::chrono::seconds(2);

// Out-of-range volumes are clamped; 0.25 becomes 32 of the mixer's 128.
int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// SDL_mixer does not say which device it opened: the one output device open in this process
// (SDL numbers them from 1 and keeps 16 at most).
SDL_AudioDeviceID MixerDevice() {
    for (SDL_AudioDeviceID id = 1; id <= 16; ++id) {
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED)
            return id;
    }
    return 0;
}

// The stream held to game time. This thread keeps the device locked, which keeps the mixer from
// running; it unlocks for one buffer at a time until the mixer has covered the game time asked.
// Waiting inside the mixer's callback instead would hold the same lock a frame needs to start a
// sound.
class StreamHold {
  public:
    StreamHold(SDL_AudioDeviceID device, int frequency, int frameBytes)
        : device_(device), frequency_(frequency), frameBytes_(frameBytes) {
        Mix_SetPostMix(&StreamHold::Mixed, this);
        SDL_LockAudioDevice(device_);
        std::lock_guard lock(mutex_);
        // Read once the device is locked, so buffers mixed between setting the hook and taking the
        // lock do not count as game time.
        start_ = frames_;
    }

    ~StreamHold() {
        // The hook comes off while the device is still locked, so the mixer cannot call into an
        // object being destroyed. The unlock balances the constructor's lock, also after a failed
        // AdvanceTo, which locks again before it returns.
        Mix_SetPostMix(nullptr, nullptr);
        SDL_UnlockAudioDevice(device_);
    }

    StreamHold(const StreamHold&) = delete;
    StreamHold& operator=(const StreamHold&) = delete;

    // False once the mixer stopped mixing.
    bool AdvanceTo(double seconds) {
        // Seconds become sample frames past the start: 0.5 s at 44100 Hz is 22050, which buffers
        // of 1024 frames first cover with the 22nd, at 22528. Negative times count as 0.
        const auto target = start_ + static_cast<std::uint64_t>(std::max(0.0, seconds) * frequency_);
        std::unique_lock lock(mutex_);
        while (frames_ < target) {
            // Taken before the device is unlocked, so a buffer mixed before the wait begins is
            // still noticed.
            const std::uint64_t before = frames_;
            // The mixer's thread holds the device lock when it takes mutex_ in Mixed. Asking for
            // the device lock with mutex_ held would reverse that order and could deadlock, so
            // mutex_ is let go around both device calls.
            lock.unlock();
            SDL_UnlockAudioDevice(device_);
            lock.lock();
            const bool mixed = mixed_.wait_for(lock, kStalled, [&] { return frames_ != before; });
            lock.unlock();
            SDL_LockAudioDevice(device_);
            lock.lock();
            if (!mixed)
                return false;
        }
        return true;
    }

  private:
    // Runs on SDL's audio thread after each buffer is mixed. Bytes become sample frames: 4096
    // bytes of 16-bit stereo, 4 bytes a frame, add 1024.
    static void SDLCALL Mixed(void* self, Uint8*, int bytes) {
        auto* hold = static_cast<StreamHold*>(self);
        {
            std::lock_guard lock(hold->mutex_);
            hold->frames_ += static_cast<std::uint64_t>(bytes / hold->frameBytes_);
        }
        hold->mixed_.notify_one();
    }

    SDL_AudioDeviceID device_;
    int frequency_;
    int frameBytes_;
    std::mutex mutex_;
    std::condition_variable mixed_;
    std::uint64_t frames_ = 0;  // sample frames mixed since the hook was set
    // The value of frames_ that stands for game time 0.
    std::uint64_t start_ = 0;
};

// Voices on mixer channels; chunks converted once per clip to the device's format.
class MixerAudioBackend : public AudioBackend {
  public:
    MixerAudioBackend(int frequency, Uint16 format, int channels)
        : frequency_(frequency), format_(format), channels_(channels), voiceOnChannel_(kChannels, 0) {}

    ~MixerAudioBackend() override {
        // Playback stops before the chunks go, since playing channels read from them. Freeing a
        // chunk leaves its samples alone: they belong to Converted::bytes and go with the map
        // after this body.
        Mix_HaltChannel(-1);
        for (auto& [key, chunk] : chunks_) {
            Mix_FreeChunk(chunk.chunk);
        }
        // Closing waits for the mixer's thread, which cannot finish while the device is held.
        hold_.reset();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // A voice number is returned even when nothing could be started; ChannelOf then finds no
    // channel for it, so SetVolume and Stop do nothing.
    std::uint64_t Play(const AudioClip& clip, float volume, bool loop) override {
        const std::uint64_t voice = nextVoice_++;
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk)
            return voice;
        const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels)
            return voice;
        // Volume belongs to the channel and outlasts the voice that set it, so each start sets it
        // anew.
        Mix_Volume(channel, MixVolume(volume));
        voiceOnChannel_[static_cast<std::size_t>(channel)] = voice;
        return voice;
    }

    // Fills the cache ahead of time, so that the first Play does not pay for the conversion.
    void Prepare(const AudioClip& clip) override { ChunkFor(clip); }

    void SetVolume(std::uint64_t voice, float volume) override {
        if (const int channel = ChannelOf(voice); channel >= 0)
            Mix_Volume(channel, MixVolume(volume));
    }

    void Stop(std::uint64_t voice) override {
        if (const int channel = ChannelOf(voice); channel >= 0)
            Mix_HaltChannel(channel);
    }

    void Hold() {
        // A second call keeps the first hold and its starting point.
        if (hold_)
            return;
        const SDL_AudioDeviceID device = MixerDevice();
        if (device == 0) {
            log::Warn("the sound cannot be held to game time: no open audio device");
            return;
        }
        const int frameBytes = SDL_AUDIO_BITSIZE(format_) / 8 * channels_;
        hold_ = std::make_unique<StreamHold>(device, frequency_, frameBytes);
    }

    void AdvanceTo(double seconds) {
        if (hold_ && !hold_->AdvanceTo(seconds)) {
            log::Warn("the sound stream stopped; it is no longer held to game time");
            // Dropping the hold unlocks the device and turns later calls into no-ops.
            hold_.reset();
        }
    }

  private:
    struct Converted {
        std::vector<std::uint8_t> bytes;
        Mix_Chunk* chunk = nullptr;
    };

    int ChannelOf(std::uint64_t voice) const {
        // A finished channel keeps its old voice number until it is reused, so the number alone
        // does not prove that the voice still sounds.
        for (int c = 0; c < kChannels; ++c)
            if (voiceOnChannel_[static_cast<std::size_t>(c)] == voice && Mix_Playing(c))
                return c;
        return -1;
    }

    Mix_Chunk* ChunkFor(const AudioClip& clip) {
        // Loaded clips are cached by file; others by their samples' address.
        const std::string key = clip.path().empty()
                                    ? std::to_string(reinterpret_cast<std::uintptr_t>(clip.data().data()))
                                    : clip.path();
        if (auto it = chunks_.find(key); it != chunks_.end())
            return it->second.chunk;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels()), clip.frequency(),
                              format_, static_cast<Uint8>(channels_), frequency_) < 0) {
            log::Warn("sound \"" + clip.path() + "\" cannot be converted: " + SDL_GetError());
            return nullptr;
        }
        Converted converted;
        const std::size_t inBytes = clip.data().size() * sizeof(std::int16_t);
        // SDL converts in place and needs room for the largest intermediate result: with a
        // len_mult of 4, 1000 bytes of input get 4000.
        converted.bytes.resize(inBytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
        std::memcpy(converted.bytes.data(), clip.data().data(), inBytes);
        cvt.buf = converted.bytes.data();
        cvt.len = static_cast<int>(inBytes);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
            return nullptr;
        // Cut to the final length before the chunk is made, because the chunk keeps the pointer to
        // these bytes.
        converted.bytes.resize(static_cast<std::size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
        converted.chunk =
            Mix_QuickLoad_RAW(converted.bytes.data(), static_cast<Uint32>(converted.bytes.size()));
        Mix_Chunk* chunk = converted.chunk;
        // Moving the vector keeps its buffer where it is, so the chunk's pointer stays valid
        // inside the map.
        chunks_.emplace(key, std::move(converted));
        return chunk;
    }

    int frequency_;
    Uint16 format_;
    int channels_;
    std::vector<std::uint64_t> voiceOnChannel_;
    std::map<std::string, Converted> chunks_;
    // Starts at 1 because 0 in voiceOnChannel_ marks a channel not yet used.
    std::uint64_t nextVoice_ = 1;
    std::unique_ptr<StreamHold> hold_;
};

}  // namespace

std::shared_ptr<AudioBackend> OpenAudio(std::string& note) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        note = std::string("no sound (audio did not start: ") + SDL_GetError() + ")";
    } else if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        note = std::string("no sound (no audio device: ") + Mix_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        // The device may run at another rate or channel count than asked for; clips are converted
        // to what it reports here.
        Mix_QuerySpec(&frequency, &format, &channels);
        // Matches the size of voiceOnChannel_, which is indexed by channel.
        Mix_AllocateChannels(kChannels);
        note.clear();
        return std::make_shared<MixerAudioBackend>(frequency, format, channels);
    }
    log::Warn(note);
    return std::make_shared<SilentAudioBackend>();
}

void PauseAudio(bool paused) {
    // The result is how many times the mixer is open; 0 means there is nothing to pause.
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0)
        return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

void HoldAudioToGameTime() {
    if (auto* mixer = dynamic_cast<MixerAudioBackend*>(&Audio::backend()))
        mixer->Hold();
}

void AdvanceAudioTo(double seconds) {
    if (auto* mixer = dynamic_cast<MixerAudioBackend*>(&Audio::backend()))
        mixer->AdvanceTo(seconds);
}

}  // namespace engine::window
