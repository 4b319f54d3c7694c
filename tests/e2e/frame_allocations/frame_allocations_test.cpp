// Once a level is warm, no frame of the game allocates on the heap, headless or drawn in a window,
// its blasts, splits and win included, and play reads nothing from the content. Every operator new
// of this program is counted (support/allocation_count.h), the GL driver's own apart; the first few
// allocations of a counted frame keep their call stacks for the failure message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <typeindex>
#include <vector>

#include "app/game_host.h"
#include "app/script.h"
#include "engine/audio/audio_backend.h"
#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/action.h"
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
#include "game/runtime/plexo_assets.h"
#include "game/runtime/sound_manager.h"
#include "game/startup/game_content.h"
#include "support/allocation_count.h"
#include "support/program_runner.h"

#if TUMBRIX_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using test_support::AllocationCount;
using test_support::AllocationTally;
using test_support::CountedStacks;

constexpr float kFrame = 1.0f / 60.0f;
// Frames of play before counting starts: the level's first contacts and Starts have been.
constexpr int kWarmFrames = 10;

// The content loader of the game, noting every path it is asked for.
class NotingLoader : public engine::content::ResourceLoader {
  public:
    explicit NotingLoader(std::shared_ptr<engine::content::ResourceLoader> inner)
        : inner_(std::move(inner)) {}
    std::shared_ptr<engine::content::Asset> Load(std::string_view path, std::type_index type) override {
        if (noting)
            loads.emplace_back(path);
        return inner_->Load(path, type);
    }
    bool noting = false;
    std::vector<std::string> loads;

  private:
    std::shared_ptr<engine::content::ResourceLoader> inner_;
};

bool LoadContent(std::shared_ptr<NotingLoader>& noting, std::string& error) {
    const auto root = engine::content::DefaultContentRoot();
    if (auto tags = engine::content::LoadTagsAndLayers(root / "ProjectSettings" / "TagsAndLayers.json");
        !tags) {
        error = tags.error().Text();
        return false;
    }
    auto loader = engine::content::Resources::MakeFileLoader(root);
    loader->AddRoot(engine::content::DefaultGeneratedContentRoot());
    RegisterGameContent(*loader);
    noting = std::make_shared<NotingLoader>(loader);
    engine::content::Resources::SetLoader(noting);
    for (const auto& entry : std::filesystem::directory_iterator(root / "Scenes"))
        if (entry.path().extension() == ".json")
            engine::content::RegisterSceneFile(entry.path().stem().string(), entry.path());
    return engine::Localization::Load();
}

// The software GL driver keeps memory past its unloading that the leak checker cannot name; the
// windowed program runs leave leak checks off for the same reason. The headless cases keep them.
class DriverLeaksIgnored {
  public:
    DriverLeaksIgnored() {
#if TUMBRIX_SANITIZED
        __lsan_disable();
#endif
    }
    ~DriverLeaksIgnored() {
#if TUMBRIX_SANITIZED
        __lsan_enable();
#endif
    }
    DriverLeaksIgnored(const DriverLeaksIgnored&) = delete;
    DriverLeaksIgnored& operator=(const DriverLeaksIgnored&) = delete;
};

