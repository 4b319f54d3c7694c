#pragma once

#include <cstdint>
#include <memory>

namespace engine {

/// Draws a frame: the world (mesh renderers, sprites, particles), then the canvases.
class Renderer {
  public:
    virtual ~Renderer() = default;
    /// Called once per frame in the Render phase.
    virtual void Render() = 0;
    /// Readies, on the next frame it draws, what drawing effects will need (a software driver
    /// compiles each new draw state on first use), so that the first frame showing one does none of it.
    virtual void PrepareEffects() {}
};

/// What a frame would have drawn.
struct RenderStats {
    /// Mesh renderers drawn.
    int meshes = 0;
    /// Sprite renderers drawn.
    int sprites = 0;
    /// Particle systems playing.
    int particleSystems = 0;
    /// Enabled graphics on active canvases.
    int graphics = 0;
};

/// The renderer of headless runs: draws nothing, counts what a frame would have drawn.
class NullRenderer : public Renderer {
  public:
    /// Counts what is visible this frame.
    void Render() override;
    /// Frames rendered so far.
    std::uint64_t frames() const { return frames_; }
    const RenderStats& lastFrame() const { return lastFrame_; }

  private:
    std::uint64_t frames_ = 0;
    RenderStats lastFrame_;
};

/// Has the current engine draw every frame with `renderer` (nullptr: draw nothing).
void SetRenderer(std::shared_ptr<Renderer> renderer);
/// The renderer set last, or nullptr.
Renderer* CurrentRenderer();

}  // namespace engine
