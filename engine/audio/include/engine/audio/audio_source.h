#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

/// Plays a clip on its object. Its clock is game time: a source that is not looping is playing
/// until its clip's length has passed since Play, whatever the backend does. It plays only on
/// an active object and stops when the object is deactivated or destroyed.
class AudioSource : public ComponentOf<AudioSource> {
  public:
    AudioSource() = default;
    /// A copy takes the settings, not the playback.
    AudioSource(const AudioSource& other);

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip) { clip_ = std::move(clip); }
    /// 0 to 1.
    float volume() const { return volume_; }
    /// Clamped to 0..1; applies to a sound already playing.
    void SetVolume(float volume);
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }

    /// Plays the clip from its start (again, if it was playing); nothing without a clip or while inactive.
    void Play();
    /// Silences it at once.
    void Stop();
    /// Played, not stopped, and (unless looping) its clip's length not yet passed.
    bool isPlaying() const;
    /// Seconds into the clip.
    float time() const;

    void OnDisable() override;

  private:
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    bool loop_ = false;
    bool playing_ = false;
    double startTime_ = 0.0;
    std::uint64_t voice_ = 0;
};

}  // namespace engine
