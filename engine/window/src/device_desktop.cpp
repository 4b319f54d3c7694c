#include "page.h"

namespace engine::window {

void WatchPageVisibility(std::function<void(bool)>) {
    // A desktop window reports minimising through SDL's window events.
}

bool FramesFromPage() {
    return false;
}

bool CanVibrate() {
    // A desktop's motors are game pads', played as rumbles.
    return false;
}

bool Vibrate(int) {
    return false;
}

}  // namespace engine::window