// The shipped game in this process, on a fresh data folder, at a stored level.
class FrameAllocations : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetProcessState();
        engine::platform::Application::SetPersistentDataPath(dir_.path());
        engine::PlayerPrefs::Open(dir_.path());
        standIns_ = engine::services::InstallLocalStandIns(dir_.path());
        std::string error;
        ASSERT_TRUE(LoadContent(loader_, error)) << error;
        engine::engine().SetPhysics(&world_);
        engine::Input::Install();
        engine::EventSystem::Install();
    }
    void TearDown() override {
        host_.reset();
        SoundManager::SetStartObserver({});
        engine::SetRenderer(nullptr);
        window_.reset();
        driverLeaks_.reset();
        engine::engine().SetPhysics(nullptr);
        engine::ResetProcessState();
    }

    // Opens the game's window on SDL's offscreen driver; false when no GL context can be made.
    bool OpenWindow() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        unsetenv("TUMBRIX_WINDOW_SIZE");
        engine::window::WindowSettings settings;
        settings.vsync = false;
        settings.size = {270, 480};
        std::string error;
        driverLeaks_.emplace();
        window_ = engine::window::WindowedSession::Start(settings, error);
        if (!window_)
            return false;
        window_->SetAdNetwork(standIns_.ads.get());
        window_->SetTargetFrameRate(0);
        return true;
    }

    // Opens the game at `level` and plays until the level is in play; false with a failure noted.
    void StartLevel(int level) {
        engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, level);
        if (!window_) {
            engine::SetRenderer(std::make_shared<engine::NullRenderer>());
            engine::Audio::SetBackend(std::make_shared<engine::SilentAudioBackend>());
        }
        ASSERT_TRUE(engine::engine().LoadScene("Launch"));
        host_ = std::make_unique<GameHost>(standIns_);
        // The runner's own notes of the sounds are not the game's frame.
        SoundManager::SetStartObserver({});
        ScriptRunner start(
            ParseScript("wait-until home 60\nclick UIHome/Bg\nwait-until gaming\n", "start").actions, "start",
            *host_);
        for (int i = 0; i < 60 * 60 && !start.finished(); ++i) {
            Frame();
            ASSERT_TRUE(start.Step(engine::engine().time())) << start.error();
        }
        ASSERT_TRUE(start.finished());
        play_.emplace(ParseScript("play-solution\n", "play").actions, "play", *host_);
    }

    // One frame of the game as the runner drives it, then the script's turn.
    void Frame() {
        if (window_)
            window_->BeginFrame();
        engine::engine().RunFrame(kFrame);
        if (window_)
            window_->EndFrame();
    }
    void PlayStep() {
        host_->Observe(engine::engine().time());
        if (play_ && !play_->finished()) {
            ASSERT_TRUE(play_->Step(engine::engine().time())) << play_->error();
        }
    }

    // Plays `frames` frames and counts the allocations of each; the first frame that allocates
    // fails with where its allocations came from.
    void ExpectNoAllocations(int frames, const char* what) {
        for (int i = 0; i < frames; ++i) {
            AllocationCount count;
            Frame();
            const AllocationTally n = count.Take();
            ASSERT_EQ(n.program + n.driver, 0) << what << ", frame " << i << " of play: " << n.program
                                               << " allocations, " << n.driver << " of them the GL driver's\n"
                                               << CountedStacks();
            PlayStep();
            if (HasFatalFailure())
                return;
        }
    }

    // What a play-through of a level's solution allocated, frame by frame, from the end of the
    // warm-up to the frame the result screen opens on.
    struct PlayThrough {
        int played = 0;
        bool won = false;
        AllocationTally total;
        std::string programFrames;  // " frame:count" for each frame on which the program allocated
        std::string driverFrames;   // the same for the GL driver
        long mostInAFrame = 0;
        std::string stacks;  // where the frame on which the program allocated most did

        std::string Describe() const {
            return std::to_string(total.program) + " allocations (" + std::to_string(total.programBytes) +
                   " bytes) in " + std::to_string(played) + " frames, at (frame:count)" + programFrames +
                   "; the GL driver's: " + std::to_string(total.driver) + ", at" + driverFrames + "\n" +
                   stacks;
        }
    };

    // Plays the level's solution to its win and on until the result screen opens, counting every
    // frame's allocations; the frame that opens the result screen belongs to the next screen, not
    // to the level, and is not counted. A tenth level's win raises an event, whose record is written
    // as JSON, handed to the event server and logged by the social and messaging stand-ins, all in
    // memory kept for it.
    void PlaySolutionCounting(PlayThrough& out) {
        constexpr int kMaxFrames = 60 * 60;
        std::ostringstream programFrames, driverFrames;
        auto playing = [] {
            const GameManager* manager = GameManager::Instance();
            return manager && (manager->gameState == GameState::Gaming ||
                               (manager->gameState == GameState::End && !manager->UIResultShowing));
        };
        for (; out.played < kMaxFrames && playing(); ++out.played) {
            AllocationCount count;
            Frame();
            const AllocationTally n = count.Take();
            if (!playing())
                break;
            out.won = out.won || GameManager::Instance()->gameState == GameState::End;
            if (n.program > 0)
                programFrames << " " << out.played << ":" << n.program;
            if (n.driver > 0)
                driverFrames << " " << out.played << ":" << n.driver;
            if (n.program > out.mostInAFrame) {
                out.mostInAFrame = n.program;
                out.stacks = CountedStacks();
            }
            out.total += n;
            ASSERT_NO_FATAL_FAILURE(PlayStep());
        }
        out.programFrames = programFrames.str();
        out.driverFrames = driverFrames.str();
        ASSERT_NE(GameManager::Instance(), nullptr);
        ASSERT_TRUE(out.won && GameManager::Instance()->isWin) << "the solution did not win";
    }

    void Warm() {
        for (int i = 0; i < kWarmFrames; ++i) {
            Frame();
            ASSERT_NO_FATAL_FAILURE(PlayStep());
        }
    }

    test_support::TempDir dir_{"frame-allocations"};
    std::shared_ptr<NotingLoader> loader_;
    engine::services::LocalStandIns standIns_;
    engine::PhysicsWorld world_;
    std::optional<DriverLeaksIgnored> driverLeaks_;
    std::unique_ptr<engine::window::WindowedSession> window_;
    std::unique_ptr<GameHost> host_;
    std::optional<ScriptRunner> play_;
};

