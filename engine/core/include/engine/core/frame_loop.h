#pragma once

#include <chrono>
#include <functional>
#include <future>

namespace engine {

/// Drives the program's frames: `frame` runs once per frame until it returns false, then
/// `finish` runs and its result is the program's exit code. On the desktop this returns that
/// code; in a browser each frame is an animation frame of the page, so this returns 0 at once and
/// the page keeps running.
int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish);

/// Holds the frame until `until` where the program paces its own frames; where the display's
/// frames pace it (a browser), returns at once.
void WaitForFrameSlot(std::chrono::steady_clock::time_point until);

/// Runs `work` beside the frames where the program has threads (the desktop), at once where it
/// has none (a browser page without cross-origin isolation); the future is ready when it is done.
std::future<void> RunAside(std::function<void()> work);

}  // namespace engine
