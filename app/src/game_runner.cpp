#include "app/game_runner.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <csignal>
#include <system_error>

#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/deploy_config.h"
#include "engine/prefs/player_prefs.h"
#include "game/runtime/runtime_components.h"

namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr int kContentError = 2;

std::atomic<bool> gStop{false};

void OnSignal(int) { gStop = true; }

[[noreturn]] void StopForBadContent() {
    spdlog::shutdown();
    std::_Exit(kContentError);
}

bool LoadContent(const std::filesystem::path& root) {
    std::string error;
    if (!engine::content::LoadTagsAndLayers(root / "ProjectSettings" / "TagsAndLayers.json", error)) {
        engine::log::Error(error);
        return false;
    }
    auto loader = engine::content::Resources::MakeFileLoader(root);
    loader->AddRoot(engine::content::DefaultGeneratedContentRoot());
    engine::content::Resources::SetLoader(loader);
    engine::content::Resources::SetErrorHandler([](const std::string&) { StopForBadContent(); });
    RegisterRuntimeComponents();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root / "Scenes", ec)) {
        if (entry.path().extension() == ".json") {
            engine::content::RegisterSceneFile(entry.path().stem().string(), entry.path());
        }
    }
    if (ec) {
        engine::log::Error("content folder " + root.string() + " has no Scenes: " + ec.message());
        return false;
    }
    return true;
}

}  // namespace

int RunGame(const ProgramOptions& options) {
    if (!options.headless) {
        engine::log::Error("this build has no window yet; run with --headless");
        return 1;
    }
    auto& e = engine::engine();
    if (options.startTime) e.clock().SetStart(*engine::Clock::ParseLocal(options.startTime->c_str()), 0.0);
    e.random().Seed(options.seed.value_or(1));

    if (!options.dataDir.empty()) engine::platform::Application::SetPersistentDataPath(options.dataDir);
    const std::filesystem::path dataDir = engine::platform::Application::persistentDataPath();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        engine::log::Error("cannot create the data folder " + dataDir.string() + ": " + ec.message());
        return 1;
    }
    const auto deployment = engine::platform::Deployment::LoadAtStart(options.config);
    for (const auto& error : deployment.errors) engine::log::Error(error);
    if (!deployment.ok()) return 1;
    engine::PlayerPrefs::Open(dataDir);

    const std::filesystem::path contentRoot = engine::content::DefaultContentRoot();
    if (!LoadContent(contentRoot)) return kContentError;
    if (!e.LoadScene("Launch")) return kContentError;

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!gStop) {
        if (options.untilSeconds && e.time() >= *options.untilSeconds) break;
        e.RunFrame(kHeadlessFrame);
    }
    engine::log::Info("stopped after " + std::to_string(e.frameCount()) + " frames, " +
                      std::to_string(e.time()) + " s of game time");
    engine::Engine::Shutdown();
    return 0;
}
