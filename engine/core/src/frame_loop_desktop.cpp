/*
 * Runs frames back to back on the calling thread until one returns false, and puts side work on a
 * thread of its own.
 */
#include <thread>

#include "engine/core/frame_loop.h"

namespace engine {

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    while (frame()) {
    }
    return finish();
}

std::future<void> RunAside(std::function<void()> work) {
    return std::async(std::launch::async, std::move(work));
}

void WaitForFrameSlot(std::chrono::steady_clock::time_point until) {
    std::this_thread::sleep_until(until);
}

}  // namespace engine
