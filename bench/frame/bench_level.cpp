// Wall time of a frame of the game itself on its most crowded level, level 32 (161 balls): the
// shipped launch and game scenes, the level built behind the home screen, play started and the
// level's stored solution tapped, the balls pouring into the cup.
//
// BM_LevelHeadless/L     the null renderer (headless runs)
// BM_LevelWindowed/L/W   the game's window session on SDL's offscreen driver (software GL, no vsync)
//                        at W pixels wide, portrait 9:16; skipped without GL
// BM_LevelX11/L/W        the same in a window on the X display (Xvfb with Mesa's software
//                        rasteriser here); skipped with a message when DISPLAY is unset
//
// Each iteration is one frame of 1/60 s from the first tap on, timed until GL has finished it (what
// a window waits for before it shows a frame). Counters, means per frame: physics_us, render_us
// (drawing, presenting and finishing), logic_us (the rest: game scripts, scheduler, tweens, UI,
// input), present_us (the share of render_us spent presenting and finishing: the rasteriser at
// work); cpu_us, CPU time of all threads (the rasteriser's too: what a loaded machine's wall time
// hides); p95_us, the frame time 95 % of the frames stay within; rss_growth_mb, resident memory
// gained over the run (frames piling up unfinished would show here); balls; won (1 once the
// solution has won the level); allocs_per_frame, the program's heap allocations through operator
// new per frame of the level in play once it is warm (from its tenth frame to the one before the
// result screen opens), and alloc_frames, the frames that made any: zero;
// driver_allocs_per_frame, the GL driver's own in those frames (told apart by their call stacks).
// Level 10 taps its bomb first, so that its frames hold a blast, and its win raises an event.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "allocations.h"
#include "app/game_host.h"
#include "app/script.h"
#include "display.h"
#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/renderer.h"
#include "engine/services/local_stand_ins.h"
#include "engine/ui/event_system.h"
#include "engine/ui/localization.h"
#include "engine/window/windowed_session.h"
#include "game/gameplay/game_manager.h"
#include "game/profile/keys_helper.h"
#include "game/runtime/sound_manager.h"
#include "game/startup/game_content.h"
#include "timing.h"

