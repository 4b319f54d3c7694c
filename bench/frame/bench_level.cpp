// CPU time of a frame of the game itself on its most crowded level, level 32 (161 balls): the
// shipped launch and game scenes, the level built behind the home screen, play started and the
// level's stored solution tapped, the balls pouring into the cup.
//
// BM_LevelHeadless/L  the null renderer (headless runs)
// BM_LevelWindowed/L  the game's window session on SDL's offscreen driver (software GL, no vsync,
//                     540 x 960 unless TUMBRIX_WINDOW_SIZE says otherwise); skipped without GL
//
// Each iteration is one frame of 1/60 s from the first tap on; counters as in bench_frame:
// physics_us, render_us (drawing and presenting), logic_us (the rest: game scripts, scheduler,
// tweens, UI, input), present_us (the share of render_us spent presenting: the software
// rasteriser finishing the frame), balls, won (1 once the solution has won the level).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/game_host.h"
#include "app/script.h"
#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/renderer.h"
#include "engine/services/local_stand_ins.h"
#include "engine/ui/event_system.h"
#include "engine/ui/localization.h"
#include "engine/window/windowed_session.h"
#include "game/profile/keys_helper.h"
#include "game/startup/game_content.h"
#include "timing.h"

namespace {

using bench::Clock;
constexpr int kFrames = 600;
constexpr float kFrame = 1.0f / 60.0f;

bool LoadContent(std::string& error) {
    const auto root = engine::content::DefaultContentRoot();
    if (!engine::content::LoadTagsAndLayers(root / "ProjectSettings" / "TagsAndLayers.json", error))
        return false;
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

void RunLevel(benchmark::State& state, bool windowed) {
    const int level = static_cast<int>(state.range(0));
    ResetGameSingletons();
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("tumbrix-bench-level-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::platform::Application::SetPersistentDataPath(dataDir);
    engine::PlayerPrefs::Open(dataDir);
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, level);
    auto standIns = engine::services::InstallLocalStandIns(dataDir);
    std::string error;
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
    if (windowed) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::window::WindowSettings settings;
        settings.vsync = false;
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
    ScriptRunner start(
        ParseScript("wait-until home 60\nclick UIHome/Bg\nwait-until gaming\n", "start").actions, "start",
        host);
    if (!PlayUntilDone(start, host, window.get(), 60 * 60, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScriptRunner play(ParseScript("play-solution\n", "play").actions, "play", host);
    physics.spent = timed->spent = {};
    Clock::duration frames{}, present{};
    auto& e = engine::engine();
    for (auto _ : state) {
        const auto begin = Clock::now();
        if (window)
            window->BeginFrame();
        e.RunFrame(kFrame);
        host.Observe(e.time());
        if (!play.finished() && !play.Step(e.time()))
            state.SkipWithError(play.error().c_str());
        const auto drawn = Clock::now();
        if (window)
            window->EndFrame();
        present += Clock::now() - drawn;
        frames += Clock::now() - begin;
    }
    bench::Report(state, frames, physics.spent, timed->spent + present);
    state.counters["present_us"] = bench::Micros(present) / static_cast<double>(state.iterations());
    state.counters["balls"] = static_cast<double>(world.dynamicBodyCount());
    // The solution must have won the level, or the frames measured are not the ones meant.
    state.counters["won"] = nlohmann::json::parse(host.ReportJson())["levelsWon"].get<double>();

    engine::SetRenderer(nullptr);
    window.reset();
    engine::engine().SetPhysics(nullptr);
    ResetGameSingletons();
    engine::PlayerPrefs::ResetForTests();
    std::filesystem::remove_all(dataDir);
}

void BM_LevelHeadless(benchmark::State& state) {
    RunLevel(state, false);
}
BENCHMARK(BM_LevelHeadless)->Arg(32)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_LevelWindowed(benchmark::State& state) {
    RunLevel(state, true);
}
BENCHMARK(BM_LevelWindowed)->Arg(32)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
