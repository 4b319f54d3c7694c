/*
 * Connects the engine to the browser through Emscripten: page visibility, frame pacing and
 * vibration. A single stored handler is shared between registration and the browser's callback, so
 * a new watcher replaces the last.
 */
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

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
    // Stored before registering, because the choice below tests it: an empty handler registers no
    // callback, which ends the watching.
    VisibilityHandler() = std::move(onChange);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE,
                                             VisibilityHandler() ? &OnVisibilityChange : nullptr);
}

bool FramesFromPage() {
    return true;
}

bool CanVibrate() {
    return EM_ASM_INT({ return navigator.vibrate ? 1 : 0; }) != 0;
}

bool Vibrate(int milliseconds) {
    return emscripten_vibrate(milliseconds) == EMSCRIPTEN_RESULT_SUCCESS;
}

}  // namespace engine::window
