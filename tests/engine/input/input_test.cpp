/*
 * Drives pointer input through the engine's frames and checks what game code would see. A Watcher
 * component records the button and position in its Update, so each entry of seen stands for one
 * frame, read after that frame's input phase. Events come from ScriptedInput in canvas units, or
 * from a FakeBackend in window pixels that the Letterbox maps; the mapping is also tested alone.
 * Input is reached through static calls, so the fixture resets the process before and after each
 * test.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"

using engine::Engine;
using engine::Input;
using engine::Letterbox;
using engine::PointerEvent;
using engine::RawPointerEvent;
using engine::ScriptedInput;
using Kind = engine::PointerEvent::Kind;

namespace {

// Hands the events queued by the test to the input phase, one batch per frame.
class FakeBackend : public engine::PointerBackend {
  public:
    // Emptying the queue delivers a batch once; a frame for which the test queued nothing gets no
    // events.
    void Poll(std::vector<RawPointerEvent>& out) override {
        out.insert(out.end(), next.begin(), next.end());
        next.clear();
    }
    std::vector<RawPointerEvent> next;
};

// What Update saw of the pointer in each frame.
struct Seen {
    bool down, up, held;
    glm::vec2 position;
};

class Watcher : public engine::ComponentOf<Watcher> {
  public:
    // The vector belongs to the fixture and must outlive this component. The reset in TearDown
    // sees to that, as it destroys the engine's objects before the fixture's members go.
    explicit Watcher(std::vector<Seen>* seen) : seen_(seen) {}
    void Update() override {
        seen_->push_back({Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), Input::GetMouseButton(0),
                          Input::mousePosition()});
    }

  private:
    std::vector<Seen>* seen_;
};

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetProcessState();
        Engine::Instance().CreateGameObject("watcher")->AddComponent<Watcher>(&seen);
    }
    void TearDown() override { engine::ResetProcessState(); }
    void Frame() { Engine::Instance().RunFrame(1.0f / 60.0f); }
    std::vector<Seen> seen;
};

TEST(LetterboxTest, MapsWindowPixelsToCanvasUnitsWithBarsOnTheLongSide) {
    struct Case {
        glm::vec2 window;
        glm::vec2 pixel;
        glm::vec2 canvas;
    };
    // The canvas is 1080 by 1920 with y pointing up, scaled by the smaller of the two window
    // ratios and centred. For a 1920 by 1080 window the scale is 1080 / 1920 = 0.5625, so the
    // canvas is 607.5 pixels wide and each bar takes (1920 - 607.5) / 2 = 656.25.
    const Case cases[] = {
        {{1080, 1920}, {0, 0}, {0, 1920}},  // same size: only y flips
        {{1080, 1920}, {540, 960}, {540, 960}},
        {{540, 960}, {540, 960}, {1080, 0}},      // half size: bottom-right corner
        {{1920, 1080}, {960, 540}, {540, 960}},   // landscape: bars left and right
        {{1920, 1080}, {656.25f, 0}, {0, 1920}},  // the canvas area's top-left corner
        {{1080, 2400}, {540, 240}, {540, 1920}},  // tall phone: bars above and below
    };
    for (const Case& c : cases) {
        const Letterbox box{c.window};
        const glm::vec2 canvas = box.WindowToCanvas(c.pixel);
        EXPECT_NEAR(canvas.x, c.canvas.x, 1e-3f) << c.window.x << "x" << c.window.y;
        EXPECT_NEAR(canvas.y, c.canvas.y, 1e-3f) << c.window.x << "x" << c.window.y;
        const glm::vec2 back = box.CanvasToWindow(canvas);
        EXPECT_NEAR(back.x, c.pixel.x, 1e-3f);
        EXPECT_NEAR(back.y, c.pixel.y, 1e-3f);
    }
    // (100 - 656.25) / 0.5625 is about -989, left of the canvas.
    EXPECT_LT((Letterbox{{1920, 1080}}.WindowToCanvas({100, 540}).x), 0.0f)
        << "a pixel on a bar is off the canvas";
    // Fitting the canvas into an empty window gives a scale of zero, which cannot be divided by,
    // so this case needs an answer of its own.
    EXPECT_LT((Letterbox{{0, 0}}.WindowToCanvas({0, 0}).x), 0.0f) << "a minimised window has no canvas";
}

TEST_F(InputTest, ScriptedTapIsAppliedInTheInputPhaseOneEventPerFrame) {
    ScriptedInput::Tap({540, 1200});
    // A tap counts as two events, the press and the release.
    EXPECT_EQ(ScriptedInput::pending(), 2u);
    EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "nothing happens before the next input phase";
    Frame();
    Frame();
    Frame();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].down && seen[0].held && !seen[0].up) << "Update of the first frame sees the press";
    EXPECT_EQ(seen[0].position, glm::vec2(540, 1200));
    EXPECT_TRUE(!seen[1].down && !seen[1].held && seen[1].up);
    EXPECT_TRUE(!seen[2].down && !seen[2].held && !seen[2].up);
    EXPECT_EQ(seen[2].position, glm::vec2(540, 1200)) << "the last position is kept";
    EXPECT_EQ(ScriptedInput::pending(), 0u);
    EXPECT_FALSE(Input::GetMouseButtonDown(1)) << "only button 0 exists";
}

TEST_F(InputTest, AScriptedTapInOneFrameLandsWholeAndTheQueueGoesOnAfterIt) {
    ScriptedInput::TapInOneFrame({300, 400});
    ScriptedInput::Tap({500, 600});
    // Both events of the one-frame tap are counted singly, though a single frame takes them
    // together.
    EXPECT_EQ(ScriptedInput::pending(), 4u);
    Frame();
    ASSERT_EQ(seen.size(), 1u);
    // Down and up report what happened during the frame, held only how it ended.
    EXPECT_TRUE(seen[0].down && seen[0].up && !seen[0].held);
    EXPECT_EQ(seen[0].position, glm::vec2(300, 400));
    ASSERT_EQ(Input::pointerEvents().size(), 2u);
    EXPECT_EQ(Input::pointerEvents()[0].kind, Kind::Down);
    EXPECT_EQ(Input::pointerEvents()[1].kind, Kind::Up);
    Frame();
    Frame();
    EXPECT_TRUE(seen[1].down && !seen[1].up) << "the plain tap after it takes two frames";
    EXPECT_TRUE(!seen[2].down && seen[2].up);
    EXPECT_EQ(ScriptedInput::pending(), 0u);
}

TEST_F(InputTest, FirstTouchIsThePrimaryPointerAndFurtherFingersAreIgnored) {
    // Shared, so the test can go on filling next after handing the backend to Input.
    auto backend = std::make_shared<FakeBackend>();
    Input::SetBackend(backend);
    Input::SetLetterbox(Letterbox{{540, 960}});
    // At half size, pixel (100, 100) becomes x = 200 and y = 1920 - 200 = 1720. Finger 8 lands in
    // the same batch, but finger 7 came first.
    backend->next = {{7, Kind::Down, {100, 100}}, {8, Kind::Down, {400, 800}}};
    Frame();
    EXPECT_TRUE(seen.back().down);
    EXPECT_EQ(seen.back().position, glm::vec2(200, 1720)) << "window pixels are mapped to canvas units";
    // Finger 7 is still down, so only its move of 10 pixels counts, which is 20 canvas units.
    backend->next = {{8, Kind::Move, {300, 300}}, {8, Kind::Up, {300, 300}}, {7, Kind::Move, {110, 100}}};
    Frame();
    EXPECT_TRUE(seen.back().held && !seen.back().up) << "the second finger's release is not the pointer's";
    EXPECT_EQ(seen.back().position, glm::vec2(220, 1720));
    // The release of finger 7 frees the pointer, so the mouse press later in the same batch can
    // become the new primary.
    backend->next = {{7, Kind::Up, {110, 100}},
                     {RawPointerEvent::kMouse, Kind::Down, {0, 0}},
                     {RawPointerEvent::kMouse, Kind::Up, {0, 0}}};
    Frame();
    EXPECT_TRUE(seen.back().up && seen.back().down) << "a press and release in one frame set both";
    EXPECT_FALSE(seen.back().held);
    ASSERT_EQ(Input::pointerEvents().size(), 3u);
    EXPECT_EQ(Input::pointerEvents()[0].kind, Kind::Up);
    EXPECT_EQ(Input::pointerEvents()[1].kind, Kind::Down);
    EXPECT_EQ(Input::pointerEvents()[2].kind, Kind::Up);
}

TEST_F(InputTest, AFreshEngineStartsWithNoPointerHeld) {
    ScriptedInput::Press({10, 10});
    Frame();
    EXPECT_TRUE(Input::GetMouseButton(0));
    // Only the engine is dropped here, without a full process reset. The watcher goes with it, so
    // the checks below read Input directly.
    Engine::Shutdown();
    ScriptedInput::Release({10, 10});
    Engine::Instance().RunFrame(1.0f / 60.0f);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0)) << "the press belonged to the engine that is gone";
}

}  // namespace
