#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

/// Looks up a GL entry point by name (SDL_GL_GetProcAddress); nullptr when it is missing.
using GlProcLoader = void* (*)(const char* name);

/// A flat, optionally rounded box or a line of text drawn above the canvases (the ad on screen), canvas
/// units.
struct OverlayItem {
    /// Bottom-left corner.
    glm::vec2 min{0.0f};
    /// Top-right corner.
    glm::vec2 max{0.0f};
    /// RGBA, 0 to 1: the box's fill, or the text's colour.
    glm::vec4 color{1.0f};
    /// Empty for a box; otherwise the text, centred in the box.
    std::string text;
    /// Glyph height, canvas units.
    int fontSize = 40;
    /// Corner radius of a box, canvas units; half its height or more makes a pill or a circle.
    float radius = 0.0f;
};

/// Draws frames with OpenGL ES 3.0 (or desktop GL 3.3 core) into the current context: the main
/// camera's world (lit meshes, balls instanced, sprites, additive particles), then every canvas,
/// then the overlay, all inside the letterboxed canvas area of the window.
class GlRenderer : public Renderer {
  public:
    /// Loads the GL functions through `loader` and builds shaders and meshes in the current
    /// context; nullptr with `error` set when the context lacks something.
    static std::unique_ptr<GlRenderer> Create(GlProcLoader loader, std::string& error);
    /// Starts reading these sprites' pictures and making their mipmaps beside the frames (at once
    /// where there are no threads), so that the frame that first draws one only uploads it. Needs
    /// no context: call it before the window opens.
    static void DecodeAhead(const std::vector<std::string>& sprites);
    ~GlRenderer() override;

    /// Draws the current frame into the back buffer.
    void Render() override;
    void PrepareEffects() override;
    /// The drawable's size in pixels and how the canvas sits in it; call when the window changes.
    void SetDrawable(glm::ivec2 drawablePixels);
    /// Drawn above everything until replaced; empty for none.
    void SetOverlay(std::vector<OverlayItem> items);
    /// Writes the canvas area of the frame drawn last as a PNG (call before the buffers swap);
    /// false with `error` set when the file cannot be written.
    bool Screenshot(const std::filesystem::path& path, std::string& error);
    /// "OpenGL ES 3.0 Mesa ..." and the like, for the log.
    const std::string& version() const;
    /// Draw calls issued by the frame drawn last.
    int drawCalls() const;

  private:
    struct Impl;
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
