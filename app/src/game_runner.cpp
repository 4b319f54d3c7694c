/*
 * Starts the engine, content and game, then runs frames until a time limit, a finished script, a
 * signal, the window or a failure ends the run. The slow disk services open aside while the script
 * and content are read, and they must be joined before the first scene loads. What lasts from
 * frame to frame sits in one shared Run, held by both the frame and the finish callback. Frame
 * sets a non-zero exit code to stop after a failure, and Finish writes the report, takes the
 * engine down and returns that code.
 */
#include "app/game_runner.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

#include "app/game_host.h"
#include "app/page_content.h"
#include "app/page_report.h"
#include "app/script.h"
#include "engine/audio/audio_backend.h"
#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/input/input.h"
#include "engine/outbox/outbox.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/application.h"
#include "engine/platform/deploy_config.h"
#include "engine/platform/device.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/renderer.h"
#include "engine/services/local_settings.h"
#include "engine/services/local_stand_ins.h"
#include "engine/ui/event_system.h"
#include "engine/ui/localization.h"
#include "engine/window/mixer_audio.h"
#include "engine/window/windowed_session.h"
#include "game/screens/url_opener.h"
#include "game/startup/game_content.h"
#include "game/startup/launcher.h"

namespace {

// The step of repeatable runs: 90 frames make 1.5 seconds of game time however fast the machine
// is.
constexpr float kFixedFrame = 1.0f / 60.0f;
// How long a paused headless run sleeps between looks at its script.
constexpr auto kPausedWait = std::chrono::milliseconds(50);
// Bad content and a failed script have their own exit codes, so a caller can tell them from the 1
// used for the other failures here.
constexpr int kContentError = 2;
constexpr int kScriptFailed = 3;

// The signal handler does nothing but set this flag. Frame looks at it before starting work, so a
// frame under way is completed and Finish still writes the report.
std::atomic<bool> gStop{false};

void OnSignal(int) {
    gStop = true;
}
// Without this a second run in the same process would stop at its first frame after an earlier
// signal.
const engine::ResetHook kResetStop{engine::ResetStage::Game, [] { gStop = false; }};

[[noreturn]] void StopForBadContent() {
    // _Exit runs no destructors or exit handlers, so the log has to be shut down by hand first.
    // Finish is not reached on this path and no report is written.
    spdlog::shutdown();
    std::_Exit(kContentError);
}

bool LoadContent(const std::filesystem::path& root) {
    if (const auto tags = engine::content::LoadTagsAndLayers(root / "ProjectSettings" / "TagsAndLayers.json");
        !tags) {
        engine::log::Error(tags.error().Text());
        return false;
    }
    auto loader = engine::content::Resources::MakeFileLoader(root);
    // Generated files have a root of their own, so the loader needs both.
    loader->AddRoot(engine::content::DefaultGeneratedContentRoot());
    RegisterGameContent(*loader);
    engine::content::Resources::SetLoader(loader);
    // Set once the loader is in place: from here a content error ends the process on the spot,
    // with the same code that RunGame returns when this function fails.
    engine::content::Resources::SetErrorHandler([](const std::string&) { StopForBadContent(); });
    std::error_code ec;
    // With an error code passed in, a missing folder gives an empty range instead of an exception,
    // and ec is examined after the loop. The file stem becomes the scene's name, so Launch.json is
    // loaded as "Launch".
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

// The tuning of the vendor SDKs' local stand-ins, from an optional stand_ins.toml in the data folder.
std::optional<engine::services::LocalStandInSettings> ReadStandInSettings(
    const std::filesystem::path& dataDir) {
    const auto file = dataDir / "stand_ins.toml";
    std::error_code ec;
    // A missing file means default settings, but one with errors stops the start, so that a typing
    // mistake does not pass for the defaults.
    if (!std::filesystem::exists(file, ec))
        return engine::services::LocalStandInSettings{};
    const auto load = engine::services::LoadLocalStandInSettings(file);
    for (const auto& error : load.errors)
        engine::log::Error(error);
    if (!load.ok())
        return std::nullopt;
    return load.settings;
}

// Nothing is returned both for a file that cannot be read and for one that does not parse; the
// reason is already logged, and RunGame ends with the script's exit code.
std::optional<ScriptParse> ReadScript(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::log::Error("the script " + file.string() + " cannot be read");
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    ScriptParse parsed = ParseScript(text.str(), file.string());
    if (!parsed.error.empty()) {
        engine::log::Error(parsed.error);
        return std::nullopt;
    }
    return parsed;
}

// Headless runs repeat by default; a player's launch draws afresh.
std::uint64_t ChooseSeed(const ProgramOptions& options) {
    if (options.seed)
        return *options.seed;
    if (options.headless)
        return 1;
    try {
        std::random_device entropy;
        // The first draw fills the upper 32 bits and the second the lower: draws of 1 and 2 give
        // 0x0000000100000002.
        return (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    } catch (const std::exception&) {
        // The random device may throw when the system offers no source; the clock then gives a
        // seed that still differs between launches.
        return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }
}

bool WriteReport(const std::filesystem::path& file, const std::string& json) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << json << "\n";
    // A stream that failed to open ignores the writes and stays failed, so this one test covers
    // opening and writing.
    if (!out)
        engine::log::Error("the report " + file.string() + " cannot be written");
    return static_cast<bool>(out);
}

// What a run keeps from one frame to the next.
struct Run {
    // A copy, so the run does not depend on the caller's options staying alive.
    const ProgramOptions options;
    engine::PhysicsWorld physics;
    std::unique_ptr<engine::window::WindowedSession> window;
    // Members are destroyed in reverse order, so the runner goes before the host it refers to.
    std::optional<GameHost> host;
    std::optional<ScriptRunner> runner;
    // Scripted, screenshot and recorded runs step at a fixed rate so that they repeat; play follows
    // the clock.
    bool fixedFrames = false;
    bool screenshotTaken = false;
    // The last value handed to the window layer; empty until there has been one.
    std::optional<bool> keepScreenOn;
    int exitCode = 0;

    explicit Run(const ProgramOptions& o) : options(o) {}

    bool StepScript() {
        // A run without a script counts as a success here. The callers set the exit code.
        if (runner && !runner->Step(engine::engine().time())) {
            engine::log::Error(runner->error());
            return false;
        }
        return true;
    }

    // One frame; false once the run is over.
    bool Frame() {
        auto& e = engine::engine();
        if (gStop)
            return false;
        // Tested before the frame, so the last frame may carry the time a little past the limit.
        if (options.untilSeconds && e.time() >= *options.untilSeconds)
            return false;
        // A time limit outranks the script: with both given, the run goes on to the limit after
        // the last action.
        if (!options.untilSeconds && runner && runner->finished())
            return false;
        if (window) {
            if (!window->BeginFrame())
                return false;
            // The launch scene sets these once; apply them when they change, not every frame.
            if (ScreenSettings::neverSleep != keepScreenOn) {
                keepScreenOn = ScreenSettings::neverSleep;
                engine::window::KeepScreenOn(*keepScreenOn);
            }
            window->SetTargetFrameRate(ScreenSettings::targetFrameRate);
        }
        if (e.paused()) {
            // In the background: no frame and no game time, only the script's wait to come back.
            if (!StepScript()) {
                // The game clock stands still while paused, so the time limit cannot end the run
                // here; a script failure has to.
                exitCode = kScriptFailed;
                return false;
            }
            if (window)
                window->WaitWhilePaused();
            else
                std::this_thread::sleep_for(kPausedWait);
            // Observe, the screenshot and EndFrame are skipped, as there was no frame.
            return true;
        }
        // Headless runs have no window to ask, and RunGame sets fixedFrames for them, so the
        // window is used only where there is one.
        e.RunFrame(fixedFrames ? kFixedFrame : window->frameSeconds());
        // This has to follow RunFrame, because it takes the frame number as already counted, and
        // come before the script's step, so that the script sees a level start or ending in the
        // frame it happened.
        host->Observe(e.time());
        // The next frame's sounds start where the stream has reached that frame's time.
        if (options.audioLockstep)
            engine::window::AdvanceAudioTo(e.time() + kFixedFrame);
        // A failure does not return at once: the frame is still closed with EndFrame before the
        // exit code ends the run.
        if (!StepScript())
            exitCode = kScriptFailed;
        // Game time is a sum of steps and can fall a hair short of the wanted moment; without the
        // small allowance the picture would come one frame late.
        if (window && !options.screenshot.empty() && !screenshotTaken &&
            e.time() + 1e-9 >= options.screenshotAt) {
            std::string error;
            // Set before the attempt, so that it is made once whatever comes of it.
            screenshotTaken = true;
            if (!window->Screenshot(options.screenshot, error)) {
                engine::log::Error(error);
                exitCode = 1;
            }
        }
        if (window)
            window->EndFrame();
        if (exitCode != 0)
            return false;
        // A run asked for nothing but a picture ends when it is taken; a script or a time limit
        // keeps it going.
        return !(screenshotTaken && !runner && !options.untilSeconds);
    }

    int Finish() {
        auto& e = engine::engine();
        engine::log::Info("stopped after " + std::to_string(e.frameCount()) + " frames, " +
                          std::to_string(e.time()) + " s of game time");
        // The report is written for failed runs too. Its own failure gives 1 only if no code is
        // set, so a failed script keeps its 3.
        if (!options.report.empty() && !WriteReport(options.report, host->ReportJson()) && exitCode == 0)
            exitCode = 1;
        // The page's function holds a pointer to the host, so it is withdrawn while the host still
        // exists. The report comes before this because it reads the live engine and game.
        ShowReportToPage(nullptr);
        // The physics world is a member of this run, so the engine must let go of it before the
        // run is destroyed.
        e.SetPhysics(nullptr);
        engine::Engine::Shutdown();
        window.reset();
        return exitCode;
    }
};

}  // namespace

int RunGame(const ProgramOptions& options) {
    // The GL driver is the longest part of opening the window: it loads while the rest starts.
    if (!options.headless)
        engine::window::PreloadGlDriver();
    auto& e = engine::engine();
    if (options.startTime)
        e.clock().SetStart(*engine::Clock::ParseLocal(options.startTime->c_str()), 0.0);
    const std::uint64_t seed = ChooseSeed(options);
    // Seeded before content and scenes load, so what they draw from this generator follows from
    // the one number.
    e.random().Seed(seed);
    engine::log::Info("random seed " + std::to_string(seed) + " (--seed " + std::to_string(seed) +
                      " draws the same again)");

    // The override must be set before the path is read back below, as the services opened later
    // use that path.
    if (!options.dataDir.empty())
        engine::platform::Application::SetPersistentDataPath(options.dataDir);
    const std::filesystem::path dataDir = engine::platform::Application::persistentDataPath();
    std::error_code ec;
    // A folder that already exists is not an error and leaves ec clear.
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        engine::log::Error("cannot create the data folder " + dataDir.string() + ": " + ec.message());
        return 1;
    }
    const auto deployment = engine::platform::Deployment::LoadAtStart(options.config);
    for (const auto& error : deployment.errors)
        engine::log::Error(error);
    if (!deployment.ok())
        return 1;
    const auto standInSettings = ReadStandInSettings(dataDir);
    if (!standInSettings)
        return 1;
    // The outbox, the preferences store and the stand-ins mostly wait for the disk: they open, in
    // that order, while the window does, and are ready before the first frame. None touches the
    // engine as it opens, and nothing on this thread posts before they are joined.
    std::optional<engine::services::LocalStandIns> standIns;
    // The work uses these locals by reference, so standIns must not be read until opening.get()
    // has returned; that call also passes on an exception thrown while opening.
    std::future<void> opening = engine::RunAside([&dataDir, &standIns, &standInSettings] {
        engine::Outbox::Open(dataDir);
        engine::PlayerPrefs::Open(dataDir);
        standIns = engine::services::InstallLocalStandIns(dataDir, *standInSettings);
    });
    std::optional<ScriptParse> script;
    // No script at all is fine and leaves this empty; a script that was named but cannot be used
    // ends the start.
    if (!options.script.empty() && !(script = ReadScript(options.script)))
        return kScriptFailed;

