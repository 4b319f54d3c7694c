/*
 * Keeps the current renderer and has the engine call it in each frame's Render phase through a
 * single hook. The hook looks the renderer up when it runs, so replacing it needs no new hook.
 */
#include "engine/render/renderer.h"

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"

namespace engine {
namespace {

// The renderer is owned here, while the token is only watched, to tell whether the hook still
// exists.
struct State {
    std::shared_ptr<Renderer> renderer;
    std::weak_ptr<int> hookToken;
};

State& GetState() {
    static State state;
    return state;
}

// The old frame hook stays with its engine but finds its token expired.
const ResetHook kResetRenderer{ResetStage::Services, [] { GetState() = State{}; }};

}  // namespace

void NullRenderer::Render() {
    RenderStats stats;
    stats.meshes = static_cast<int>(MeshRenderer::enabledRenderers().size());
    stats.sprites = static_cast<int>(SpriteRenderer::enabledRenderers().size());
    // Enabled systems that have finished or stopped are not counted.
    for (const ParticleSystem* p : ParticleSystem::enabledSystems())
        stats.particleSystems += p->isPlaying() ? 1 : 0;
    EventSystem::ForEachGraphic([&](Graphic&, const Rect&) { ++stats.graphics; });
    lastFrame_ = stats;
    ++frames_;
}

// Null is accepted: the hook stays and draws nothing.
void SetRenderer(std::shared_ptr<Renderer> renderer) {
    State& s = GetState();
    s.renderer = std::move(renderer);
    if (!s.hookToken.expired())
        return;
    // After this call only the hook's closure holds the token, so it expires when the engine drops
    // the hook, and the next SetRenderer adds a new one.
    auto token = std::make_shared<int>(0);
    s.hookToken = token;
    engine::engine().AddHook(FramePhase::Render, [token] {
        State& state = GetState();
        if (state.hookToken.lock() == token && state.renderer)
            state.renderer->Render();
    });
}

Renderer* CurrentRenderer() {
    return GetState().renderer.get();
}

}  // namespace engine
