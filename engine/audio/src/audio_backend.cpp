#include "engine/audio/audio_backend.h"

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
    const double end = loop ? std::numeric_limits<double>::infinity()
                            : engine::engine().time() + static_cast<double>(clip.length());
    voices_[nextVoice_] = {end, volume};
    return nextVoice_++;
}

void SilentAudioBackend::SetVolume(std::uint64_t voice, float volume) {
    if (auto it = voices_.find(voice); it != voices_.end())
        it->second.volume = volume;
}

void SilentAudioBackend::Stop(std::uint64_t voice) {
    voices_.erase(voice);
}

int SilentAudioBackend::playingVoices() const {
    const double now = engine::engine().time();
    int playing = 0;
    for (const auto& [id, voice] : voices_)
        playing += now < voice.end ? 1 : 0;
    return playing;
}

AudioBackend& Audio::backend() {
    return *Current();
}

void Audio::SetBackend(std::shared_ptr<AudioBackend> backend) {
    Current() = backend ? std::move(backend) : std::make_shared<SilentAudioBackend>();
}

void Audio::ResetForTests() {
    Current() = std::make_shared<SilentAudioBackend>();
}
const ResetHook kResetAudio{ResetStage::Services, &Audio::ResetForTests};

}  // namespace engine
