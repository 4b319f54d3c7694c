/*
 * Holds the process's current sound backend and implements the silent one, which mixes nothing and
 * instead records when each voice would end in game time. Within one silent backend ids only grow
 * while list places are reused, so an old id cannot reach the voice that took its place.
 */
#include "engine/audio/audio_backend.h"

#include <algorithm>
#include <limits>

#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"

namespace engine {
namespace {

std::shared_ptr<AudioBackend>& Current() {
    static std::shared_ptr<AudioBackend> backend = std::make_shared<SilentAudioBackend>();
    return backend;
}

}  // namespace

std::uint64_t SilentAudioBackend::Play(const AudioClip& clip, float volume, bool loop) {
    const double now = engine::engine().time();
    const double end =
        loop ? std::numeric_limits<double>::infinity() : now + static_cast<double>(clip.length());
    const Voice voice{nextVoice_, end, volume};
    // A looping voice ends at infinity, so only Stop frees its place; a 2 s clip started at time
    // 10 frees its own from 12 on.
    const auto free = std::find_if(voices_.begin(), voices_.end(),
                                   [now](const Voice& v) { return v.id == 0 || v.end <= now; });
    if (free != voices_.end())
        *free = voice;
    else
        voices_.push_back(voice);
    return nextVoice_++;
}

void SilentAudioBackend::SetVolume(std::uint64_t voice, float volume) {
    for (Voice& v : voices_) {
        if (v.id == voice)
            v.volume = volume;
    }
}

void SilentAudioBackend::Stop(std::uint64_t voice) {
    for (Voice& v : voices_) {
        if (v.id == voice)
            v.id = 0;
    }
}

int SilentAudioBackend::playingVoices() const {
    const double now = engine::engine().time();
    int playing = 0;
    for (const Voice& v : voices_)
        playing += v.id != 0 && now < v.end ? 1 : 0;
    return playing;
}

AudioBackend& Audio::backend() {
    return *Current();
}

void Audio::SetBackend(std::shared_ptr<AudioBackend> backend) {
    // The old backend is destroyed here if nothing else shares it, so a reference from backend()
    // must not be kept across this call.
    Current() = backend ? std::move(backend) : std::make_shared<SilentAudioBackend>();
}

void Audio::ResetForTests() {
    Current() = std::make_shared<SilentAudioBackend>();
}
const ResetHook kResetAudio{ResetStage::Services, &Audio::ResetForTests};

}  // namespace engine
