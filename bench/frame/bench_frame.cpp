// CPU time of one frame of the biggest scene the game shows: 160 balls of radius 0.07 dropped
// into a walled box, five ball colours, a canvas with a bar, buttons and texts.
//
// BM_FrameHeadless   the null renderer (headless runs)
// BM_FrameWindowed/S the GL renderer in a window on SDL's offscreen driver (software GL, no
//                    vsync) with S samples per pixel; skipped when no GL context can be made
//
// Each iteration is one frame of 1/60 s, timed until GL has finished drawing it; the run covers 300
// frames (the pile falls and settles). Counters, means per frame: physics_us (the fixed steps),
// render_us (drawing, presenting and finishing), logic_us (the rest of the frame: input, updates,
// scheduler, tweens, UI walk), draw_calls, allocs_per_frame (the program's heap allocations through
// operator new), driver_allocs_per_frame (the GL driver's own).
// TUMBRIX_BENCH_SCREENSHOT=FILE writes the windowed run's last frame as a PNG.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "allocations.h"
#include "display.h"
#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reset.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/window/window.h"
#include "timing.h"

namespace {

using bench::Clock;
using bench::Micros;
// Ten full rows of 16, the layout BuildScene uses; the box width is made for 16 columns.
constexpr int kBalls = 160;
constexpr int kFrames = 300;

// Makes a child of the canvas with both anchors on the same point, given as fractions of the
// canvas, so that the size is set by the size delta alone.
engine::GameObject* Widget(engine::GameObject* canvas, glm::vec2 anchor, glm::vec2 size) {
    engine::GameObject* o = engine::engine().CreateGameObject("widget");
    o->transform().SetParent(&canvas->transform(), false);
    auto* rect = o->AddComponent<engine::RectTransform>();
    rect->SetAnchorMin(anchor);
    rect->SetAnchorMax(anchor);
    rect->SetSizeDelta(size);
    return o;
}

// Creates everything in the global engine and keeps no pointers, so it has to run after the reset
// in RunFrames, which would otherwise have the objects of an earlier run to deal with.
void BuildScene() {
    using namespace engine;
    GameObject* cameraObject = engine::engine().CreateGameObject("camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetLocalPosition({0.0f, 1.8f, -5.5f});
    cameraObject->AddComponent<Camera>();

    auto wallMaterial = std::make_shared<Material>();
    wallMaterial->SetColor({0.35f, 0.38f, 0.48f, 1.0f});
    // 16 columns of 0.16 plus 0.06 of room make an inner width of 2.62.
    const float width = 16 * 0.16f + 0.06f;
    // The floor's centre is half its thickness below zero, which puts its top at y = 0. The side
    // walls are moved out in the same way, so their inner faces stand at x = -1.31 and 1.31. The
    // extra 0.2 on the floor carries it under both walls.
    const struct {
        glm::vec3 centre, size;
    } walls[] = {{{0, -0.05f, 0}, {width + 0.2f, 0.1f, 0.3f}},
                 {{-width / 2 - 0.05f, 1.5f, 0}, {0.1f, 3.0f, 0.3f}},
                 {{width / 2 + 0.05f, 1.5f, 0}, {0.1f, 3.0f, 0.3f}}};
    for (const auto& wall : walls) {
        GameObject* w = engine::engine().CreateGameObject("wall");
        w->transform().SetLocalPosition(wall.centre);
        w->transform().SetLocalScale(wall.size);
        w->AddComponent<BoxCollider>();
        auto* mesh = w->AddComponent<MeshRenderer>();
        mesh->SetMesh(MeshKind::Box);
        mesh->SetSharedMaterial(wallMaterial);
    }
    const glm::vec4 colours[] = {{0.92f, 0.25f, 0.3f, 1},
                                 {0.2f, 0.75f, 0.35f, 1},
                                 {0.25f, 0.45f, 0.95f, 1},
                                 {0.98f, 0.78f, 0.15f, 1},
                                 {0.7f, 0.35f, 0.9f, 1}};
    std::vector<std::shared_ptr<Material>> materials;
    for (const glm::vec4& c : colours) {
        materials.push_back(std::make_shared<Material>());
        materials.back()->SetColor(c);
    }
    for (int i = 0; i < kBalls; ++i) {
        const int row = i / 16, column = i % 16;
        GameObject* ball = engine::engine().CreateGameObject("ball");
        // Balls 0.14 wide on a 0.16 grid start without touching. Odd rows are shifted by 0.04, so
        // the balls do not land squarely on top of each other. The last ball of an odd row is
        // centred at -1.31 + 0.1 + 2.4 + 0.04 = 1.23 and reaches 1.30, just inside the wall at
        // 1.31; a wider shift or a larger ball needs a wider box.
        ball->transform().SetLocalPosition(
            {-width / 2 + 0.1f + static_cast<float>(column) * 0.16f + static_cast<float>(row % 2) * 0.04f,
             0.3f + static_cast<float>(row) * 0.16f, 0.0f});
        ball->transform().SetLocalScale(glm::vec3(0.14f));
        ball->AddComponent<SphereCollider>();
        // The box has no front or back, so freezing z is what keeps the balls inside it.
        ball->AddComponent<Rigidbody>()->constraints(RigidbodyConstraints::FreezePositionZ);
        // The five materials are shared, 32 balls to each, and not copied per ball.
        ball->AddComponent<MeshRenderer>()->SetSharedMaterial(materials[static_cast<std::size_t>(i) % 5]);
    }

    GameObject* canvas = engine::engine().CreateGameObject("canvas");
    canvas->AddComponent<Canvas>();
    Widget(canvas, {0.5f, 0.95f}, {1080, 160})->AddComponent<Image>()->SetColor({0.1f, 0.12f, 0.2f, 0.8f});
    auto* level = Widget(canvas, {0.5f, 0.95f}, {600, 120})->AddComponent<Text>();
    level->SetText("Level 42");
    level->SetFontSize(72);
    for (int i = 0; i < 3; ++i) {
        auto* button =
            Widget(canvas, {0.2f + 0.3f * static_cast<float>(i), 0.08f}, {220, 220})->AddComponent<Image>();
        button->SetSprite(i == 0   ? "Sprite/Icon/home"
                          : i == 1 ? "Sprite/Icon/restart"
                                   : "Sprite/Icon/settings");
    }
    auto* count = Widget(canvas, {0.5f, 0.2f}, {800, 80})->AddComponent<Text>();
    count->SetText("0 / 120");
    count->SetFontSize(48);
}

// Runs and measures the scene for both benchmarks. The window and gl are null in the headless
// case; in the windowed case gl is the same object as the renderer, passed again for what the base
// interface is not used for here: draw calls and screenshots.
void RunFrames(benchmark::State& state, engine::Renderer& renderer, engine::window::Window* window,
               engine::GlRenderer* gl) {
    engine::ResetProcessState();
    BuildScene();
    engine::PhysicsWorld world;
    // The engine steps the world through this wrapper, which adds up the time spent, and the
    // renderer below is wrapped in the same way. That splits the frame's time without changes to
    // the engine.
    bench::TimedPhysics physics(world);
    engine::engine().SetPhysics(&physics);
    auto timed = std::make_shared<bench::TimedRenderer>(renderer);
    engine::SetRenderer(timed);

    std::optional<bench::FrameFinish> finish;
    // Made only when there is a window, since finishing GL work needs a context.
    if (window)
        finish.emplace();
    Clock::duration frames{}, present{};
    double drawCalls = 0;
    bench::FrameAllocations allocations;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (window)
            window->PumpEvents();
        // The allocation count covers RunFrame alone; event handling and presenting are timed but
        // their allocations are left out.
        allocations.BeginFrame();
        engine::engine().RunFrame(1.0f / 60.0f);
        allocations.EndFrame();
        const auto drawn = Clock::now();
        if (window) {
            // Presenting and waiting for GL both fall between drawn and end. Without the wait,
            // work the driver had only queued would be missing from this frame's time.
            window->Present();
            (*finish)();
        }
        const auto end = Clock::now();
        present += end - drawn;
        frames += end - start;
        drawCalls += gl ? gl->drawCalls() : 0;
    }
    // Present time is added to the time spent in the renderer, as it happens outside RunFrame and
    // the wrapper does not see it.
    bench::Report(state, frames, physics.spent, timed->spent + present);
    state.counters["draw_calls"] = drawCalls / static_cast<double>(state.iterations());
    // Not a mean like the others: the number of bodies still awake after the last frame, which
    // shows how far the pile has settled.
    state.counters["awake"] = world.awakeBodyCount();
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.total) / static_cast<double>(state.iterations());
    state.counters["driver_allocs_per_frame"] =
        static_cast<double>(allocations.driver) / static_cast<double>(state.iterations());