    const std::filesystem::path contentRoot = engine::content::DefaultContentRoot();
    std::string pageError;
    // Made before LoadContent, so that the files are there when the loader takes in the generated
    // root.
    if (!MakePageContent(engine::content::DefaultGeneratedContentRoot(), pageError)) {
        engine::log::Error(pageError);
        return kContentError;
    }
    if (!LoadContent(contentRoot))
        return kContentError;
    const std::string firstScene = options.sdkTest ? "SDKTest" : "Launch";
    // Headless runs draw through the null renderer, so decoding pictures ahead would be wasted
    // work.
    if (!options.headless)
        engine::GlRenderer::DecodeAhead(
            engine::content::SceneSprites(contentRoot / "Scenes" / (firstScene + ".json")));
    engine::Localization::Load();
    const auto locale = engine::platform::PreferredLocale(engine::platform::ProcessEnvironment());
    // Language "en" with region "US" gives "en_US"; without a region it is "en".
    engine::Localization::SetLanguage(locale.region.empty() ? locale.language
                                                            : locale.language + "_" + locale.region);

    // On the heap and shared: the engine keeps a pointer to its physics world, and both loop
    // callbacks hold on to it.
    auto run = std::make_shared<Run>(options);
    e.SetPhysics(&run->physics);
    engine::Input::Install();
    engine::EventSystem::Install();
    if (options.headless) {
        engine::SetRenderer(std::make_shared<engine::NullRenderer>());
        engine::Audio::SetBackend(std::make_shared<engine::SilentAudioBackend>());
    } else {
        std::string error;
        run->window = engine::window::WindowedSession::Start({}, error);
        if (!run->window) {
            engine::log::Error("no window: " + error + " (run with --headless, or under xvfb-run)");
            return 1;
        }
        opening.get();
        run->window->SetAdNetwork(standIns->ads.get());
        run->window->SetHaptics(standIns->haptics.get());
        if (options.audioLockstep) {
            // The stream must be there before it can be held; from then on Frame moves it forward
            // a step at a time.
            run->window->WaitForAudio();
            engine::window::HoldAudioToGameTime();
        }
        UrlOpener::SetHandler([](const std::string& url) {
            std::string why;
            if (!engine::window::OpenUrl(url, why))
                engine::log::Warn("cannot open " + url + ": " + why);
        });
    }
    // A future can be collected once. With a window that has happened above and valid() is false;
    // a headless run joins here, before the first scene can use the services.
    if (opening.valid())
        opening.get();
    if (!e.LoadScene(firstScene))
        return kContentError;

