#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/content/asset.h"
#include "engine/core/result.h"

namespace engine {

/// How a material reacts to light.
enum class Shading { Lit, Unlit };

/// Colour, picture and shading of a surface. Renderers share a loaded material, so changing it
/// (a colour tween) changes every renderer that uses it; MeshRenderer::material() gives a
/// renderer its own copy. Content file: {"color": [r, g, b, a], "texture": "Ball", "shading": "Lit"}.
class Material : public content::Asset {
  public:
    /// RGBA, 0 to 1.
    glm::vec4 color() const { return color_; }
    void SetColor(glm::vec4 color) { color_ = color; }
    /// Name of the picture drawn on it; empty for none.
    const std::string& mainTexture() const { return mainTexture_; }
    void SetMainTexture(std::string texture) { mainTexture_ = std::move(texture); }
    Shading shading() const { return shading_; }
    void SetShading(Shading shading) { shading_ = shading; }

    /// Parses a material file's text; an error names `file`, the JSON path and what was expected.
    static Result<std::shared_ptr<Material>> Parse(const std::string& text, const std::string& file);

  private:
    glm::vec4 color_{1.0f};
    std::string mainTexture_;
    Shading shading_ = Shading::Lit;
};

}  // namespace engine
