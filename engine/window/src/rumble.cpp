/*
 * Finds a haptic device able to rumble and plays impacts on it as short pulses. Open starts SDL's
 * haptic subsystem and hands it, with the opened device, to the Rumble it returns; the destructor
 * gives both back, device first.
 */
#include "rumble.h"

#include <SDL2/SDL.h>

namespace engine::window {
namespace {

// Short enough to read as a tap, long enough for a game pad's motor to spin up.
struct RumblePulse {
    // A share of the motor's full strength, 0 to 1.
    float strength;
    Uint32 milliseconds;
};

RumblePulse PulseOf(services::HapticImpact impact) {
    return impact == services::HapticImpact::Light ? RumblePulse{0.35f, 40} : RumblePulse{0.6f, 60};
}

}  // namespace

std::unique_ptr<Rumble> Rumble::Open(std::string& note) {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        note = std::string("SDL haptics did not start: ") + SDL_GetError();
        return nullptr;
    }
    const int count = SDL_NumHaptics();
    for (int i = 0; i < count; ++i) {
        SDL_Haptic* device = SDL_HapticOpen(i);
        if (!device)
            continue;
        if (SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0) {
            // SDL may give no name, and a std::string cannot be built from null.
            const char* name = SDL_HapticName(i);
            return std::unique_ptr<Rumble>(new Rumble(device, name ? name : "haptic device"));
        }
        // A device that cannot rumble is closed before the next is tried.
        SDL_HapticClose(device);
    }
    // Balances the start above, as no Rumble exists to do it later.
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    note = count > 0 ? "no haptic device can rumble" : "no haptic device";
    return nullptr;
}

Rumble::~Rumble() {
    SDL_HapticRumbleStop(device_);
    SDL_HapticClose(device_);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

bool Rumble::Play(services::HapticImpact impact) {
    const RumblePulse pulse = PulseOf(impact);
    return SDL_HapticRumblePlay(device_, pulse.strength, pulse.milliseconds) == 0;
}

}  // namespace engine::window
