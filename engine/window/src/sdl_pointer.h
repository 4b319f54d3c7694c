#pragma once

#include <SDL2/SDL_events.h>

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/input/input.h"

namespace engine::window {

/// An SDL mouse or finger event as a raw pointer event in window pixels; nullopt for other
/// events, buttons other than the left one, and the mouse events SDL makes up from touches.
std::optional<RawPointerEvent> ToRawPointerEvent(const SDL_Event& event, glm::vec2 windowSize);

/// Pointer events queued by the window's event loop until Input polls them.
class SdlPointerBackend : public PointerBackend {
  public:
    /// Queues the event if it is a pointer event.
    void Handle(const SDL_Event& event, glm::vec2 windowSize);
    void Poll(std::vector<RawPointerEvent>& out) override;

  private:
    std::vector<RawPointerEvent> queued_;
};

}  // namespace engine::window
