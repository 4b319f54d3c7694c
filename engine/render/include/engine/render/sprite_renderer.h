#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

/// A picture drawn in the world on a quad in its object's XY plane, facing the camera's side;
/// enabled is the visible flag.
class SpriteRenderer : public ComponentOf<SpriteRenderer> {
  public:
    ~SpriteRenderer() override;

    /// Name of the picture ("Hand").
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string sprite) { sprite_ = std::move(sprite); }
    /// Tint, RGBA 0 to 1.
    glm::vec4 color() const { return color_; }
    void SetColor(glm::vec4 color) { color_ = color; }
    /// Quad size before the transform's scale, world units.
    glm::vec2 size() const { return size_; }
    void SetSize(glm::vec2 size) { size_ = size; }

    /// Enabled sprite renderers of active objects, in the order they were enabled.
    static const std::vector<SpriteRenderer*>& enabledRenderers();

    void OnEnable() override;
    void OnDisable() override;

  private:
    std::string sprite_;
    glm::vec4 color_{1.0f};
    glm::vec2 size_{1.0f};
};

}  // namespace engine
