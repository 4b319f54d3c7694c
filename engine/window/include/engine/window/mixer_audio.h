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

}  // namespace engine::window
