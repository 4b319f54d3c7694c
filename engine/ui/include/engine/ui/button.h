#pragma once

#include "engine/core/component.h"
#include "engine/ui/event.h"
#include "engine/ui/pointer.h"

namespace engine {

namespace content {
class Properties;
}

/// A clickable widget: onClick fires when a press that began on it is released over it, while
/// it is interactable. Presses reach it through a raycast-target graphic on its object or under
/// it. Subclasses extend OnPointerDown (calling this one first) for press feedback; it runs for
/// every press routed here, so feedback that should stay quiet while not interactable checks
/// interactable() itself.
class Button : public ComponentOf<Button>, public PointerHandler {
  public:
    Button() = default;
    /// Copies the settings; listeners are wiring and stay with the original.
    Button(const Button& other);

    /// Listeners called on each click.
    Event<> onClick;

    bool interactable() const { return interactable_; }
    /// Turning it off also drops a press in progress.
    void SetInteractable(bool interactable);
    /// A press that began on it is held and it is interactable.
    bool isPressed() const { return pressed_; }

    /// The pointer-down hook: marks the press; subclasses call it first.
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    /// Fires onClick while interactable.
    void OnPointerClick(PointerEventData& eventData) override;
    void OnDisable() override;

    /// Reads interactable from a content file; factories of subclasses call it too.
    void ReadProperties(const content::Properties& properties);

  private:
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace engine