    // The host sets its observers as it is built, so the report holds the posts and sounds from
    // here on.
    run->host.emplace(*standIns);
    if (run->window) {
        run->host->SetScreenshooter(
            [window = run->window.get()](const std::filesystem::path& file, std::string& error) {
                return window->Screenshot(file, error);
            });
        // A script backgrounds the app the way minimising the window does; the event is handled at
        // once, so that the script's next action starts at the same frame as in a headless run.
        run->host->SetBackgrounder([window = run->window.get()](bool background) {
            window->window().PostMinimized(background);
            window->window().PumpEvents();
        });
    }
    // The page sees the report and which of the script's states the game is in.
    ShowReportToPage([host = &*run->host] {
        // The summary is parsed again to add an inState object with one true or false for each
        // script state; the report file does not have it.
        auto summary = nlohmann::json::parse(host->ReportJson());
        for (const std::string_view state : kScriptStates)
            summary["inState"][std::string(state)] = host->InState(state);
        return summary.dump();
    });
    // The runner keeps a reference to the host, so the host has to be in place first.
    if (script)
        run->runner.emplace(script->actions, options.script.string(), *run->host);
    // One of these four is enough to leave the real clock, and the headless case is required
    // because Frame would otherwise ask a missing window for the time.
    run->fixedFrames =
        options.headless || run->runner || !options.screenshot.empty() || options.audioLockstep;

    // Set last, so an interrupt during the start still ends the process in the system's default
    // way.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    return engine::RunFrameLoop([run] { return run->Frame(); }, [run] { return run->Finish(); });
}
