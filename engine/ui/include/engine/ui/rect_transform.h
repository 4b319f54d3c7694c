#pragma once

#include <glm/glm.hpp>
#include <optional>

#include "engine/core/component.h"

namespace engine {

namespace content {
class Properties;
}

/// An axis-aligned rectangle, canvas units.
struct Rect {
    /// Bottom-left corner.
    glm::vec2 min{0.0f};
    /// Top-right corner.
    glm::vec2 max{0.0f};

    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    /// Edges included.
    bool Contains(glm::vec2 point) const {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
    }
};

/// Layout of a UI object inside its parent's rectangle. The anchors pick a point or an area of
/// the parent (0 to 1 on each axis), sizeDelta adds to the area, and the object's pivot sits at
/// the transform's local position measured from the anchor point, so local moves and tweens move
/// the widget. A UI object without a RectTransform fills its parent (anchors 0 and 1, pivot 0.5).
/// Rotation is not part of UI layout; local scale is, for drawing and for presses alike.
class RectTransform : public ComponentOf<RectTransform> {
  public:
    glm::vec2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(glm::vec2 anchor) { anchorMin_ = anchor; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(glm::vec2 anchor) { anchorMax_ = anchor; }
    /// Point of its own rectangle that the position places, 0 to 1 on each axis.
    glm::vec2 pivot() const { return pivot_; }
    void SetPivot(glm::vec2 pivot) { pivot_ = pivot; }
    /// Size beyond the anchor area, canvas units (the whole size when both anchors are equal).
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(glm::vec2 size) { sizeDelta_ = size; }
    /// The pivot's offset from the anchor point, canvas units: the transform's local x and y.
    glm::vec2 anchoredPosition() const;
    void SetAnchoredPosition(glm::vec2 position);

    /// Its own rectangle around the pivot, unscaled; empty when it is under no canvas.
    Rect rect() const;

    /// Reads anchorMin, anchorMax, pivot and sizeDelta from a content file.
    void ReadProperties(const content::Properties& properties);

  private:
    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 sizeDelta_{100.0f};
};

/// Where `object` lies on the canvas, canvas units, its own and its ancestors' scales applied;
/// nullopt when it is under no canvas.
std::optional<Rect> CanvasRect(const GameObject& object);

}  // namespace engine
