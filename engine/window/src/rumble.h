#pragma once

#include <SDL2/SDL_haptic.h>

#include <memory>
#include <string>

#include "engine/services/haptics.h"

namespace engine::window {

/// The first haptic device SDL finds that can rumble (a game pad or another force-feedback
/// device), playing haptic impacts as short rumbles.
class Rumble {
  public:
    /// nullptr when no such device is present, with why in `note`.
    static std::unique_ptr<Rumble> Open(std::string& note);
    ~Rumble();
    Rumble(const Rumble&) = delete;
    Rumble& operator=(const Rumble&) = delete;

    /// Starts the rumble of `impact`; false when the device refused it.
    bool Play(services::HapticImpact impact);
    /// The device's name as SDL gives it.
    const std::string& name() const { return name_; }

  private:
    Rumble(SDL_Haptic* device, std::string name) : device_(device), name_(std::move(name)) {}

    SDL_Haptic* device_;
    std::string name_;
};

}  // namespace engine::window
