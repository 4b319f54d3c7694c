#include <emscripten/html5.h>

#include "engine/window/window.h"
#include "page.h"

namespace engine::window {
namespace {

std::function<void(bool)>& VisibilityHandler() {
    static std::function<void(bool)> handler;
    return handler;
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (VisibilityHandler())
        VisibilityHandler()(event->hidden != 0);
    return EM_FALSE;
}

}  // namespace

void WatchPageVisibility(std::function<void(bool hidden)> onChange) {
    VisibilityHandler() = std::move(onChange);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE,
                                             VisibilityHandler() ? &OnVisibilityChange : nullptr);
}

void Vibrate(int milliseconds) {
    // Browsers without a motor, or that refuse, simply do nothing.
    emscripten_vibrate(milliseconds);
}

}  // namespace engine::window
