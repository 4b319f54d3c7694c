#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/window/ad_overlay.h"
#include "engine/window/window.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

// Mesa's software driver keeps some allocations for the life of the process and is unloaded at
// exit, so the leak checker would report them from unnamed code: keep it loaded, and name it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libEGL_mesa\nleak:libLLVM\n";
}

namespace {

const void* const kKeepGlDriver =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
const void* const kKeepEgl = dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);

using engine::GameObject;

struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    glm::ivec3 At(int x, int y) const {
        const auto i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Png ReadBack(const std::filesystem::path& path) {
    Png png;
    int channels = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &png.width, &png.height, &channels, 3);
    if (data) {
        png.rgb.assign(data, data + static_cast<std::size_t>(png.width) * png.height * 3);
        stbi_image_free(data);
    }
    return png;
}

// A window on the offscreen driver (no display needed) with the GL renderer drawing the engine.
class WindowedRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::Engine::ResetForTests();
        std::string error;
        window = engine::window::Window::Open({}, error);
        if (!window)
            GTEST_SKIP() << "no GL context can be made here: " << error;
        renderer = std::shared_ptr<engine::GlRenderer>(
            engine::GlRenderer::Create(&engine::window::Window::GetProcAddress, error));
        ASSERT_TRUE(renderer) << error;
        renderer->SetDrawable(window->drawableSize());
        engine::SetRenderer(renderer);
    }
    void TearDown() override {
        engine::SetRenderer(nullptr);
        engine::Engine::ResetForTests();
        renderer.reset();
        window.reset();
    }

    static GameObject* Ball(glm::vec3 position, float diameter, glm::vec4 color) {
        GameObject* ball = engine::engine().CreateGameObject("ball");
        ball->transform().SetLocalPosition(position);
        ball->transform().SetLocalScale(glm::vec3(diameter));
        auto material = std::make_shared<engine::Material>();
        material->SetColor(color);
        ball->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        return ball;
    }

    static GameObject* Widget(GameObject* canvas, glm::vec2 anchor, glm::vec2 size) {
        GameObject* o = engine::engine().CreateGameObject("widget");
        o->transform().SetParent(&canvas->transform(), false);
        auto* rect = o->AddComponent<engine::RectTransform>();
        rect->SetAnchorMin(anchor);
        rect->SetAnchorMax(anchor);
        rect->SetSizeDelta(size);
        return o;
    }

    // The canvas point's pixel in a screenshot of `png`'s size.
    static glm::ivec2 Pixel(const Png& png, glm::vec2 canvasPoint) {
        const float s = static_cast<float>(png.width) / 1080.0f;
        return {static_cast<int>(canvasPoint.x * s), static_cast<int>((1920.0f - canvasPoint.y) * s)};
    }

    std::unique_ptr<engine::window::Window> window;
    std::shared_ptr<engine::GlRenderer> renderer;
};

