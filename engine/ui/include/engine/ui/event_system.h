#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/core/result.h"
#include "engine/ui/graphic.h"

namespace engine {

class GameObject;

/// Routes the primary pointer to the canvases in the frame's Input phase: a press goes to the
/// top-most raycast target under it (later siblings and deeper children are on top, canvases in
/// their order), then to the handlers of it or its nearest ancestor that has any.
class EventSystem {
  public:
    /// Makes sure the current engine routes presses; canvases call it when enabled.
    static void Install();
    /// The object of the top-most raycast target containing `canvasPoint`, or nullptr.
    static GameObject* Raycast(glm::vec2 canvasPoint);
    /// True when a press routed in this frame's Input phase landed on a raycast target, even one
    /// that the press itself closed; code that reads the pointer later in the frame leaves such
    /// presses to the UI.
    static bool PressOverUI();
    /// `object` or its nearest ancestor with an enabled pointer handler, or nullptr.
    static GameObject* GetEventHandler(GameObject* object);
    /// Calls `visit` for every enabled graphic of an active object, back to front.
    static void ForEachGraphic(const std::function<void(Graphic&, const Rect&)>& visit);
    /// Queues a scripted press and release at the centre of `widget`, as a player would tap it.
    /// An error with the reason when a tap there would not reach its handler.
    static Result<void> Click(GameObject& widget);
    /// Forgets a press in progress; for test fixtures.
    static void ResetForTests();
};

}  // namespace engine
