#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioClip;

/// The platform side of sound: mixes voices to the speakers.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    /// Starts `clip` at `volume` (0 to 1); the returned id (never 0) names the voice later.
    virtual std::uint64_t Play(const AudioClip& clip, float volume, bool loop) = 0;
    /// Changes a playing voice's volume (0 to 1).
    virtual void SetVolume(std::uint64_t voice, float volume) = 0;
    /// Stops a voice; a voice that has ended or is unknown is ignored.
    virtual void Stop(std::uint64_t voice) = 0;
    /// Readies `clip` for playing (converted to the device's format, say), so that its first Play
    /// does no such work.
    virtual void Prepare(const AudioClip&) {}
    /// Makes room for `voices` voices sounding at once, so that starting them takes no heap memory.
    virtual void Reserve(std::size_t) {}
};

/// The backend of headless runs: plays nothing, but keeps each voice for its clip's length in
/// game time, so a run can tell what would be heard.
class SilentAudioBackend : public AudioBackend {
  public:
    std::uint64_t Play(const AudioClip& clip, float volume, bool loop) override;
    void SetVolume(std::uint64_t voice, float volume) override;
    void Stop(std::uint64_t voice) override;
    void Reserve(std::size_t voices) override { voices_.reserve(voices); }

    /// Voices whose clip is still sounding at the current game time.
    int playingVoices() const;
    /// Voices started so far.
    std::uint64_t voicesStarted() const { return nextVoice_ - 1; }

  private:
    struct Voice {
        std::uint64_t id;  // 0 once stopped
        double end;        // game time the clip ends; infinity while looping
        float volume;
    };
    // A flat list whose places are taken again once their voices end: sounds start every few frames.
    std::vector<Voice> voices_;
    std::uint64_t nextVoice_ = 1;
};

/// The process's sound output.
class Audio {
  public:
    /// The backend set last, or a silent one.
    static AudioBackend& backend();
    /// Plays through `backend` from now on; nullptr goes back to a silent one.
    static void SetBackend(std::shared_ptr<AudioBackend> backend);
    /// Back to a fresh silent backend; for test fixtures.
    static void ResetForTests();
};

}  // namespace engine
