#include <emscripten/emscripten.h>

#include "engine/core/frame_loop.h"

namespace engine {
namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<int()> finish;
};

Loop& CurrentLoop() {
    static Loop loop;
    return loop;
}

void Tick() {
    Loop& loop = CurrentLoop();
    if (loop.frame())
        return;
    emscripten_cancel_main_loop();
    loop.finish();
    loop = Loop{};
}

}  // namespace

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    CurrentLoop() = Loop{std::move(frame), std::move(finish)};
    // Zero frames per second: the browser's animation frames drive the loop.
    emscripten_set_main_loop(&Tick, 0, false);
    return 0;
}

std::future<void> RunAside(std::function<void()> work) {
    std::promise<void> done;
    work();
    done.set_value();
    return done.get_future();
}

void WaitForFrameSlot(std::chrono::steady_clock::time_point) {
    // The next animation frame comes when the display is ready; sleeping would only block the page.
}

}  // namespace engine
