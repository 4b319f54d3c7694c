/*
 * Checks the easing curves by themselves, then runs tweens on a game object frame by frame against
 * the engine's clock. The fixture resets the process-wide engine around each test and supplies a
 * fresh object. A test starts a tween, advances with RunUntil to a moment of game time and
 * compares the object's transform with what the curve gives there. Times passed to RunUntil have
 * to rise within a run, since the clock does not go back. Values part of the way follow OutQuad,
 * the default, unless a test sets another ease.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/tween/ease.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

using engine::Engine;
using engine::GameObject;
namespace tween = engine::tween;
using tween::Ease;
using tween::LoopType;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class TweenTest : public ::testing::Test {
  protected:
    // The reset comes first so that no object, tween or game time from an earlier test or loop
    // case carries over. The engine creates `object`, so the pointer must not be used after the
    // next reset.
    void SetUp() override {
        engine::ResetProcessState();
        object = engine::engine().CreateGameObject("starttext");
    }
    void TearDown() override { engine::ResetProcessState(); }
    // Runs frames until `seconds` of game time have passed since the first frame.
    static void RunUntil(double seconds) {
        // The frame count check makes RunUntil(0.0) run one frame on a fresh engine. The 1e-9
        // absorbs rounding in the summed frame times, so a clock a hair below the target does not
        // cost an extra frame. A target already reached runs nothing.
        while (engine::engine().frameCount() == 0 || engine::engine().time() + 1e-9 < seconds) {
            engine::engine().RunFrame(kFrame);
        }
    }
    glm::vec3 position() const { return object->transform().localPosition(); }
    GameObject* object = nullptr;
};

TEST(EaseTest, EasesAtAFewPoints) {
    struct Case {
        Ease ease;
        float t, value;
    };
    // OutQuad is 1 - (1 - t)^2, so t = 0.25 gives 1 - 0.5625 = 0.4375. InOutQuad is 2t^2 in its
    // first half: 2 * 0.0625 = 0.125. The Back eases leave 0..1 on purpose: OutBack is above 1 at
    // 0.8, and InBack mirrors it below 0 at 0.2.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},     {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 0.4375f},  {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InCubic, 0.5f, 0.125f},
        {Ease::InOutSine, 0.5f, 0.5f},    {Ease::OutSine, 0.5f, std::sin(0.25f * 3.14159265f)},
        {Ease::OutBack, 0.8f, 1.04645f},  {Ease::InBack, 0.2f, -0.0465f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(tween::Evaluate(c.ease, c.t), c.value, 1e-3f)
            << static_cast<int>(c.ease) << " at " << c.t;
    }
    // Walks the enum by value up to OutBack, so an ease placed after OutBack needs a new bound
    // here. The ends are compared exactly because a finished tween must land on its end value
    // without rounding.
    for (int e = 0; e <= static_cast<int>(Ease::OutBack); ++e) {
        EXPECT_EQ(tween::Evaluate(static_cast<Ease>(e), 0.0f), 0.0f);
        EXPECT_EQ(tween::Evaluate(static_cast<Ease>(e), 1.0f), 1.0f);
        EXPECT_EQ(tween::Evaluate(static_cast<Ease>(e), 1.5f), 1.0f) << "clamped past the end";
    }
    EXPECT_EQ(tween::kDefaultEase, Ease::OutQuad);
    EXPECT_EQ(tween::ParseEase("InOutCubic"), Ease::InOutCubic);
    // Names are matched with their case; an unknown one gives an empty optional.
    EXPECT_FALSE(tween::ParseEase("outquad").has_value());
}

TEST_F(TweenTest, AMoveFollowsTheDefaultEaseOnGameTimeAndCompletesOnce) {
    object->transform().SetLocalPosition({5, 100, 1});
    int completed = 0;
    // y goes from 100 to 40, a change of -60. At 0.25 s OutQuad has covered 0.4375 of it, giving
    // 73.75; at 0.5 s it has covered 0.75, giving 55.
    tween::Tweener t = tween::LocalMoveY(object->transform(), 40, 1.0f).OnComplete([&] { ++completed; });
    RunUntil(0.0);
    EXPECT_FLOAT_EQ(position().y, 100.0f) << "the frame it starts in shows the start value";
    RunUntil(0.25);
    EXPECT_NEAR(position().y, 100.0f - 60.0f * 0.4375f, 1e-3f);
    RunUntil(0.5);
    EXPECT_NEAR(position().y, 55.0f, 1e-3f) << "OutQuad is three quarters of the way at half time";
    EXPECT_EQ(position().x, 5.0f) << "x and z are left alone";
    EXPECT_EQ(position().z, 1.0f);
    // One frame short of the end, to pin the completion to the frame that reaches 1.0 s and not an
    // earlier one.
    RunUntil(1.0 - kFrame);
    EXPECT_EQ(completed, 0);
    RunUntil(1.0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(position().y, 40.0f) << "the end value exactly";
    EXPECT_FALSE(t.IsActive());
    RunUntil(2.0);
    EXPECT_EQ(completed, 1) << "never again";
    EXPECT_EQ(tween::ActiveTweens(), 0);
}

TEST_F(TweenTest, ACompletionCanChainTheNextTweenAsAPressFeedbackDoes) {
    engine::Transform& t = object->transform();
    bool back = false;
    // The second tween is started from inside the first one's completion, so the engine must
    // accept new tweens while it is finishing others. It runs from 0.1 s to 0.2 s, which puts 0.15
    // s in the middle of the way back. Both lambdas capture locals by reference; these outlive the
    // last frame run here.
    tween::Scale(t, 0.85f, 0.1f).OnComplete([&] {
        tween::Scale(t, 1.0f, 0.1f).OnComplete([&] { back = true; });
    });
    RunUntil(0.1);
    EXPECT_NEAR(t.localScale().x, 0.85f, 1e-6f);
    RunUntil(0.15);
    EXPECT_GT(t.localScale().y, 0.85f);
    EXPECT_LT(t.localScale().y, 1.0f);
    RunUntil(0.2);
    EXPECT_TRUE(back);
    EXPECT_EQ(t.localScale(), glm::vec3(1.0f));
}

TEST_F(TweenTest, LoopsRestartOrPingPongAndOnlyFiniteOnesComplete) {
    struct Case {
        const char* what;
        int loops;
        LoopType type;
        double at;
        float x;  // expected local x; the tween runs from 0 to 10 over 1 s, linear
        bool active;
    };
    // A loop count of -1 repeats without end. In a yoyo every second pass runs backwards: at 1.25
    // s the tween is 0.25 into the return, so x is 10 - 2.5 = 7.5. At 10.5 s ten passes are done
    // and the eleventh runs forwards, so x is 5. An even number of yoyo passes therefore ends at
    // the start value.
    const Case cases[] = {
        {"restart, second pass", -1, LoopType::Restart, 1.25, 2.5f, true},
        {"yoyo, on the way back", -1, LoopType::Yoyo, 1.25, 7.5f, true},
        {"yoyo, back at the start", -1, LoopType::Yoyo, 2.0, 0.0f, true},
        {"yoyo, out again", -1, LoopType::Yoyo, 2.5, 5.0f, true},
        {"yoyo, still going after a while", -1, LoopType::Yoyo, 10.5, 5.0f, true},
        {"three restarts end on the end value", 3, LoopType::Restart, 3.0, 10.0f, false},
        {"two yoyo passes end at the start", 2, LoopType::Yoyo, 2.0, 0.0f, false},
        {"three yoyo passes end at the end", 3, LoopType::Yoyo, 3.0, 10.0f, false},
    };
    for (const Case& c : cases) {
        // Each case needs a clock at zero and an object at the origin, so the fixture is rebuilt
        // by hand inside the loop.
        SetUp();
        int completed = 0;
        tween::Tweener t = tween::LocalMoveX(object->transform(), 10, 1.0f)
                               .SetEase(Ease::Linear)
                               .SetLoops(c.loops, c.type)
                               .OnComplete([&] { ++completed; });
        RunUntil(c.at);
        EXPECT_NEAR(position().x, c.x, 1e-3f) << c.what;
        EXPECT_EQ(t.IsActive(), c.active) << c.what;
        EXPECT_EQ(completed, c.active ? 0 : 1) << c.what;
        TearDown();
    }
}

TEST_F(TweenTest, KillByTargetStopsAnObjectsTweensMidWayWithoutTheirCompletions) {
    GameObject* canvas = engine::engine().CreateGameObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    object->transform().SetParent(&canvas->transform(), false);
    auto* image = object->AddComponent<engine::Image>();
    GameObject* other = engine::engine().CreateGameObject("hand0");
    int completed = 0;
    // One counter is shared by all four tweens, so the final count of 1 also proves that the three
    // killed ones did not report.
    const auto count = [&] { ++completed; };
    tween::LocalMoveY(object->transform(), 100, 1.0f).OnComplete(count);
    tween::Scale(object->transform(), 2.0f, 1.0f).OnComplete(count);
    tween::Fade(*image, 0.0f, 1.0f).OnComplete(count);
    tween::LocalMoveX(other->transform(), 0.8f, 1.0f).OnComplete(count);
    RunUntil(0.5);
    const glm::vec3 positionAtKill = position();
    // Kill matches on the tween's target. The fade targets the Image, so it survives this call and
    // falls to the second one, which takes the whole object.
    EXPECT_EQ(tween::Kill(object->transform()), 2) << "the transform's two tweens";
    RunUntil(0.75);
    EXPECT_EQ(position(), positionAtKill) << "left where it was";
    EXPECT_LT(image->color().a, 0.75f) << "the image's tween is not the transform's";
    EXPECT_EQ(tween::Kill(*object), 1) << "the whole object: the image's fade";
    const float alphaAtKill = image->color().a;
    RunUntil(2.0);
    EXPECT_EQ(image->color().a, alphaAtKill);
    EXPECT_EQ(completed, 1) << "only the other object's tween completed";
    EXPECT_FLOAT_EQ(other->transform().localPosition().x, 0.8f);
    EXPECT_EQ(tween::Kill(*object), 0);
}

TEST_F(TweenTest, ATweenOfADestroyedObjectEndsQuietly) {
    int completed = 0;
    tween::Tweener t =
        tween::LocalMove(object->transform(), {1, 2, 3}, 1.0f).OnComplete([&] { ++completed; });
    RunUntil(0.2);
    // After this the test reads only the handle and the counter, because `object` is about to
    // dangle.
    engine::engine().Destroy(object);
    RunUntil(2.0);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completed, 0);
    t.SetEase(Ease::Linear).Kill();  // a stale handle does nothing
}

TEST_F(TweenTest, AZeroDurationTweenJumpsToItsEndOnTheNextTweenPhase) {
    int completed = 0;
    // With no duration there is no pass to repeat, so even an endless yoyo must finish at once at
    // its end value and report one completion.
    tween::Scale(object->transform(), 3.0f, 0.0f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
        ++completed;
    });
    RunUntil(0.0);
    EXPECT_EQ(object->transform().localScale(), glm::vec3(3.0f));
    EXPECT_EQ(completed, 1);
}

}  // namespace
