#pragma once

#include <glm/glm.hpp>
#include <optional>

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"

namespace engine {

/// Something drawn on a canvas over its object's rectangle; the only kind of thing presses hit.
class Graphic : public Component {
  public:
    /// Tint, RGBA 0 to 1.
    glm::vec4 color() const { return color_; }
    void SetColor(glm::vec4 color) { color_ = color; }
    /// Whether presses over it stop here (whatever its alpha).
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool target) { raycastTarget_ = target; }
    /// Where it is drawn and hit; nullopt when it is under no canvas.
    std::optional<Rect> canvasRect() const { return CanvasRect(gameObject()); }

  protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;
    /// Reads color and raycastTarget from a content file.
    void ReadGraphicProperties(const content::Properties& properties);

  private:
    glm::vec4 color_{1.0f};
    bool raycastTarget_ = true;
};

}  // namespace engine
