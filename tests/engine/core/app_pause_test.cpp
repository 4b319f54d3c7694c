/*
 * Checks that a paused engine moves nothing on while frames keep being run, and that each change
 * of the pause state is announced once. A small world with a falling ball, a tween, two routines
 * and a scheduler hook is reduced to a snapshot that can be compared. Two such worlds run the same
 * number of live frames, one of them with a pause in between, and must end equal. The other tests
 * journal the announcements to see who hears them and in which order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tween.h"

using engine::Engine;
using engine::GameObject;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Never finishes by itself, so the counter it points to must stay alive until the engine drops the
// routine.
engine::Routine Ticking(int* ticks, float every) {
    for (;;) {
        co_await engine::WaitForSeconds{every};
        ++*ticks;
    }
}

engine::Routine EveryFrame(int* frames) {
    for (;;) {
        co_await engine::WaitForEndOfFrame{};
        ++*frames;
    }
}

// Counts its frames and writes down the pauses it is told of.
class Watcher : public engine::ComponentOf<Watcher> {
  public:
    // The journal is borrowed and shared between watchers, which is how the order across
    // components becomes visible; it must outlive them.
    Watcher(std::vector<std::string>* journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    void Start() override { ++starts; }
    void Update() override { ++updates; }
    void OnApplicationPause(bool paused) override {
        journal_->push_back(name_ + (paused ? ":pause" : ":resume"));
    }
    int starts = 0;
    int updates = 0;

  private:
    std::vector<std::string>* journal_;
    std::string name_;
};

// Everything a frame moves on: physics, Update, routines (timed and per frame), scheduler hooks,
// tweens and game time.
struct Snapshot {
    double time;
    std::uint64_t frames;
    glm::vec3 ball;
    float tweened;
    int updates, ticks, everyFrame, schedulerRuns;
    // Compares the members exactly, floats included, so two runs are equal only if they took the
    // same steps with the same values.
    bool operator==(const Snapshot&) const = default;
};

// Lets GoogleTest print a snapshot when a comparison fails. Of the ball it prints only y, so a
// difference in x or z fails without showing in the text.
std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
    return out << "t=" << s.time << " frames=" << s.frames << " ball.y=" << s.ball.y << " tween=" << s.tweened
               << " updates=" << s.updates << " ticks=" << s.ticks << " everyFrame=" << s.everyFrame
               << " scheduler=" << s.schedulerRuns;
}

// A small world with one of each thing a frame steps.
class PausedWorld {
  public:
    PausedWorld() {
        // Two worlds can be compared only if both start at time zero and frame zero, so the engine
        // is reset before anything is created.
        engine::ResetProcessState();
        Engine& e = Engine::Instance();
        e.SetPhysics(&world_);
        ball_ = e.CreateGameObject("ball");
        ball_->transform().SetLocalPosition({0, 5, 0});
        ball_->AddComponent<engine::SphereCollider>()->radius(0.07f);
        ball_->AddComponent<engine::Rigidbody>();
        moved_ = e.CreateGameObject("moved");
        // The tween takes two seconds and the test runs about one second of live frames, so it is
        // still under way when the last snapshot is taken.
        engine::tween::LocalMoveX(moved_->transform(), 10.0f, 2.0f);
        watcher_ = moved_->AddComponent<Watcher>(&journal, "watcher");
        watcher_->StartCoroutine(Ticking(&ticks_, 0.1f));
        watcher_->StartCoroutine(EveryFrame(&everyFrame_));
        // The hook captures this world by pointer, so the engine has to let go of it before the
        // world is gone.
        e.AddHook(engine::FramePhase::Scheduler, [this] { ++schedulerRuns_; });
    }
    // The engine holds plain pointers to the physics world and to the counters. Detaching and
    // resetting happen in the destructor body, which runs before the members are destroyed.
    ~PausedWorld() {
        Engine::Instance().SetPhysics(nullptr);
        engine::ResetProcessState();
    }
    static void Frames(int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i)
            Engine::Instance().RunFrame(dt);
    }
    Snapshot Now() const {
        const Engine& e = Engine::Instance();
        // The values fill the snapshot by position, so their order must follow its fields; several
        // neighbours are ints, and a swap would still compile.
        return {e.time(),
                e.frameCount(),
                ball_->transform().position(),
                moved_->transform().localPosition().x,
                watcher_->updates,
                ticks_,
                everyFrame_,
                schedulerRuns_};
    }
    std::vector<std::string> journal;

  private:
    engine::PhysicsWorld world_;
    GameObject* ball_ = nullptr;
    GameObject* moved_ = nullptr;
    Watcher* watcher_ = nullptr;
    int ticks_ = 0, everyFrame_ = 0, schedulerRuns_ = 0;
};

TEST(AppPauseTest, PausedFramesAdvanceNothingAndTheWorldResumesExactlyWhereItWas) {
    Snapshot straight{};
    {
        // Both worlds live in the one engine singleton. The inner block destroys the first before
        // the second is built, leaving just its snapshot.
        PausedWorld w;
        // 61 frames are the live frames of the paused run: 31 before the pause, 1 right after it
        // and 29 more.
        PausedWorld::Frames(61);
        straight = w.Now();
    }
    PausedWorld w;
    PausedWorld::Frames(31);
    const Snapshot before = w.Now();
    ASSERT_GT(before.ticks, 0) << "the world is moving before the pause";
    ASSERT_LT(before.ball.y, 5.0f);

    Engine::Instance().SetPaused(true);
    EXPECT_TRUE(Engine::Instance().paused());
    // Long frames, as a loop that kept running while away would hand over.
    PausedWorld::Frames(200, 0.1f);
    EXPECT_EQ(w.Now(), before) << "nothing moves in the background";
    // The paused frames add up to 20 seconds, ten times the tween's length, so it would be
    // finished had they counted.
    EXPECT_EQ(engine::tween::ActiveTweens(), 1);

    Engine::Instance().SetPaused(false);
    PausedWorld::Frames(1);
    EXPECT_DOUBLE_EQ(Engine::Instance().time(), before.time + kFrame) << "no catch-up of the time away";
    PausedWorld::Frames(29);
    EXPECT_EQ(w.Now(), straight) << "a paused run ends where an unpaused one does, bit for bit";
}

TEST(AppPauseTest, EachChangeIsToldOnceToTheActiveAndEnabledComponentsInCreationOrder) {
    engine::ResetProcessState();
    std::vector<std::string> journal;
    Engine& e = Engine::Instance();
    e.CreateGameObject("a")->AddComponent<Watcher>(&journal, "a");
    GameObject* hidden = e.CreateGameObject("hidden");
    hidden->AddComponent<Watcher>(&journal, "hidden");
    // The watcher on "hidden" is out because its object is inactive, the one on "off" because the
    // component itself is disabled. Neither may appear in the journal.
    hidden->SetActive(false);
    e.CreateGameObject("off")->AddComponent<Watcher>(&journal, "off")->SetEnabled(false);
    Watcher* b = e.CreateGameObject("b")->AddComponent<Watcher>(&journal, "b");
    // Brings b to one update, the count it must still have after the paused frame.
    e.RunFrame(kFrame);

    e.SetPaused(true);
    // Setting the same value again is no change, so it adds nothing to the journal.
    e.SetPaused(true);
    // Made while away: it starts, like everything else, only once the app is back.
    Watcher* late = e.CreateGameObject("late")->AddComponent<Watcher>(&journal, "late");
    e.RunFrame(kFrame);
    EXPECT_EQ(late->starts, 0);
    EXPECT_EQ(b->updates, 1);
    // The announcement goes out here and not in the next frame, so "late" hears the resume before
    // its Start has run and without ever having heard a pause.
    e.SetPaused(false);
    e.RunFrame(kFrame);
    EXPECT_EQ(late->starts, 1);
    EXPECT_EQ(b->updates, 2);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a:pause", "b:pause", "a:resume", "b:resume", "late:resume"}));
    engine::ResetProcessState();
}

TEST(AppPauseTest, PauseHooksHearEachChangeAfterTheComponentsUntilTheyAreRemoved) {
    engine::ResetProcessState();
    std::vector<std::string> journal;
    Engine& e = Engine::Instance();
    e.CreateGameObject("a")->AddComponent<Watcher>(&journal, "a");
    e.RunFrame(kFrame);
    // Each hook keeps its own copy of the name, which would otherwise be gone when this lambda
    // returns; the journal is shared by reference.
    const auto hook = [&journal](std::string name) {
        return [&journal, name](bool paused) { journal.push_back(name + (paused ? ":pause" : ":resume")); };
    };
    const int first = e.AddPauseHook(hook("first"));
    e.AddPauseHook(hook("second"));
    // Frame hooks and pause hooks are removed through the same call. Removing this one must leave
    // both pause hooks in place, so their ids must not be confused.
    const int frameHook = e.AddHook(engine::FramePhase::Input, [&journal] { journal.push_back("frame"); });
    e.RemoveHook(frameHook);

    e.SetPaused(true);
    e.SetPaused(true);
    // Removed between the two changes, so "first" hears the pause but not the resume.
    e.RemoveHook(first);
    e.SetPaused(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:pause", "first:pause", "second:pause", "a:resume",
                                                 "second:resume"}));
    engine::ResetProcessState();
}

}  // namespace
