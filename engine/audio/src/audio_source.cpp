/*
 * Plays at most one voice per source. Play stores the engine time, and isPlaying and time work
 * from that clock and the clip's length instead of asking the backend.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_backend.h"
#include "engine/core/engine.h"

namespace engine {

// Leaves out voice_, playing_ and startTime_, so a copy does not take over the original's voice.
AudioSource::AudioSource(const AudioSource& other)
    : ComponentOf<AudioSource>(other), clip_(other.clip_), volume_(other.volume_), loop_(other.loop_) {}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (isPlaying())
        Audio::backend().SetVolume(voice_, volume_);
}

void AudioSource::Play() {
    if (!clip_ || !isActiveAndEnabled())
        return;
    // Overwriting voice_ first would lose the handle needed to stop the old sound.
    Stop();
    voice_ = Audio::backend().Play(*clip_, volume_, loop_);
    playing_ = true;
    startTime_ = engine::engine().time();
}

void AudioSource::Stop() {
    if (voice_ != 0)
        Audio::backend().Stop(voice_);
    voice_ = 0;
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip_)
        return false;
    return loop_ || engine::engine().time() - startTime_ < static_cast<double>(clip_->length());
}

float AudioSource::time() const {
    if (!isPlaying())
        return 0.0f;
    // A looping 2 s clip started at 10 is at fmod(5, 2) = 1 when the clock reads 15.
    const double elapsed = engine::engine().time() - startTime_;
    const double length = clip_->length();
    return static_cast<float>(loop_ && length > 0.0 ? std::fmod(elapsed, length) : elapsed);
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
