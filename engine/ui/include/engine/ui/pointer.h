#pragma once

#include <glm/glm.hpp>

namespace engine {

class GameObject;

/// What a pointer handler is told about a press; the objects are valid during the call.
struct PointerEventData {
    /// Pointer position now, canvas units.
    glm::vec2 position{0.0f};
    /// Where the press began, canvas units.
    glm::vec2 pressPosition{0.0f};
    /// The top-most raycast target under the pointer now, or nullptr.
    GameObject* pointerCurrentRaycast = nullptr;
    /// The object whose handlers took the press, or nullptr.
    GameObject* pointerPress = nullptr;
};

/// Mixed into a component that takes presses. A press goes to the top-most raycast target under
/// the pointer and from there to the nearest object, upwards, with an enabled handler; every
/// enabled handler of that object is called.
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    /// The pointer went down over it.
    virtual void OnPointerDown(PointerEventData&) {}
    /// The pointer that went down over it was released, wherever that is.
    virtual void OnPointerUp(PointerEventData&) {}
    /// Released over the same object that took the press.
    virtual void OnPointerClick(PointerEventData&) {}
};

}  // namespace engine