TEST_F(WindowedRenderTest, ASceneIsDrawnWithItsBallsImageAndTextWhereTheyBelong) {
    GameObject* cameraObject = engine::engine().CreateGameObject("camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetLocalPosition({0.0f, 0.0f, -10.0f});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    const glm::vec3 red{-1.4f, 2.0f, 0.0f}, green{1.4f, 2.0f, 0.0f};
    Ball(red, 1.2f, {0.9f, 0.15f, 0.15f, 1.0f});
    Ball(green, 1.2f, {0.15f, 0.8f, 0.25f, 1.0f});
    for (int i = 0; i < 12; ++i)
        Ball({-2.2f + 0.4f * static_cast<float>(i), -1.0f, 0.0f}, 0.35f, {0.2f, 0.4f, 0.95f, 1.0f});

    GameObject* cup = Ball({0.0f, -3.0f, 0.0f}, 1.0f, {0.7f, 0.85f, 1.0f, 0.3f});
    cup->transform().SetLocalScale({1.6f, 1.2f, 1.6f});
    cup->GetComponent<engine::MeshRenderer>()->SetMesh(engine::MeshKind::Cup);
    Ball({0.0f, -3.1f, 0.0f}, 0.5f, {0.95f, 0.6f, 0.1f, 1.0f});

    GameObject* canvas = engine::engine().CreateGameObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* image = Widget(canvas, {0.5f, 0.15f}, {500, 160})->AddComponent<engine::Image>();
    image->SetColor({1.0f, 0.85f, 0.1f, 1.0f});
    auto* star = Widget(canvas, {0.5f, 0.3f}, {200, 200})->AddComponent<engine::Image>();
    star->SetSprite("Sprite/Icon/star");
    auto* bar = Widget(canvas, {0.5f, 0.05f}, {800, 60})->AddComponent<engine::Image>();
    bar->SetColor({0.2f, 0.7f, 0.3f, 1.0f});
    bar->SetType(engine::Image::Type::Filled);
    bar->SetFillAmount(0.25f);
    auto* title = Widget(canvas, {0.5f, 0.9f}, {900, 160})->AddComponent<engine::Text>();
    title->SetText("Level 12");
    title->SetFontSize(96);
    title->SetColor({0.1f, 0.1f, 0.2f, 1.0f});

    engine::engine().RunFrame(1.0f / 60.0f);
    const auto path = std::filesystem::path(TUMBRIX_BINARY_DIR) / "windowed_scene.png";
    std::string error;
    ASSERT_TRUE(renderer->Screenshot(path, error)) << error;
    window->Present();

    const Png png = ReadBack(path);
    ASSERT_GT(png.width, 0);
    EXPECT_NEAR(static_cast<float>(png.height) / static_cast<float>(png.width), 1920.0f / 1080.0f, 0.01f);

    std::set<int> colours;
    for (std::size_t i = 0; i < png.rgb.size(); i += 3 * 97)
        colours.insert(png.rgb[i] << 16 | png.rgb[i + 1] << 8 | png.rgb[i + 2]);
    EXPECT_GT(colours.size(), 50u) << "the frame looks blank";

    struct Expected {
        const char* what;
        glm::vec2 canvasPoint;
        glm::ivec3 colour;
    };
    const glm::vec3 redScreen = camera->WorldToScreenPoint(red),
                    greenScreen = camera->WorldToScreenPoint(green);
    // Ball centres face the viewer squarely: their own colour, a little lit.
    const Expected expected[] = {
        {"red ball", {redScreen.x, redScreen.y}, {200, 35, 35}},
        {"green ball", {greenScreen.x, greenScreen.y}, {35, 175, 55}},
        {"image", {540.0f, 0.15f * 1920.0f}, {255, 217, 26}},
        {"filled quarter of the bar", {190.0f, 0.05f * 1920.0f}, {51, 178, 77}},
        {"sky past the bar's fill", {800.0f, 0.05f * 1920.0f}, {214, 230, 245}},
    };
    for (const Expected& e : expected) {
        const glm::ivec2 p = Pixel(png, e.canvasPoint);
        const glm::ivec3 c = png.At(p.x, p.y);
        SCOPED_TRACE(e.what);
        EXPECT_NEAR(c.r, e.colour.r, 45) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(c.g, e.colour.g, 45) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(c.b, e.colour.b, 45) << c.r << " " << c.g << " " << c.b;
    }
    // The star picture is loaded from the generated content, not drawn as a plain box.
    const glm::ivec3 starCentre =
        png.At(Pixel(png, {540.0f, 0.3f * 1920.0f}).x, Pixel(png, {540.0f, 0.3f * 1920.0f}).y);
    EXPECT_GT(starCentre.r, 200);
    EXPECT_LT(starCentre.b, 150);
    // The title's glyphs are dark on the light sky.
    int dark = 0;
    const glm::ivec2 from = Pixel(png, {140.0f, 0.9f * 1920.0f + 60.0f}),
                     to = Pixel(png, {940.0f, 0.9f * 1920.0f - 60.0f});
    for (int y = from.y; y < to.y; ++y)
        for (int x = from.x; x < to.x; ++x)
            dark += png.At(x, y).r < 80 ? 1 : 0;
    EXPECT_GT(dark, 200) << "no title text drawn";
}

TEST_F(WindowedRenderTest, TextTooWideForItsRectangleWrapsBetweenWordsInsideIt) {
    GameObject* canvas = engine::engine().CreateGameObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* label = Widget(canvas, {0.5f, 0.5f}, {420, 400})->AddComponent<engine::Text>();
    label->SetText("Wrap these words please");
    label->SetFontSize(64);
    label->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
    engine::engine().RunFrame(1.0f / 60.0f);
    const auto path = std::filesystem::path(TUMBRIX_BINARY_DIR) / "windowed_wrap.png";
    std::string error;
    ASSERT_TRUE(renderer->Screenshot(path, error)) << error;
    const Png png = ReadBack(path);
    ASSERT_GT(png.width, 0);
    // Dark pixels per band of canvas rows: the rectangle spans x 330..750, y 760..1160.
    auto darkIn = [&](glm::vec2 min, glm::vec2 max) {
        int dark = 0;
        const glm::ivec2 a = Pixel(png, {min.x, max.y}), b = Pixel(png, {max.x, min.y});
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x < b.x; ++x)
                dark += png.At(x, y).r < 60 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(darkIn({330, 960}, {750, 1160}), 100) << "no line above the middle";
    EXPECT_GT(darkIn({330, 760}, {750, 960}), 100) << "no line below the middle";
    EXPECT_EQ(darkIn({0, 760}, {320, 1160}), 0) << "text spills out on the left";
    EXPECT_EQ(darkIn({760, 760}, {1080, 1160}), 0) << "text spills out on the right";
}

TEST_F(WindowedRenderTest, ASlicedPictureKeepsItsEdgesWhenStretchedAndFillsByGrowing) {
    GameObject* canvas = engine::engine().CreateGameObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    Widget(canvas, {0.5f, 0.5f}, {1080, 1920})->AddComponent<engine::Image>()->SetColor({0, 0, 0, 1});
    // The button picture is 256 x 128 with a clear margin of 12 pixels at its sides.
    auto button = [&](float y, float fill) {
        GameObject* o = Widget(canvas, {0.5f, 0.5f}, {900, 160});
        o->transform().SetLocalPosition({0.0f, y, 0.0f});
        auto* image = o->AddComponent<engine::Image>();
        image->SetSprite("Sprite/UI/button");
        image->SetSlice(52.0f);
        image->SetType(engine::Image::Type::Filled);
        image->SetFillAmount(fill);
    };
    button(300.0f, 1.0f);
    button(-300.0f, 0.5f);
    engine::engine().RunFrame(1.0f / 60.0f);
    const auto path = std::filesystem::path(TUMBRIX_BINARY_DIR) / "windowed_sliced.png";
    std::string error;
    ASSERT_TRUE(renderer->Screenshot(path, error)) << error;
    const Png png = ReadBack(path);
    ASSERT_GT(png.width, 0);
    auto lit = [&](glm::vec2 canvasPoint) {
        const glm::ivec2 p = Pixel(png, canvasPoint);
        return png.At(p.x, p.y).g > 100;
    };
    // Stretched whole, the margin would grow to 42 canvas units and the corners to ovals.
    EXPECT_TRUE(lit({90 + 26, 1260})) << "the left edge is where the picture has it";
    EXPECT_TRUE(lit({990 - 26, 1260})) << "the right edge is where the picture has it";
    EXPECT_FALSE(lit({90 + 14, 1260 + 70})) << "the corner is rounded";
    EXPECT_TRUE(lit({540, 1260})) << "the middle is stretched";
    // Half filled: a shorter button, rounded at its far end too.
    EXPECT_TRUE(lit({90 + 26, 660}));
    EXPECT_TRUE(lit({540 - 26, 660})) << "the far end of the fill";
    EXPECT_FALSE(lit({540 - 14, 660 + 70})) << "the far end is rounded";
    EXPECT_FALSE(lit({700, 660})) << "the rest is empty";
}

TEST_F(WindowedRenderTest, AnAdOnScreenCoversTheWholeFrameWithItsCloseButtonOnTop) {
    GameObject* canvas = engine::engine().CreateGameObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    Widget(canvas, {0.5f, 0.5f}, {1080, 1920})->AddComponent<engine::Image>()->SetColor({1, 0, 0, 1});
    const auto dataDir = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "window" / "ad-drawn";
    std::filesystem::create_directories(dataDir);
    engine::services::LocalAdSettings settings;
    settings.loadDelaySeconds = 0.05;
    engine::services::LocalAdNetwork network(dataDir, settings);
    network.Init("1a2b3c4d5", {engine::services::AdUnit::Interstitial});
    network.LoadInterstitial();
    for (int i = 0; i < 6; ++i)
        engine::engine().RunFrame(1.0f / 60.0f);
    network.ShowInterstitial();
    engine::window::AdOverlay overlay(nullptr, [this] { return window->letterbox(); });
    overlay.SetNetwork(&network);
    renderer->SetOverlay(overlay.Items());
    engine::engine().RunFrame(1.0f / 60.0f);
    const auto path = std::filesystem::path(TUMBRIX_BINARY_DIR) / "windowed_ad.png";
    std::string error;
    ASSERT_TRUE(renderer->Screenshot(path, error)) << error;
    const Png png = ReadBack(path);
    ASSERT_GT(png.width, 0);
    const glm::ivec2 corner = Pixel(png, {20, 20});
    // Beside the cross on the white disc, and just outside the disc in its square.
    const glm::vec2 centre = engine::window::AdOverlay::kCloseCentre;
    const float radius = engine::window::AdOverlay::kCloseRadius;
    const glm::ivec2 button = Pixel(png, centre + glm::vec2(radius * 0.75f, 0.0f));
    const glm::ivec2 outside = Pixel(png, centre + glm::vec2(radius * 0.9f, -radius * 0.9f));
    EXPECT_LT(png.At(corner.x, corner.y).r, 40) << "the red canvas shows through";
    EXPECT_GT(png.At(button.x, button.y).g, 200) << "no close button";
    EXPECT_LT(png.At(outside.x, outside.y).g, 120) << "the close button is not round";
}

}  // namespace
