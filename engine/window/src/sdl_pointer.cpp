/*
 * Turns SDL's mouse and finger events into pointer events in window pixels and queues them until
 * they are polled. Handle adds them in order of arrival; Poll appends the queue to the caller's
 * list and empties it, so an event is delivered once.
 */
#include "sdl_pointer.h"

#include <SDL2/SDL_touch.h>

namespace engine::window {

std::optional<RawPointerEvent> ToRawPointerEvent(const SDL_Event& event, glm::vec2 windowSize) {
    RawPointerEvent raw;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also reports touches as mouse events under this id; letting them through would
            // count a finger twice.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                return std::nullopt;
            raw.kind = event.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up;
            raw.windowPixel = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            return raw;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID)
                return std::nullopt;
            // Kind and pointer id keep RawPointerEvent's defaults here.
            raw.windowPixel = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            return raw;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            // Keeps the low 31 bits of SDL's 64-bit finger id, so the int is never negative:
            // 0x100000005 becomes 5.
            raw.pointerId = static_cast<int>(event.tfinger.fingerId & 0x7fffffff);
            raw.kind = event.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                       : event.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                                    : PointerEvent::Kind::Move;
            // Fingers report 0 to 1 across the window.
            raw.windowPixel = glm::vec2(event.tfinger.x, event.tfinger.y) * windowSize;
            return raw;
        default:
            return std::nullopt;
    }
}

void SdlPointerBackend::Handle(const SDL_Event& event, glm::vec2 windowSize) {
    if (auto raw = ToRawPointerEvent(event, windowSize))
        queued_.push_back(*raw);
}

void SdlPointerBackend::Poll(std::vector<RawPointerEvent>& out) {
    out.insert(out.end(), queued_.begin(), queued_.end());
    queued_.clear();
}

}  // namespace engine::window