// Frames of level 10 before its solution's first tap, at 0.5 s: the level is built, its balls are
// made and resting, the in-game bar is up.
constexpr int kSteadyFrames = 15;

TEST_F(FrameAllocations, SteadyHeadlessFramesAllocateNothing) {
    ASSERT_NO_FATAL_FAILURE(StartLevel(10));
    ASSERT_NO_FATAL_FAILURE(Warm());
    ASSERT_NO_FATAL_FAILURE(ExpectNoAllocations(kSteadyFrames, "headless"));
}

// The same game drawn in a window on SDL's offscreen driver: meshes, balls, the canvas and its texts.
TEST_F(FrameAllocations, SteadyWindowedFramesAllocateNothing) {
    if (!OpenWindow())
        GTEST_SKIP() << "no GL context";
    ASSERT_NO_FATAL_FAILURE(StartLevel(10));
    ASSERT_NO_FATAL_FAILURE(Warm());
    ASSERT_NO_FATAL_FAILURE(ExpectNoAllocations(kSteadyFrames, "windowed"));
}

// Shipped levels played through their stored solutions, from a warm level to the result screen:
// their pours, colour pops, splits on spikes and blasts, and the win with its events. Level 10 taps
// its bomb first and its win is a tenth level's; 32 pours the most balls; 58 splits balls on its
// spikes; 25 sets off both its bombs. Nothing of the program may allocate, and neither may the GL
// driver on its own: the software rasteriser compiles each new draw state on first use, and the
// level's build has the effects' drawn once.
struct PlayThroughCase {
    int level;
    bool windowed;
};

void PrintTo(const PlayThroughCase& c, std::ostream* out) {
    *out << (c.windowed ? "windowed" : "headless") << " level " << c.level;
}

class PlayThroughTheSolution : public FrameAllocations,
                               public ::testing::WithParamInterface<PlayThroughCase> {};