namespace {

using bench::Clock;
constexpr int kLevelFrames = 600;
constexpr float kFrame = 1.0f / 60.0f;

bool LoadContent(std::string& error) {
    const auto root = engine::content::DefaultContentRoot();
    if (const auto tags = engine::content::LoadTagsAndLayers(root / "ProjectSettings" / "TagsAndLayers.json");
        !tags) {
        error = tags.error().Text();
        return false;
    }
    auto loader = engine::content::Resources::MakeFileLoader(root);
    loader->AddRoot(engine::content::DefaultGeneratedContentRoot());
    RegisterGameContent(*loader);
    engine::content::Resources::SetLoader(loader);
    for (const auto& entry : std::filesystem::directory_iterator(root / "Scenes"))
        if (entry.path().extension() == ".json")
            engine::content::RegisterSceneFile(entry.path().stem().string(), entry.path());
    return engine::Localization::Load();
}

// Runs frames until the script is done or `limit` frames have gone; false on a script error.
bool PlayUntilDone(ScriptRunner& runner, GameHost& host, engine::window::WindowedSession* window, int limit,
                   std::string& error) {
    auto& e = engine::engine();
    for (int i = 0; i < limit && !runner.finished(); ++i) {
        if (window)
            window->BeginFrame();
        e.RunFrame(kFrame);
        host.Observe(e.time());
        if (!runner.Step(e.time())) {
            error = runner.error();
            return false;
        }
        if (window)
            window->EndFrame();
    }
    if (!runner.finished())
        error = "the script did not finish in " + std::to_string(limit) + " frames";
    return runner.finished();
}

// Frames of play before a level counts as warm: its first contacts and Starts have been.
constexpr int kWarmFrames = 10;

// The level is being played, or has ended and the result screen has not opened yet.
bool LevelInPlay() {
    const GameManager* manager = GameManager::Instance();
    return manager && (manager->gameState == GameState::Gaming ||
                       (manager->gameState == GameState::End && !manager->UIResultShowing));
}

// The window's size for a case's width argument: portrait, 9:16.
glm::ivec2 PortraitSize(std::int64_t width) {
    return {static_cast<int>(width), static_cast<int>(width) * 16 / 9};
}

void RunLevel(benchmark::State& state, std::optional<bench::Display> display) {
    const int level = static_cast<int>(state.range(0));
    std::string error;
    if (display && !bench::UseDisplay(*display, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::ResetProcessState();
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("tumbrix-bench-level-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::platform::Application::SetPersistentDataPath(dataDir);
    engine::PlayerPrefs::Open(dataDir);
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, level);
    auto standIns = engine::services::InstallLocalStandIns(dataDir);
    if (!LoadContent(error)) {
        state.SkipWithError(("content: " + error).c_str());
        return;
    }

    engine::PhysicsWorld world;
    bench::TimedPhysics physics(world);
    engine::engine().SetPhysics(&physics);
    engine::Input::Install();
    engine::EventSystem::Install();
    std::unique_ptr<engine::window::WindowedSession> window;
    engine::NullRenderer nullRenderer;
    std::shared_ptr<bench::TimedRenderer> timed;
    if (display) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The case's size, not the one a run of the game may have asked for.
        unsetenv("TUMBRIX_WINDOW_SIZE");
        engine::window::WindowSettings settings;
        settings.vsync = false;
        settings.size = PortraitSize(state.range(1));
        window = engine::window::WindowedSession::Start(settings, error);
        if (!window) {
            state.SkipWithError(("no GL: " + error).c_str());
            return;
        }
        window->SetAdNetwork(standIns.ads.get());
        window->SetTargetFrameRate(0);
        timed = std::make_shared<bench::TimedRenderer>(window->renderer());
    } else {
        timed = std::make_shared<bench::TimedRenderer>(nullRenderer);
    }
    engine::SetRenderer(timed);
    if (!engine::engine().LoadScene("Launch")) {
        state.SkipWithError("the launch scene did not load");
        return;
    }

    GameHost host(standIns);
    // The runner's own notes of the sounds are not the game's frame.
    SoundManager::SetStartObserver({});
    ScriptRunner start(
        ParseScript("wait-until home 60\nclick UIHome/Bg\nwait-until gaming\n", "start").actions, "start",
        host);
    if (!PlayUntilDone(start, host, window.get(), 60 * 60, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScriptRunner play(ParseScript("play-solution\n", "play").actions, "play", host);
    std::optional<bench::FrameFinish> finish;
    if (window)
        finish.emplace();
    physics.spent = timed->spent = {};
    Clock::duration frames{}, present{};
    bench::FrameTimes times(kLevelFrames);
    const double residentBefore = bench::ResidentMegabytes();
    const auto cpuBefore = bench::ProcessCpu();
    bench::FrameAllocations allocations;
    auto& e = engine::engine();
    int frame = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        if (window)
            window->BeginFrame();
        const bool warm = frame++ >= kWarmFrames && LevelInPlay();
        if (warm)
            allocations.BeginFrame();
        e.RunFrame(kFrame);
        if (warm)
            allocations.EndFrame(LevelInPlay());
        host.Observe(e.time());
        if (!play.finished() && !play.Step(e.time()))
            state.SkipWithError(play.error().c_str());
        const auto drawn = Clock::now();
        if (window) {
            window->EndFrame();
            (*finish)();
        }
        const auto end = Clock::now();
        present += end - drawn;
        frames += end - begin;
        times.Add(end - begin);
    }
    const double n = static_cast<double>(state.iterations());
    bench::Report(state, frames, physics.spent, timed->spent + present);
    state.counters["present_us"] = bench::Micros(present) / n;
    state.counters["cpu_us"] = bench::Micros(bench::ProcessCpu() - cpuBefore) / n;
    state.counters["p95_us"] = times.Percentile(0.95);
    state.counters["rss_growth_mb"] = bench::ResidentMegabytes() - residentBefore;
    state.counters["balls"] = static_cast<double>(world.dynamicBodyCount());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations.total) / n;
    state.counters["alloc_frames"] = static_cast<double>(allocations.framesAllocating);
    state.counters["driver_allocs_per_frame"] = static_cast<double>(allocations.driver) / n;
    // The solution must have won the level, or the frames measured are not the ones meant.
    state.counters["won"] = nlohmann::json::parse(host.ReportJson())["levelsWon"].get<double>();

    engine::SetRenderer(nullptr);
    window.reset();
    engine::engine().SetPhysics(nullptr);
    engine::ResetProcessState();
    std::filesystem::remove_all(dataDir);
}

void BM_LevelHeadless(benchmark::State& state) {
    RunLevel(state, std::nullopt);
}
BENCHMARK(BM_LevelHeadless)->Arg(32)->Arg(10)->Iterations(kLevelFrames)->Unit(benchmark::kMicrosecond);

// Phone size, and the reference canvas's own.
void BM_LevelWindowed(benchmark::State& state) {
    RunLevel(state, bench::Display::Offscreen);
}
BENCHMARK(BM_LevelWindowed)
    ->Args({32, 540})
    ->Args({32, 1080})
    ->Args({10, 540})
    ->Iterations(kLevelFrames)
    ->Unit(benchmark::kMicrosecond);

// After the offscreen cases: X11 may refuse a display reopened in the same process.
void BM_LevelX11(benchmark::State& state) {
    RunLevel(state, bench::Display::X11);
}
BENCHMARK(BM_LevelX11)
    ->Args({32, 540})
    ->Args({32, 1080})
    ->Iterations(kLevelFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
