/*
 * Draws small scenes through the GL renderer into a window, on SDL's offscreen driver unless the
 * environment names another, and judges them by their pixels. Each test fills the engine with
 * objects, runs a frame, has the renderer save a PNG and reads that file back. Points of interest
 * travel from world to canvas units through the camera, then to picture pixels, so the checks
 * don't depend on the window's size. The outline tests go the other way, casting an eye ray
 * through each pixel and working out whether it should meet the ball. The fixture opens window and
 * renderer for each test and takes them down in reverse order.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <set>

#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reset.h"
#include "engine/core/transform.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/services/local_ad_network.h"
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
    // Each line is a pattern that LeakSanitizer looks for in the module, function and source names
    // of a leak's stack, so a driver must still be mapped when the report is made for its name to
    // be found.
    return "leak:swrast_dri.so\nleak:libEGL_mesa\nleak:libLLVM\n";
}

namespace {

// RTLD_NODELETE keeps the library mapped even after the GL loader closes its own handle. A failed
// dlopen gives null, which nothing here treats as an error, so the tests also run where the driver
// lives elsewhere.
const void* const kKeepGlDriver =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
const void* const kKeepEgl = dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);

using engine::GameObject;

// A decoded screenshot: rows from the top down, three bytes a pixel, no padding between rows. A
// width of 0 means that nothing was loaded, so tests assert on the width before they read pixels.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    // Does not check its range: x must be in 0..width-1 and y in 0..height-1. In a picture 10
    // wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
    glm::ivec3 At(int x, int y) const {
        const auto i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// A file that can't be opened gives an empty Png rather than a failure; the caller's check of the
// width reports it.
Png ReadBack(const std::filesystem::path& path) {
    Png png;
    int channels = 0;
    // The last argument makes stb convert to RGB whatever the file holds, which is what the factor
    // of 3 in Png relies on; `channels` only receives the file's own count.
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
    // The order matters: the driver is chosen before the window opens, and the renderer is created
    // after it because it looks up its GL functions through the window. A skip or failed assertion
    // here keeps the test body from running, but TearDown still runs, perhaps with null pointers.
    void SetUp() override {
        // The final 0 leaves a driver that is already set in the environment alone, so the tests
        // can be watched on a real display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::ResetProcessState();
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
    // The engine lets go of the renderer and its objects first. The renderer then goes before the
    // window, whose GL functions it was created with.
    void TearDown() override {
        engine::SetRenderer(nullptr);
        engine::ResetProcessState();
        renderer.reset();
        window.reset();
    }

    // Sets no mesh, so the renderer's default is drawn, which the tests take to be a sphere of
    // diameter 1 at scale 1. Each ball gets a material of its own, so that changing one object's
    // colour or shading leaves the others alone.
    static GameObject* Ball(glm::vec3 position, float diameter, glm::vec4 color) {
        GameObject* ball = engine::engine().CreateGameObject("ball");
        ball->transform().SetLocalPosition(position);
        ball->transform().SetLocalScale(glm::vec3(diameter));
        auto material = std::make_shared<engine::Material>();
        material->SetColor(color);
        ball->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        return ball;
    }

    // Both anchors are the same point, so the size delta is the widget's size in canvas units and
    // the widget is centred on the anchor. On the 1080 x 1920 canvas, anchor {0.5, 0.15} with size
    // {500, 160} is centred on (540, 288) and spans x 290..790, y 208..368.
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
        // Canvas y grows upwards and picture rows grow downwards, hence the flip. In a picture 540
        // wide the scale is 0.5, so canvas point (540, 288) lands on pixel (270, 816). A canvas y
        // of 0 gives the row just past the last one, so a point to be read must lie above it.
        const float s = static_cast<float>(png.width) / 1080.0f;
        return {static_cast<int>(canvasPoint.x * s), static_cast<int>((1920.0f - canvasPoint.y) * s)};
    }

    // Tests put the camera at z -10 and their objects around z 0, so a smaller z is nearer to the
    // eye.
    static engine::Camera* MainCamera(glm::vec3 position) {
        GameObject* cameraObject = engine::engine().CreateGameObject("camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->transform().SetLocalPosition(position);
        return cameraObject->AddComponent<engine::Camera>();
    }

    // Starts from a ball of diameter 1 and then replaces its scale and mesh. Unlit shading keeps
    // the faces at the material's plain colour, which lets tests compare pixels with colour * 255.
    static GameObject* Box(glm::vec3 position, glm::vec3 size, glm::vec4 color) {
        GameObject* box = Ball(position, 1.0f, color);
        box->transform().SetLocalScale(size);
        auto* mesh = box->GetComponent<engine::MeshRenderer>();
        mesh->SetMesh(engine::MeshKind::Box);
        mesh->sharedMaterial()->SetShading(engine::Shading::Unlit);
        return box;
    }

    // Draws a frame and reads it back.
    Png Shot(const std::string& name) {
        // The picture is saved before Present, since a buffer swap leaves the GL back buffer's
        // content undefined. A failed save is only an EXPECT, because gtest's ASSERT can't be used
        // in a function that returns a value; callers still have to check the width.
        engine::engine().RunFrame(1.0f / 60.0f);
        const auto path = std::filesystem::path(TUMBRIX_BINARY_DIR) / (name + ".png");
        std::string error;
        EXPECT_TRUE(renderer->Screenshot(path, error)) << error;
        window->Present();
        return ReadBack(path);
    }

    // Members are destroyed in reverse order, so the renderer, declared second, would go before
    // the window even without TearDown.
    std::unique_ptr<engine::window::Window> window;
    std::shared_ptr<engine::GlRenderer> renderer;
};

// The eye ray through the centre of a screenshot pixel (the camera drawing the whole canvas).
engine::Ray PixelRay(const Png& png, const engine::Camera& camera, int x, int y) {
    // The inverse of Pixel, with 0.5 added to pass through the pixel's middle instead of its
    // corner. At scale 0.5, pixel (270, 816) gives canvas point (541, 287), and Pixel takes that
    // back to (270, 816).
    const float s = static_cast<float>(png.width) / 1080.0f;
    return camera.ScreenPointToRay(
        {(static_cast<float>(x) + 0.5f) / s, 1920.0f - (static_cast<float>(y) + 0.5f) / s});
}

// How far the ray passes from `centre`, and the point where it comes closest.
float Miss(const engine::Ray& ray, glm::vec3 centre, glm::vec3* closest = nullptr) {
    // Projects the centre onto the ray, which needs a direction of unit length. A ray from (0, 0,
    // -10) along +z passes the centre (1.5, -3, 0) at (0, 0, 0), a miss of about 3.35. The ray
    // meets a ball exactly when the miss is no more than its radius.
    const glm::vec3 q = ray.GetPoint(glm::dot(centre - ray.origin, ray.direction));
    if (closest)
        *closest = q;
    return glm::length(centre - q);
}

// The greatest difference in a single channel, so a change in one colour counts in full and isn't
// averaged away: (200, 35, 35) against (214, 230, 245) gives 210.
int Largest(glm::ivec3 a, glm::ivec3 b) {
    const glm::ivec3 d = glm::abs(a - b);
    return std::max({d.x, d.y, d.z});
}

// The share of `inner` in `pixel`, were it `inner` laid over `outer`.
float Mix(glm::ivec3 pixel, glm::ivec3 inner, glm::ivec3 outer) {
    // Projects the pixel's colour onto the line from `outer` to `inner`: 0 at outer, 1 at inner,
    // and beyond either for colours past the ends. With inner (200, 0, 0) over black, a red of 50
    // gives 10000 / 40000 = 0.25. The floor of 1 avoids dividing by zero when both colours are
    // equal; the share is then 0.
    const glm::vec3 span = glm::vec3(inner - outer);
    return glm::dot(glm::vec3(pixel - outer), span) / std::max(glm::dot(span, span), 1.0f);
}

TEST_F(WindowedRenderTest, ASceneIsDrawnWithItsBallsImageAndTextWhereTheyBelong) {
    GameObject* cameraObject = engine::engine().CreateGameObject("camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetLocalPosition({0.0f, 0.0f, -10.0f});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    const glm::vec3 red{-1.4f, 2.0f, 0.0f}, green{1.4f, 2.0f, 0.0f};
    Ball(red, 1.2f, {0.9f, 0.15f, 0.15f, 1.0f});
    Ball(green, 1.2f, {0.15f, 0.8f, 0.25f, 1.0f});
    // Twelve balls from x -2.2 to 2.2, 0.4 apart and 0.35 across, so neighbours nearly touch
    // without overlapping.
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
    // The bar spans x 140..940 on the canvas, so a quarter fills it up to x 340. The colour checks
    // below sample x 190, within the fill, and x 800, well past it.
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
    // Looks at one pixel in 97. The step is a multiple of 3, so each sample starts at a red byte,
    // and as the byte count is a multiple of 3 too, the two bytes after it are in range.
    for (std::size_t i = 0; i < png.rgb.size(); i += 3 * 97)
        colours.insert(png.rgb[i] << 16 | png.rgb[i + 1] << 8 | png.rgb[i + 2]);
    EXPECT_GT(colours.size(), 50u) << "the frame looks blank";

    struct Expected {
        const char* what;
        glm::vec2 canvasPoint;
        glm::ivec3 colour;
    };
    // The camera's screen points are in canvas units, not window pixels, which is why they can go
    // straight to Pixel.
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
    // A tolerance of 45 a channel leaves room for lighting and rounding, yet is far smaller than
    // the gap between any of these objects and the sky.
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
    // High red with low blue asks for a warm colour. A white box would pass the first check but
    // fail the second with its blue of 255.
    EXPECT_GT(starCentre.r, 200);
    EXPECT_LT(starCentre.b, 150);
    // The title's glyphs are dark on the light sky.
    int dark = 0;
    // The larger canvas y comes first because it is the upper row in the picture. The area is x
    // 140..940, y 1668..1788, a little smaller than the title's rectangle.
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
        // The corners swap their y here: the band's upper canvas edge gives the first row and its
        // lower edge the row to stop before.
        const glm::ivec2 a = Pixel(png, {min.x, max.y}), b = Pixel(png, {max.x, min.y});
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x < b.x; ++x)
                dark += png.At(x, y).r < 60 ? 1 : 0;
        return dark;
    };
    // Dark pixels both above and below the middle at y 960 mean at least two lines. The side bands
    // end 10 units short of the rectangle, at x 320 and 760, and must have no dark pixel at all.
    EXPECT_GT(darkIn({330, 960}, {750, 1160}), 100) << "no line above the middle";
    EXPECT_GT(darkIn({330, 760}, {750, 960}), 100) << "no line below the middle";
    EXPECT_EQ(darkIn({0, 760}, {320, 1160}), 0) << "text spills out on the left";
    EXPECT_EQ(darkIn({760, 760}, {1080, 1160}), 0) << "text spills out on the right";
}

TEST_F(WindowedRenderTest, ASlicedPictureKeepsItsEdgesWhenStretchedAndFillsByGrowing) {
    GameObject* canvas = engine::engine().CreateGameObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    // A black backdrop, so that `lit` can tell the button from whatever is clear or empty around
    // it.
    Widget(canvas, {0.5f, 0.5f}, {1080, 1920})->AddComponent<engine::Image>()->SetColor({0, 0, 0, 1});
    // The button picture is 256 x 128 with a clear margin of 12 pixels at its sides.
    auto button = [&](float y, float fill) {
        GameObject* o = Widget(canvas, {0.5f, 0.5f}, {900, 160});
        // The position counts from the anchor, here the canvas centre at (540, 960). An offset of
        // 300 puts the button's middle at y 1260 and -300 puts it at 660; each spans x 90..990
        // when full.
        o->transform().SetLocalPosition({0.0f, y, 0.0f});
        auto* image = o->AddComponent<engine::Image>();
        image->SetSprite("Sprite/UI/button");
        // Marks the border that keeps its proportions while the part between is stretched. It
        // matters here because the widget, 900 x 160, is much wider in shape than the 256 x 128
        // picture.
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
    // Half of 900 is 450, so the fill ends at x 90 + 450 = 540. A fill that merely cut the picture
    // off there would leave a straight end and light the corner point checked next; growing the
    // sliced picture rounds it.
    EXPECT_TRUE(lit({540 - 26, 660})) << "the far end of the fill";
    EXPECT_FALSE(lit({540 - 14, 660 + 70})) << "the far end is rounded";
    EXPECT_FALSE(lit({700, 660})) << "the rest is empty";
}

TEST_F(WindowedRenderTest, PicturesDecodedAheadDrawAsThoseDecodedWhenFirstDrawn) {
    GameObject* canvas = engine::engine().CreateGameObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    Widget(canvas, {0.5f, 0.5f}, {1080, 1920})->AddComponent<engine::Image>()->SetColor({0, 0, 0, 1});
    const std::pair<const char*, glm::vec2> pictures[] = {
        {"Sprite/UI/button", {540, 1400}}, {"Sprite/Icon/star", {540, 700}}, {"Sprite/No/such", {540, 300}}};
    std::vector<std::string> sprites;
    for (const auto& [sprite, at] : pictures) {
        // Anchored at the canvas's lower left corner, so the local position set next is the canvas
        // point itself.
        GameObject* o = Widget(canvas, {0.0f, 0.0f}, {600, 300});
        o->transform().SetLocalPosition({at.x, at.y, 0.0f});
        auto* image = o->AddComponent<engine::Image>();
        image->SetSprite(sprite);
        // The tint shows that colour is applied in both ways of loading, and gives the missing
        // picture a colour of its own to check: 0.5 * 255 rounds to 128.
        image->SetColor({1, 0.5f, 1, 1});
        sprites.emplace_back(sprite);
    }
    auto draw = [&](const char* name) {
        engine::engine().RunFrame(1.0f / 60.0f);
        const auto path = std::filesystem::path(TUMBRIX_BINARY_DIR) / name;
        std::string error;
        EXPECT_TRUE(renderer->Screenshot(path, error)) << error;
        return ReadBack(path);
    };
    // The reference picture: nothing has asked for decoding ahead yet, so the sprites are loaded
    // by the draw itself.
    const Png atFirstDraw = draw("windowed_decoded_at_draw.png");
    ASSERT_GT(atFirstDraw.width, 0);
    // A renderer of its own, so that nothing is cached; the frame follows at once, while the
    // pictures may still be decoding.
    std::string error;
    renderer = std::shared_ptr<engine::GlRenderer>(
        engine::GlRenderer::Create(&engine::window::Window::GetProcAddress, error));
    ASSERT_TRUE(renderer) << error;
    renderer->SetDrawable(window->drawableSize());
    engine::SetRenderer(renderer);
    // Must come before the new renderer's first frame, or the pictures would be decoded by the
    // draw as in the reference.
    engine::GlRenderer::DecodeAhead(sprites);
    const Png ahead = draw("windowed_decoded_ahead.png");
    ASSERT_EQ(ahead.width, atFirstDraw.width);
    // Compares every byte with no tolerance: both frames show the same scene at the same size, so
    // how a picture was decoded must not alter a single pixel. The missing sprite is in the list
    // too, so asking for it ahead must do no harm.
    EXPECT_TRUE(ahead.rgb == atFirstDraw.rgb);
    const glm::ivec2 missing = Pixel(ahead, {540, 300});
    EXPECT_EQ(ahead.At(missing.x, missing.y), glm::ivec3(255, 128, 255))
        << "a missing picture draws as its colour";
}

TEST_F(WindowedRenderTest, AnAdOnScreenCoversTheWholeFrameWithItsCloseButtonOnTop) {
    GameObject* canvas = engine::engine().CreateGameObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    Widget(canvas, {0.5f, 0.5f}, {1080, 1920})->AddComponent<engine::Image>()->SetColor({1, 0, 0, 1});
    // The network gets a directory of its own under the build tree, apart from the files of other
    // tests.
    const auto dataDir = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "window" / "ad-drawn";
    std::filesystem::create_directories(dataDir);
    engine::services::LocalAdSettings settings;
    settings.loadDelaySeconds = 0.05;
    engine::services::LocalAdNetwork network(dataDir, settings);
    network.Init("1a2b3c4d5", {engine::services::AdUnit::Interstitial});
    network.LoadInterstitial();
    // Six frames of 1/60 second make 0.1 seconds of engine time, twice the load delay of 0.05,
    // before the ad is shown.
    for (int i = 0; i < 6; ++i)
        engine::engine().RunFrame(1.0f / 60.0f);
    network.ShowInterstitial();
    engine::window::AdOverlay overlay(nullptr, [this] { return window->letterbox(); });
    // The overlay is given the network's address. The network is declared first and so outlives
    // the overlay.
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
    // The first point lies 0.75 of the radius from the centre, within the disc. The second is 0.9
    // along both axes, about 1.27 radii away: outside the disc but within the square around it, so
    // a square button would be caught.
    const glm::ivec2 button = Pixel(png, centre + glm::vec2(radius * 0.75f, 0.0f));
    const glm::ivec2 outside = Pixel(png, centre + glm::vec2(radius * 0.9f, -radius * 0.9f));
    EXPECT_LT(png.At(corner.x, corner.y).r, 40) << "the red canvas shows through";
    EXPECT_GT(png.At(button.x, button.y).g, 200) << "no close button";
    EXPECT_LT(png.At(outside.x, outside.y).g, 120) << "the close button is not round";
}

TEST_F(WindowedRenderTest, BallsAreRoundWhereTheEyeRaysMeetThemWithSoftEdges) {
    engine::Camera* camera = MainCamera({0.0f, 0.0f, -10.0f});
    struct Case {
        const char* what;
        glm::vec3 centre;
        float diameter;
    };
    const Case cases[] = {
        {"in the middle", {0.0f, 0.0f, 0.0f}, 1.0f},
        {"near a corner, seen askew", {-1.8f, 3.6f, 0.0f}, 1.2f},
        {"small, as in a pile", {1.5f, -3.0f, 0.0f}, 0.14f},
    };
    for (const Case& c : cases)
        Ball(c.centre, c.diameter, {0.9f, 0.15f, 0.15f, 1.0f});
    // The same balls are drawn in perspective and in parallel, since the eye rays, and so the
    // outlines, differ between the two.
    for (const bool parallel : {false, true}) {
        camera->orthographic(parallel);
        const Png png = Shot(parallel ? "windowed_balls_parallel" : "windowed_balls");
        ASSERT_GT(png.width, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (parallel ? ", parallel camera" : ""));
            const float radius = c.diameter * 0.5f;
            const glm::vec3 screen = camera->WorldToScreenPoint(c.centre);
            const glm::ivec2 middle = Pixel(png, {screen.x, screen.y});
            glm::vec3 here, right;
            // Measures how much of the world one pixel covers at this ball, from the closest
            // points of two neighbouring rays. It is worked out for each ball and camera because
            // it changes with both.
            Miss(PixelRay(png, *camera, middle.x, middle.y), c.centre, &here);
            Miss(PixelRay(png, *camera, middle.x + 1, middle.y), c.centre, &right);
            const float worldPerPixel = glm::length(right - here);
            // The search square is wider than the radius because perspective stretches the outline
            // of a ball seen off the axis. For the small ball, radius 0.07 at 0.01 a pixel gives 7
            // * 1.4 + 4, cut to 13 pixels each way.
            const int reach = static_cast<int>(radius / worldPerPixel * 1.4f) + 4;
            int wrongInside = 0, wrongOutside = 0, rim = 0, softRim = 0;
            // Keeps the search square within the picture and clear of column 1, where the sky
            // colour is sampled.
            ASSERT_GT(middle.x - reach, 2);
            ASSERT_LT(middle.x + reach, png.width);
            ASSERT_GE(middle.y - reach, 0);
            ASSERT_LT(middle.y + reach, png.height);
            for (int y = middle.y - reach; y <= middle.y + reach; ++y) {
                // The sky only changes from row to row; the left border shows it.
                const glm::ivec3 sky = png.At(1, y);
                for (int x = middle.x - reach; x <= middle.x + reach; ++x) {
                    // Signed distance from the expected outline in pixels: positive within the
                    // ball, negative outside.
                    const float inside =
                        (radius - Miss(PixelRay(png, *camera, x, y), c.centre)) / worldPerPixel;
                    const glm::ivec3 pixel = png.At(x, y);
                    // Pixels more than 1.5 from the outline must be plainly ball or plainly sky.
                    // Those within 0.3 are measured for blending, and those between are not
                    // judged, since either answer is fair there.
                    if (inside > 1.5f) {
                        wrongInside += Largest(pixel, sky) < 30 ? 1 : 0;
                    } else if (inside < -1.5f) {
                        wrongOutside += Largest(pixel, sky) > 10 ? 1 : 0;
                    } else if (std::abs(inside) < 0.3f) {
                        // Against the ball two pixels further in.
                        const glm::vec2 in =
                            glm::normalize(glm::vec2(middle - glm::ivec2(x, y)) + 1e-4f) * 2.0f;
                        // `in` is a step of two pixels towards the middle, so a pixel straight to
                        // the left of it is compared with the one two to its right. The tiny
                        // offset added before normalizing avoids a zero vector.
                        const float share = Mix(pixel,
                                                png.At(x + static_cast<int>(std::lround(in.x)),
                                                       y + static_cast<int>(std::lround(in.y))),
                                                sky);
                        ++rim;
                        softRim += share > 0.1f && share < 0.9f ? 1 : 0;
                    }
                }
            }
            EXPECT_EQ(wrongInside, 0) << "sky inside the ball's outline";
            EXPECT_EQ(wrongOutside, 0) << "the ball spills past its outline";
            ASSERT_GT(rim, 8);
            // More than 40 percent must be blended, in whole numbers: of 9 rim pixels, 4 are
            // enough (40 > 36) and 3 are not.
            EXPECT_GT(softRim * 10, rim * 4)
                << softRim << " of " << rim << " pixels on the outline are blended";
        }
    }
}

TEST_F(WindowedRenderTest, ASphereStretchedOutOfRoundKeepsItsShape) {
    MainCamera({0.0f, 0.0f, -10.0f});
    Ball({0.0f, 0.0f, 0.0f}, 1.0f, {0.9f, 0.15f, 0.15f, 1.0f})->transform().SetLocalScale({3.0f, 1.0f, 1.0f});
    const Png png = Shot("windowed_stretched");
    ASSERT_GT(png.width, 0);
    // The extremes start inside out, so the first pixel that differs from the sky sets all four.
    // If none does, bottom stays at -1 and the assertion below stops the test before it divides.
    int left = png.width, rightmost = -1, top = png.height, bottom = -1;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            if (Largest(png.At(x, y), png.At(1, y)) > 30) {
                left = std::min(left, x);
                rightmost = std::max(rightmost, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(bottom, top);
    // The eye is on the z axis, so stretching x by 3 makes the outline three times as wide as it
    // is high. Both ends are inclusive, hence the + 1.
    EXPECT_NEAR(static_cast<float>(rightmost - left + 1) / static_cast<float>(bottom - top + 1), 3.0f, 0.25f);
}

TEST_F(WindowedRenderTest, ARodThroughABallShowsOnlyOutsideIt) {
    // As a bomb's fuse starts inside the bomb.
    engine::Camera* camera = MainCamera({0.0f, 0.0f, -10.0f});
    const glm::vec3 centre{0.0f, 0.0f, 0.0f};
    Ball(centre, 1.2f, {0.9f, 0.15f, 0.15f, 1.0f});
    // The rod reaches x -1.5..1.5 and the ball only 0.6 from the centre, so both ends stick out.
    // Its front face at z -0.1 is nearer than the ball's centre, so a ball with the depth of a
    // flat disc there would let it through.
    Box(centre, {3.0f, 0.2f, 0.2f}, {0.1f, 0.2f, 0.9f, 1.0f});
    const Png png = Shot("windowed_rod");
    ASSERT_GT(png.width, 0);
    const glm::vec3 screen = camera->WorldToScreenPoint(centre);
    const glm::ivec2 middle = Pixel(png, {screen.x, screen.y});
    glm::vec3 here, right;
    Miss(PixelRay(png, *camera, middle.x, middle.y), centre, &here);
    Miss(PixelRay(png, *camera, middle.x + 1, middle.y), centre, &right);
    const float worldPerPixel = glm::length(right - here);
    const int reach = static_cast<int>(0.6f / worldPerPixel) + 2;
    int inside = 0, blue = 0;
    // Visits the square around the ball but counts only pixels more than 1.5 inside its outline,
    // where blended edges can't be mistaken for the rod.
    for (int y = middle.y - reach; y <= middle.y + reach; ++y)
        for (int x = middle.x - reach; x <= middle.x + reach; ++x)
            if ((0.6f - Miss(PixelRay(png, *camera, x, y), centre)) / worldPerPixel > 1.5f) {
                ++inside;
                blue += png.At(x, y).b > png.At(x, y).r ? 1 : 0;
            }
    ASSERT_GT(inside, 1000);
    EXPECT_EQ(blue, 0) << "the rod shows through the ball";
    for (const float x : {-1.2f, 1.2f}) {
        // A point on the rod's front face, half its thickness of 0.2 towards the eye, at twice the
        // ball's radius from the centre.
        const glm::vec3 end = camera->WorldToScreenPoint({x, 0.0f, -0.1f});
        const glm::ivec2 p = Pixel(png, {end.x, end.y});
        EXPECT_GT(png.At(p.x, p.y).b, 150) << "no rod outside the ball at x " << x;
    }
}

TEST_F(WindowedRenderTest, TheOutlinesOfMeshesAreSmoothedWithoutMultisampling) {
    engine::Camera* camera = MainCamera({0.0f, 0.0f, -10.0f});
    GameObject* box = Box({0.0f, 0.0f, 0.0f}, {5.0f, 1.5f, 1.0f}, {0.1f, 0.1f, 0.3f, 1.0f});
    // The turn leaves no edge along the pixel rows or columns, where a hard edge could pass for a
    // smooth one.
    const glm::quat turn = glm::angleAxis(glm::radians(25.0f), glm::vec3(0, 0, 1));
    box->transform().SetLocalRotation(turn);
    const Png png = Shot("windowed_slanted");
    ASSERT_GT(png.width, 0);
    // The front face's outline on screen, pixels.
    float outline = 0.0f;
    const glm::vec2 corners[] = {{-2.5f, -0.75f}, {2.5f, -0.75f}, {2.5f, 0.75f}, {-2.5f, 0.75f}};
    // Adds up the four sides, the % 4 closing the loop back to the first corner. The eye is in
    // line with the box's centre, so the front face at z -0.5 hides the sides and its outline is
    // that of the whole box.
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 a = camera->WorldToScreenPoint(turn * glm::vec3(corners[i], -0.5f));
        const glm::vec3 b = camera->WorldToScreenPoint(turn * glm::vec3(corners[(i + 1) % 4], -0.5f));
        outline += glm::length(glm::vec2(b - a)) * static_cast<float>(png.width) / 1080.0f;
    }
    const glm::ivec3 colour{26, 26, 77};
    int solid = 0, blended = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const float share = Mix(png.At(x, y), colour, png.At(1, y));
            solid += share >= 0.9f ? 1 : 0;
            blended += share > 0.1f && share < 0.9f ? 1 : 0;
        }
    // Edge pixels blend with the sky along the whole outline; drawn hard, none would.
    ASSERT_GT(solid, 2000);
    // The bounds scale with the outline's length: at least a quarter of a blended pixel for each
    // pixel of outline, and fewer than two, so that blurring the whole box fails as well.
    EXPECT_GT(static_cast<float>(blended), outline * 0.25f)
        << blended << " blended pixels, outline " << outline;
    EXPECT_LT(static_cast<float>(blended), outline * 2.0f) << "more than the outline is blended";
}

TEST_F(WindowedRenderTest, APictureOverTheWholeCanvasHidesTheWorldUnlessItIsSeeThrough) {
    MainCamera({0.0f, 0.0f, -10.0f});
    Ball({0.0f, 0.0f, 0.0f}, 2.0f, {0.9f, 0.15f, 0.15f, 1.0f});
    GameObject* canvas = engine::engine().CreateGameObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* cover = Widget(canvas, {0.5f, 0.5f}, {1080, 1920})->AddComponent<engine::Image>();
    auto* badge = Widget(canvas, {0.5f, 0.2f}, {200, 200})->AddComponent<engine::Image>();
    badge->SetColor({1.0f, 0.85f, 0.1f, 1.0f});
    struct Case {
        const char* what;
        float alpha;
        bool ballShows;
    };
    const Case cases[] = {{"opaque", 1.0f, false}, {"see-through", 0.5f, true}};
    int drawCalls[2] = {};
    // Only the cover's alpha changes between the two frames, so a difference in draw calls comes
    // from that alone.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].what);
        cover->SetColor({0.1f, 0.12f, 0.2f, cases[i].alpha});
        const Png png = Shot("windowed_cover");
        ASSERT_GT(png.width, 0);
        drawCalls[i] = renderer->drawCalls();
        const glm::ivec2 middle = Pixel(png, {540.0f, 960.0f}),
                         onBadge = Pixel(png, {540.0f, 0.2f * 1920.0f});
        // The opaque cover has a red of about 26. At half alpha over a ball of red near 200 the
        // middle comes to about 113, past the limit of 100.
        EXPECT_EQ(png.At(middle.x, middle.y).r > 100, cases[i].ballShows) << png.At(middle.x, middle.y).r;
        EXPECT_GT(png.At(onBadge.x, onBadge.y).g, 180) << "what is drawn after the picture still shows";
    }
    EXPECT_LT(drawCalls[0], drawCalls[1]) << "the hidden world was still drawn";
}

TEST_F(WindowedRenderTest, WhereTwoMeshesFaceTheEyeAtOneDepthTheFirstStaysInFront) {
    // As a pin's end reaches into the wall it slides along.
    MainCamera({0.0f, 0.0f, -10.0f});
    // Both boxes are 0.4 deep, so their front faces share the plane z -0.2. They overlap at x
    // -0.5..0.5, and the canvas centre looks at that overlap; the blue box is created first and
    // must win there.
    Box({0.0f, 0.0f, 0.0f}, {1.0f, 4.0f, 0.4f}, {0.1f, 0.2f, 0.9f, 1.0f});
    Box({1.0f, 0.0f, 0.0f}, {3.0f, 0.5f, 0.4f}, {0.9f, 0.2f, 0.1f, 1.0f});
    const Png png = Shot("windowed_tie");
    ASSERT_GT(png.width, 0);
    const glm::ivec2 overlap = Pixel(png, {540.0f, 960.0f});
    EXPECT_GT(png.At(overlap.x, overlap.y).b, png.At(overlap.x, overlap.y).r);
}

}  // namespace
