#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"

namespace engine::window {

/// The speakers through SDL2_mixer when an audio device opens; otherwise a silent backend, with
/// why in `note` (sound is never a reason not to start).
std::shared_ptr<AudioBackend> OpenAudio(std::string& note);
/// Holds every voice of the speakers where it is (true) or lets them play on (false); nothing
/// when no audio device is open.
void PauseAudio(bool paused);
/// Holds the speakers' stream to game time, for recording what a run sounds like: SDL's disk
/// driver writes at the pace of the wall clock while a scripted run steps its frames as fast as it
/// can. From now on the mixer mixes only as far as AdvanceAudioTo lets it, so a sound started in a
/// frame is in the stream at most one mixing buffer after that frame's time (counted from now).
/// Nothing when no audio device is open.
void HoldAudioToGameTime();
/// With the stream held: waits until it has been mixed as far as `seconds` of game time.
void AdvanceAudioTo(double seconds);

}  // namespace engine::window
