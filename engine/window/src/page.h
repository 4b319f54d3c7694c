#pragma once

#include <functional>

namespace engine::window {

/// Calls `onChange` with true when the page the game runs in is hidden and with false when it
/// shows again, at once rather than at the next frame (a hidden page gets no frames); nullptr
/// stops. Where the game has a window of its own its minimise events say this instead.
void WatchPageVisibility(std::function<void(bool hidden)> onChange);

/// Whether the page's animation frames drive the game, so that nothing may block between them.
bool FramesFromPage();

/// Whether the device has a vibration motor the page may use (never on a desktop).
bool CanVibrate();
/// Runs that motor for `milliseconds`; false when the browser refused.
bool Vibrate(int milliseconds);

}  // namespace engine::window
