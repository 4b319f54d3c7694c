// Once a level is warm, a steady frame of the game allocates nothing on the heap, headless or drawn
// in a window, and play reads nothing from the content, a bomb's blast included. Every operator new
// of this program is counted; the first few allocations of a counted frame keep their call stacks
// for the failure message.

#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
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
#include "support/program_runner.h"

#if TUMBRIX_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr int kStacks = 4;
constexpr int kDepth = 24;

struct Stack {
    std::array<void*, kDepth> frames{};
    int depth = 0;
    std::size_t bytes = 0;
};

std::atomic<bool> gCounting{false};
std::atomic<long> gCount{0};
std::array<Stack, kStacks> gStacks;
thread_local bool tInside = false;

void Note(std::size_t bytes) {
    if (!gCounting.load(std::memory_order_relaxed) || tInside)
        return;
    tInside = true;
    const long n = gCount.fetch_add(1);
    if (n < kStacks) {
        Stack& s = gStacks[static_cast<std::size_t>(n)];
        s.depth = backtrace(s.frames.data(), kDepth);
        s.bytes = bytes;
    }
    tInside = false;
}

void* Allocate(std::size_t bytes) {
    Note(bytes);
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t bytes, std::align_val_t align) {
    Note(bytes);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (bytes + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

// Counts the allocations made on this thread (the main one) between its construction and Take.
class AllocationCount {
  public:
    AllocationCount() {
        gCount = 0;
        gCounting = true;
    }
    ~AllocationCount() { gCounting = false; }
    long Take() {
        gCounting = false;
        return gCount.load();
    }
};

// Where the first allocations of the counted frames came from, one symbolised stack each.
std::string Stacks(long count) {
    std::ostringstream out;
    for (long i = 0; i < std::min<long>(count, kStacks); ++i) {
        const Stack& s = gStacks[static_cast<std::size_t>(i)];
        out << "allocation of " << s.bytes << " bytes:\n";
        char** names = backtrace_symbols(s.frames.data(), s.depth);
        for (int f = 1; f < s.depth; ++f)
            out << "  " << (names ? names[f] : "?") << "\n";
        std::free(names);
    }
    return out.str();
}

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
        // The stack walker loads its unwinder on first use; that must not land in a count.
        std::array<void*, 4> frames{};
        backtrace(frames.data(), 4);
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
            const long n = count.Take();
            ASSERT_EQ(n, 0) << what << ", frame " << i << " of play: " << n << " allocations\n" << Stacks(n);
            PlayStep();
            if (HasFatalFailure())
                return;
        }
    }

    // What a play-through of a level's solution allocated, frame by frame, up to the frame that ends it.
    struct PlayThrough {
        int played = 0;
        int allocatingFrames = 0;
        long allocations = 0;
        long endFrameAllocations = 0;  // the frame the level is won on
        std::string frames;            // " frame:count" for each frame that allocated
        long mostInAFrame = 0;
        std::string stacks;  // where the frame that allocated most did

        std::string Describe() const {
            return std::to_string(allocations) + " allocations on " + std::to_string(allocatingFrames) +
                   " of " + std::to_string(played) + " frames (frame:count)" + frames + "\n" + stacks;
        }
    };

    // Plays the level's solution to its win, counting every frame's allocations.
    void PlaySolutionCounting(PlayThrough& out) {
        constexpr int kMaxFrames = 60 * 60;
        std::ostringstream frames;
        for (; out.played < kMaxFrames && GameManager::Instance() &&
               GameManager::Instance()->gameState == GameState::Gaming;
             ++out.played) {
            AllocationCount count;
            Frame();
            const long n = count.Take();
            if (GameManager::Instance() && GameManager::Instance()->gameState != GameState::Gaming) {
                out.endFrameAllocations = n;
            } else if (n > 0) {
                if (n > out.mostInAFrame) {
                    out.mostInAFrame = n;
                    out.stacks = Stacks(n);
                }
                frames << " " << out.played << ":" << n;
                ++out.allocatingFrames;
                out.allocations += n;
            }
            ASSERT_NO_FATAL_FAILURE(PlayStep());
        }
        out.frames = frames.str();
        ASSERT_NE(GameManager::Instance(), nullptr);
        ASSERT_EQ(GameManager::Instance()->gameState, GameState::End) << "the solution did not win";
        ASSERT_GT(out.endFrameAllocations, 0) << "the win's frame was not seen";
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
        GTEST_SKIP() << "no GL context: " << error;
    window_->SetAdNetwork(standIns_.ads.get());
    window_->SetTargetFrameRate(0);
    ASSERT_NO_FATAL_FAILURE(StartLevel(10));
    ASSERT_NO_FATAL_FAILURE(Warm());
    ASSERT_NO_FATAL_FAILURE(ExpectNoAllocations(kSteadyFrames, "windowed"));
}

// Level 10 played through its solution, its blast and its colour pops included. What still allocates,
// each on a first blast or a first pour: the blast's map entries, its scale tween's completion and the
// smoke's delay (an action's state, a routine frame of a new size), the camera shake's component, and
// the lists of routines, timed waits and touching pairs growing to their peak; in a window, also the
// software GL driver on the first draw of the smoke's particles (about 120). The frame the level is won
// on sends the win's events, built as JSON, and is not counted. The ceilings are what that leaves, so
// that any new allocation in play fails.
struct PlayThroughCase {
    const char* name;
    bool windowed;
    int allocatingFrames;
    long allocations;
};

class PlayThroughTheSolution : public FrameAllocations,
                               public ::testing::WithParamInterface<PlayThroughCase> {};

TEST_P(PlayThroughTheSolution, AllocatesOnlyWhatIsLeftOnFirstUses) {
    const PlayThroughCase& c = GetParam();
    if (c.windowed) {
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
            GTEST_SKIP() << "no GL context: " << error;
        window_->SetAdNetwork(standIns_.ads.get());
        window_->SetTargetFrameRate(0);
    }
    ASSERT_NO_FATAL_FAILURE(StartLevel(10));
    ASSERT_NO_FATAL_FAILURE(Warm());
    PlayThrough play;
    ASSERT_NO_FATAL_FAILURE(PlaySolutionCounting(play));
    EXPECT_LE(play.allocatingFrames, c.allocatingFrames) << c.name << ": " << play.Describe();
    EXPECT_LE(play.allocations, c.allocations) << c.name << ": " << play.Describe();
}

INSTANTIATE_TEST_SUITE_P(HeadlessAndWindowed, PlayThroughTheSolution,
                         ::testing::Values(PlayThroughCase{"headless", false, 10, 19},
                                           PlayThroughCase{"windowed", true, 8, 132}),
                         [](const ::testing::TestParamInfo<PlayThroughCase>& info) {
                             return std::string(info.param.name);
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
    const long n = count.Take();
    EXPECT_EQ(n, 0) << Stacks(n);
    EXPECT_EQ(waiter->ended, 40);
    EXPECT_EQ(engine::engine().runningRoutines(), 0u);
    engine::Engine::ResetForTests();
}

}  // namespace

void* operator new(std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new(std::size_t bytes, std::align_val_t align) {
    return AllocateAligned(bytes, align);
}
void* operator new[](std::size_t bytes, std::align_val_t align) {
    return AllocateAligned(bytes, align);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    Note(bytes);
    return std::malloc(bytes ? bytes : 1);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    Note(bytes);
    return std::malloc(bytes ? bytes : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