    if (const char* shot = std::getenv("TUMBRIX_BENCH_SCREENSHOT"); shot && gl) {
        std::string error;
        // Draws the scene once more, because the back buffer need not hold the picture after it
        // was presented. This is outside the timed loop and does not affect the results.
        gl->Render();
        if (!gl->Screenshot(shot, error))
            state.SkipWithError(error.c_str());
    }
    // The engine holds pointers to the wrappers, and the physics wrapper and its world are locals
    // of this function. They have to be detached before it returns, or the next run would start
    // with dangling pointers.
    engine::SetRenderer(nullptr);
    engine::engine().SetPhysics(nullptr);
    engine::ResetProcessState();
}

void BM_FrameHeadless(benchmark::State& state) {
    engine::NullRenderer renderer;
    RunFrames(state, renderer, nullptr, nullptr);
}
// The fixed count makes each run cover the same fall and settling. Left to choose, the library
// could run many more frames of a resting pile and pull the means down.
BENCHMARK(BM_FrameHeadless)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_FrameWindowed(benchmark::State& state) {
    const int samples = static_cast<int>(state.range(0));
    std::string error;
    // The display driver has to be chosen before the window is opened.
    if (!bench::UseDisplay(bench::Display::Offscreen, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::window::WindowSettings settings;
    // With vsync on, presenting could wait for the display and the measured time would be mostly
    // idle.
    settings.vsync = false;
    settings.multisamples = samples;
    auto window = engine::window::Window::Open(settings, error);
    // Without a window no renderer is tried, so the error from opening the window is kept for the
    // message below. Declared after the window, gl is also destroyed before it, while the window
    // still exists.
    std::unique_ptr<engine::GlRenderer> gl =
        window ? engine::GlRenderer::Create(&engine::window::Window::GetProcAddress, error) : nullptr;
    if (!gl) {
        state.SkipWithError(("no GL: " + error).c_str());
        return;
    }
    gl->SetDrawable(window->drawableSize());
    RunFrames(state, *gl, window.get(), gl.get());
}
// One run without multisampling and one with 4 samples per pixel.
BENCHMARK(BM_FrameWindowed)->Arg(0)->Arg(4)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
