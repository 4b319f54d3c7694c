#pragma once

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"

/// A button that clicks and briefly shrinks when pressed, before and whether or not the press
/// becomes a click.
class MyButton : public engine::ComponentOf<MyButton, engine::Button> {
  public:
    MyButton() = default;
    /// A copy fetches its own transform again.
    MyButton(const MyButton& other) : ComponentOf(other) {}

    /// Toolkit press handling, then the click sound and the shrink-and-grow.
    void OnPointerDown(engine::PointerEventData& eventData) override;
    /// Scales to 0.85 over 0.1 s, then back through ScaleReset.
    void DoBtnScale();
    /// Scales back to 1 over 0.1 s.
    void ScaleReset();
    /// Fetches selfTrans.
    void InitSelf();

    /// Its own transform, fetched on first use.
    engine::Transform* selfTrans = nullptr;
};
