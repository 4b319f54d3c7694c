#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/gl_renderer.h"
#include "engine/window/window.h"

namespace {

struct PreloadCase {
    const char* name;
    // How many times the driver is asked to load before the window opens.
    int preloads;
};

class GlDriverPreloadTest : public ::testing::TestWithParam<PreloadCase> {
  protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
};

// The window opens at once after the preload starts, so that its context is made while the driver
// is still loading beside it; a second window, after the preload was let go, opens as well.
TEST_P(GlDriverPreloadTest, AWindowOpenedWhileTheDriverLoadsGetsAContextThatDraws) {
    for (int i = 0; i < GetParam().preloads; ++i)
        engine::window::PreloadGlDriver();
    for (int window = 0; window < 2; ++window) {
        std::string error;
        auto opened = engine::window::Window::Open({}, error);
        if (!opened)
            GTEST_SKIP() << "no GL context can be made here: " << error;
        std::unique_ptr<engine::GlRenderer> renderer(
            engine::GlRenderer::Create(&engine::window::Window::GetProcAddress, error));
        ASSERT_TRUE(renderer) << error;
        EXPECT_NE(renderer->version().find("OpenGL"), std::string::npos) << renderer->version();
        renderer->SetDrawable(opened->drawableSize());
        renderer->Render();
        opened->Present();
        renderer.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Preloads, GlDriverPreloadTest,
                         ::testing::Values(PreloadCase{"Once", 1}, PreloadCase{"Twice", 2},
                                           PreloadCase{"None", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
