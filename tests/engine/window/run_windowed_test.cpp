/*
 * Runs whole windowed sessions on SDL's offscreen driver and checks when they end, what they
 * return and what they leave behind. A run is steered from inside by the afterFrame callback,
 * which sees the game time and ends the run by returning false, and from outside by window events
 * pushed into SDL's queue. The engine is reset around each test because a run leaves its clock
 * where it stopped.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/render/renderer.h"
#include "engine/window/windowed_session.h"

namespace {

using engine::window::RunWindowed;
using engine::window::WindowedRunOptions;

// Writes down the pauses it is told of.
class PauseListener : public engine::ComponentOf<PauseListener> {
  public:
    // The list belongs to the test and has to outlive the component.
    explicit PauseListener(std::vector<bool>* told) : told_(told) {}
    void OnApplicationPause(bool paused) override { told_->push_back(paused); }

  private:
    std::vector<bool>* told_;
};

void PushWindowEvent(Uint8 windowEvent) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    // SDL copies the event into its queue, so the local may go, and the push may come from another
    // thread, as the minimise test does.
    SDL_PushEvent(&event);
}

class RunWindowedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The 0 keeps a driver that was already set from outside.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // ALSA without a sound card leaks as it fails; sound is not what these runs look at.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::ResetProcessState();
        std::string error;
        // A trial window, closed again at the end of this condition, so that a machine without GL
        // skips the test rather than failing in the run.
        if (!engine::window::Window::Open({}, error))
            GTEST_SKIP() << "no GL context can be made here: " << error;
    }
    void TearDown() override { engine::ResetProcessState(); }
};

TEST_F(RunWindowedTest, WritesTheScreenshotAtItsTimeThenStopsAndLeavesNoRendererBehind) {
    const auto shot = std::filesystem::path(TUMBRIX_BINARY_DIR) / "run_windowed.png";
    // A picture from an earlier run would let the existence check pass without anything being
    // written.
    std::filesystem::remove(shot);
    WindowedRunOptions options;
    options.targetFrameRate = 0;
    options.screenshot = shot;
    options.screenshotAt = 0.05;
    int frames = 0;
    // A backstop: if the screenshot never ended the run, the 1000th frame would.
    options.afterFrame = [&](double) { return ++frames < 1000; };
    EXPECT_EQ(RunWindowed(options), 0);
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_GE(engine::engine().time(), 0.05);
    EXPECT_EQ(engine::CurrentRenderer(), nullptr);
}

TEST_F(RunWindowedTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    WindowedRunOptions options;
    options.targetFrameRate = 0;
    options.screenshot = std::filesystem::path(TUMBRIX_BINARY_DIR) / "no-such-folder" / "shot.png";
    // The failure reaches the caller as the return value, here 2 instead of 0.
    EXPECT_EQ(RunWindowed(options), 2);
}

TEST_F(RunWindowedTest, StopsAtItsGameTimeOrWhenTheFrameCallbackSaysSo) {
    WindowedRunOptions options;
    options.targetFrameRate = 0;
    options.untilSeconds = 0.2;
    EXPECT_EQ(RunWindowed(options), 0);
    EXPECT_GE(engine::engine().time(), 0.2);
    EXPECT_LT(engine::engine().time(), 0.35);

    // Sets the game clock back, as the first half left it beyond 0.2 s.
    engine::ResetProcessState();
    int frames = 0;
    // Zero means no time limit: the run below goes on to its third frame instead of ending at
    // once.
    options.untilSeconds = 0.0;
    options.afterFrame = [&](double) { return ++frames < 3; };
    EXPECT_EQ(RunWindowed(options), 0);
    EXPECT_EQ(frames, 3);
}

TEST_F(RunWindowedTest, NoFrameRunsWhileMinimisedAndTheFirstOneBackIsAnOrdinaryFrame) {
    std::vector<bool> told;
    engine::engine().CreateGameObject("listener")->AddComponent<PauseListener>(&told);
    std::vector<double> times;
    std::thread restorer;
    constexpr auto kAway = std::chrono::milliseconds(300);
    WindowedRunOptions options;
    options.targetFrameRate = 0;
    options.afterFrame = [&](double now) {
        times.push_back(now);
        // After the fifth frame the window goes away, and a second thread has to bring it back
        // because this callback is not called meanwhile. times[4] is thus the last frame before
        // and times[5] the first one after.
        if (times.size() == 5) {
            PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
            restorer = std::thread([kAway] {
                std::this_thread::sleep_for(kAway);
                PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
            });
        }
        return times.size() < 8;
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunWindowed(options), 0);
    // A thread that is still joinable when destroyed ends the program, so this comes before the
    // assertions that can leave the test.
    restorer.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, kAway) << "the run waited for the window";
    ASSERT_EQ(times.size(), 8u);
    // Counting the 300 ms away would make this step about 0.3 s instead of 0.0167 s.
    EXPECT_NEAR(times[5] - times[4], 1.0 / 60.0, 1e-6) << "the time away is no frame's time";
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

}  // namespace