TEST_P(PlayThroughTheSolution, AllocatesNothing) {
    const PlayThroughCase& c = GetParam();
    if (c.windowed && !OpenWindow())
        GTEST_SKIP() << "no GL context";
    ASSERT_NO_FATAL_FAILURE(StartLevel(c.level));
    ASSERT_NO_FATAL_FAILURE(Warm());
    PlayThrough play;
    ASSERT_NO_FATAL_FAILURE(PlaySolutionCounting(play));
    EXPECT_EQ(play.total.program, 0) << play.Describe();
    EXPECT_EQ(play.total.driver, 0) << "a draw state the level's build did not prepare: " << play.Describe();
    RecordProperty("driver_allocations", static_cast<int>(play.total.driver));
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, PlayThroughTheSolution, ::testing::ValuesIn([] {
                             std::vector<PlayThroughCase> cases;
                             for (bool windowed : {false, true})
                                 for (int level : {10, 32, 58, 25})
                                     cases.push_back({level, windowed});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<PlayThroughCase>& info) {
                             return std::string(info.param.windowed ? "windowed" : "headless") + "_level" +
                                    std::to_string(info.param.level);
                         });

// Level 10's solution taps the bomb first: its sound and its smoke were loaded with the level, so
// neither the blast nor the pour after it waits for the disk.
TEST_F(FrameAllocations, PlayThroughABlastReadsNothingFromTheContent) {
    ASSERT_NO_FATAL_FAILURE(StartLevel(10));
    int blasts = 0;
    SoundManager::SetStartObserver(
        [&blasts](const std::string& name) { blasts += name == PlexoAssets::SOUND_Bomb ? 1 : 0; });
    loader_->noting = true;
    for (int i = 0; i < 180; ++i) {
        Frame();
        ASSERT_NO_FATAL_FAILURE(PlayStep());
    }
    loader_->noting = false;
    EXPECT_EQ(blasts, 1) << "the frames must hold the blast";
    EXPECT_EQ(loader_->loads, std::vector<std::string>{});
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance()->gameState, GameState::Gaming);
}

// Routines begun and ended over and over, as sounds and delays are in play, reuse their memory.
class Waiter : public engine::ComponentOf<Waiter> {
  public:
    void Begin(int frames) { StartCoroutine(WaitFrames(frames)); }
    int ended = 0;

  private:
    engine::Routine WaitFrames(int frames) {
        for (int i = 0; i < frames; ++i)
            co_await engine::WaitForEndOfFrame{};
        ++ended;
    }
};

TEST(RoutineAllocations, RoutinesLikeOnesThatRanBeforeTakeNoNewMemory) {
    engine::Engine::ResetForTests();
    auto* waiter = engine::engine().CreateGameObject("waiter")->AddComponent<Waiter>();
    auto round = [waiter] {
        for (int i = 0; i < 20; ++i)
            waiter->Begin(1 + i % 3);
        for (int f = 0; f < 4; ++f)
            engine::engine().RunFrame(kFrame);
    };
    round();
    ASSERT_EQ(waiter->ended, 20);
    AllocationCount count;
    round();
    const AllocationTally n = count.Take();
    EXPECT_EQ(n.program, 0) << CountedStacks();
    EXPECT_EQ(waiter->ended, 40);
    EXPECT_EQ(engine::engine().runningRoutines(), 0u);
    engine::Engine::ResetForTests();
}

// Room reserved ahead, for more routines at once than ever ran, and for actions, is what they then
// take: beginning them and their actions takes no new memory.
TEST(RoutineAllocations, RoutinesAndActionsBeyondTheirPeakTakeNoMemoryOnceReserved) {
    engine::Engine::ResetForTests();
    auto* waiter = engine::engine().CreateGameObject("waiter")->AddComponent<Waiter>();
    waiter->Begin(1);
    engine::engine().RunFrame(kFrame);
    constexpr int kMany = 300;
    engine::engine().ReserveRoutines(kMany);
    engine::Routine::ReserveFrames(kMany, 256);
    engine::ReserveActions(kMany);
    std::vector<engine::Action> actions;
    actions.reserve(kMany);
    int called = 0;
    AllocationCount count;
    for (int i = 0; i < kMany; ++i) {
        waiter->Begin(1);
        actions.emplace_back(
            [&called, i, big = glm::vec4(static_cast<float>(i))] { called += big.x >= 0.0f; });
    }
    const AllocationTally n = count.Take();
    EXPECT_EQ(n.program, 0) << CountedStacks();
    for (const engine::Action& action : actions)
        action();
    EXPECT_EQ(called, kMany);
    engine::engine().RunFrame(kFrame);
    EXPECT_EQ(waiter->ended, kMany + 1);
    engine::Engine::ResetForTests();
}

}  // namespace
