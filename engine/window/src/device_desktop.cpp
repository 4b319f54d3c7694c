#include "engine/window/window.h"
#include "page.h"

namespace engine::window {

void WatchPageVisibility(std::function<void(bool)>) {
    // A desktop window reports minimising through SDL's window events.
}

void Vibrate(int) {
    // Desktops have no vibration motor.
}

}  // namespace engine::window
