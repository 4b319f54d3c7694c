#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "engine/window/windowed_session.h"

namespace {

using engine::window::RunWindowed;
using engine::window::WindowedRunOptions;

class RunWindowedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // ALSA without a sound card leaks as it fails; sound is not what these runs look at.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::Engine::ResetForTests();
        std::string error;
        if (!engine::window::Window::Open({}, error))
            GTEST_SKIP() << "no GL context can be made here: " << error;
    }
    void TearDown() override { engine::Engine::ResetForTests(); }
};

TEST_F(RunWindowedTest, WritesTheScreenshotAtItsTimeThenStopsAndLeavesNoRendererBehind) {
    const auto shot = std::filesystem::path(TUMBRIX_BINARY_DIR) / "run_windowed.png";
    std::filesystem::remove(shot);
    WindowedRunOptions options;
    options.targetFrameRate = 0;
    options.screenshot = shot;
    options.screenshotAt = 0.05;
    int frames = 0;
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
    EXPECT_EQ(RunWindowed(options), 2);
}

TEST_F(RunWindowedTest, StopsAtItsGameTimeOrWhenTheFrameCallbackSaysSo) {
    WindowedRunOptions options;
    options.targetFrameRate = 0;
    options.untilSeconds = 0.2;
    EXPECT_EQ(RunWindowed(options), 0);
    EXPECT_GE(engine::engine().time(), 0.2);
    EXPECT_LT(engine::engine().time(), 0.35);

    engine::Engine::ResetForTests();
    int frames = 0;
    options.untilSeconds = 0.0;
    options.afterFrame = [&](double) { return ++frames < 3; };
    EXPECT_EQ(RunWindowed(options), 0);
    EXPECT_EQ(frames, 3);
}

}  // namespace
