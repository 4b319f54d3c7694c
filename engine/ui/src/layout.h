#pragma once

#include <glm/glm.hpp>
#include <optional>

#include "engine/ui/rect_transform.h"

namespace engine {

class Transform;

// A UI object's own rectangle (pivot at its origin, unscaled) and how its local space maps to
// canvas units: canvas = origin + scale * local.
struct UiFrame {
    Rect local;
    glm::vec2 origin{0.0f};
    glm::vec2 scale{1.0f};

    Rect ToCanvas() const;
};

// The frame of the whole reference canvas.
UiFrame RootFrame();
// The frame of `child` inside its parent's frame.
UiFrame ChildFrame(const UiFrame& parent, const Transform& child);
// The frame of `transform`, or nullopt when it is under no canvas.
std::optional<UiFrame> FrameOf(const Transform& transform);

}  // namespace engine
