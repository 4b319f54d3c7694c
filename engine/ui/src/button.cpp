/*
 * Turns pointer events into a held-press flag and an onClick call, both withheld while the button
 * is not interactable.
 */
#include "engine/ui/button.h"

#include "engine/content/properties.h"

namespace engine {

// The copy takes neither the source's held press nor its onClick listeners.
Button::Button(const Button& other) : ComponentOf<Button>(other), interactable_(other.interactable_) {}

void Button::SetInteractable(bool interactable) {
    interactable_ = interactable;
    if (!interactable)
        pressed_ = false;
}

void Button::OnPointerDown(PointerEventData&) {
    pressed_ = interactable_;
}

void Button::OnPointerUp(PointerEventData&) {
    pressed_ = false;
}

void Button::OnPointerClick(PointerEventData&) {
    // Checked again because the button may have been switched off since the press.
    if (interactable_ && isActiveAndEnabled())
        onClick.Invoke();
}

void Button::OnDisable() {
    pressed_ = false;
}

void Button::ReadProperties(const content::Properties& p) {
    interactable_ = p.Bool("interactable", interactable_);
}

}  // namespace engine
