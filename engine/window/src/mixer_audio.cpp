#include "engine/window/mixer_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace engine::window {
namespace {

constexpr int kChannels = 32;

int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// Voices on mixer channels; chunks converted once per clip to the device's format.
class MixerAudioBackend : public AudioBackend {
  public:
    MixerAudioBackend(int frequency, Uint16 format, int channels)
        : frequency_(frequency), format_(format), channels_(channels), voiceOnChannel_(kChannels, 0) {}

    ~MixerAudioBackend() override {
        Mix_HaltChannel(-1);
        for (auto& [key, chunk] : chunks_) {
            Mix_FreeChunk(chunk.chunk);
        }
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::uint64_t Play(const AudioClip& clip, float volume, bool loop) override {
        const std::uint64_t voice = nextVoice_++;
        Mix_Chunk* chunk = ChunkFor(clip);
        if (!chunk)
            return voice;
        const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels)
            return voice;
        Mix_Volume(channel, MixVolume(volume));
        voiceOnChannel_[static_cast<std::size_t>(channel)] = voice;
        return voice;
    }

    void SetVolume(std::uint64_t voice, float volume) override {
        if (const int channel = ChannelOf(voice); channel >= 0)
            Mix_Volume(channel, MixVolume(volume));
    }

    void Stop(std::uint64_t voice) override {
        if (const int channel = ChannelOf(voice); channel >= 0)
            Mix_HaltChannel(channel);
    }

  private:
    struct Converted {
        std::vector<std::uint8_t> bytes;
        Mix_Chunk* chunk = nullptr;
    };

    int ChannelOf(std::uint64_t voice) const {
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
        converted.bytes.resize(inBytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
        std::memcpy(converted.bytes.data(), clip.data().data(), inBytes);
        cvt.buf = converted.bytes.data();
        cvt.len = static_cast<int>(inBytes);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
            return nullptr;
        converted.bytes.resize(static_cast<std::size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
        converted.chunk =
            Mix_QuickLoad_RAW(converted.bytes.data(), static_cast<Uint32>(converted.bytes.size()));
        Mix_Chunk* chunk = converted.chunk;
        chunks_.emplace(key, std::move(converted));
        return chunk;
    }

    int frequency_;
    Uint16 format_;
    int channels_;
    std::vector<std::uint64_t> voiceOnChannel_;
    std::map<std::string, Converted> chunks_;
    std::uint64_t nextVoice_ = 1;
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
        Mix_QuerySpec(&frequency, &format, &channels);
        Mix_AllocateChannels(kChannels);
        note.clear();
        return std::make_shared<MixerAudioBackend>(frequency, format, channels);
    }
    log::Warn(note);
    return std::make_shared<SilentAudioBackend>();
}

void PauseAudio(bool paused) {
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0)
        return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

}  // namespace engine::window
