/*
 * Checks when delayed, repeated and interpolated callbacks run, down to the frame and the order
 * within it. The fixture puts the scheduler and a scripted driver on one object and then runs
 * frames of fixed length. The driver starts work inside the Update of a chosen frame, and the
 * callbacks append events that are compared with an expected list. Frames count from 0, and frame
 * n has time n times the step when all steps are equal.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "game/runtime/coroutine_utils.h"

using engine::Engine;

namespace {

// Runs a scripted action in the Update phase of one chosen frame.
class Driver : public engine::ComponentOf<Driver> {
  public:
    void Update() override {
        if (auto it = at.find(Engine::Instance().frameCount()); it != at.end())
            it->second();
    }
    std::map<std::uint64_t, std::function<void()>> at;
};

struct Event {
    std::string what;
    std::uint64_t frame;
    double time;
    // Times are compared exactly. That works with a step of 0.25, which binary floating point
    // holds without rounding.
    bool operator==(const Event&) const = default;
};

// GoogleTest finds this by argument lookup and uses it to print events when a comparison fails.
void PrintTo(const Event& e, std::ostream* os) {
    *os << e.what << "@" << e.frame << "/" << e.time;
}

class SchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetProcessState();
        auto* host = Engine::Instance().CreateGameObject("Scheduler");
        scheduler = host->AddComponent<CoroutineUtils>();
        driver = host->AddComponent<Driver>();
    }
    void TearDown() override { engine::ResetProcessState(); }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i)
            Engine::Instance().RunFrame(dt);
    }
    // Frame and time are read when the returned callback runs, not when it is made, so the event
    // tells when the scheduler called it. The label is captured by value because the callback
    // outlives this call.
    std::function<void()> Mark(std::string what) {
        return [this, what] {
            events.push_back({what, Engine::Instance().frameCount(), Engine::Instance().time()});
        };
    }
    std::function<void(int)> MarkIndex(std::string what) {
        return [this, what](int i) { Mark(what + std::to_string(i))(); };
    }

    CoroutineUtils* scheduler = nullptr;
    Driver* driver = nullptr;
    std::vector<Event> events;
};

TEST_F(SchedulerTest, InstanceIsSetOnCreation) {
    EXPECT_EQ(CoroutineUtils::Instance(), scheduler);
}

TEST_F(SchedulerTest, FrameDelaysCountEndsOfFrames) {
    // Started in frame 2's Update: 0 runs inside the call, 1 at the end of frame 2, 3 at the end of frame 4.
    driver->at[2] = [this] {
        scheduler->DelayFrame(0, Mark("zero"));
        // Separates what ran inside the first call from what ran later. The time of -1 marks an
        // entry that was not taken from the clock.
        events.push_back({"returned", 2, -1});
        scheduler->DelayFrame(1, Mark("one"));
        scheduler->DelayFrame(3, Mark("three"));
        // A negative delay also runs inside the call: its event comes before "one", although that
        // delay was started earlier.
        scheduler->DelayFrame(-2, Mark("negative"));
    };
    Frames(8, 0.25f);
    EXPECT_EQ(events, (std::vector<Event>{{"zero", 2, 0.5},
                                          {"returned", 2, -1},
                                          {"negative", 2, 0.5},
                                          {"one", 2, 0.5},
                                          {"three", 4, 1.0}}));
}

TEST_F(SchedulerTest, FrameLoopsTable) {
    struct Case {
        int count, frameSpace;
        std::vector<std::string> expected;  // what@frame, started in frame 0
    };
    // The wait comes before each callback and counts the end of the starting frame as one. With a
    // space of 2 started in frame 0, callback i runs in frame 2 * (i + 1) - 1, which gives 1, 3, 5
    // and 7. A space of 0 runs them all in the starting frame, and the finish callback shares the
    // frame of the last one.
    const std::vector<Case> cases = {
        {4, 2, {"cb0@1", "cb1@3", "cb2@5", "cb3@7", "done@7"}},
        {0, 2, {"done@0"}},
        {3, 0, {"cb0@0", "cb1@0", "cb2@0", "done@0"}},
        {2, 1, {"cb0@0", "cb1@1", "done@1"}},
    };
    for (const Case& c : cases) {
        // Each case needs an engine whose frame count starts at 0 again. This also replaces
        // scheduler and driver, so the action has to be set after it.
        SetUp();
        std::vector<std::string> seen;
        driver->at[0] = [&] {
            scheduler->DelayFrameLoop(
                c.count, c.frameSpace,
                [&](int i) {
                    seen.push_back("cb" + std::to_string(i) + "@" +
                                   std::to_string(Engine::Instance().frameCount()));
                },
                [&] { seen.push_back("done@" + std::to_string(Engine::Instance().frameCount())); });
        };
        Frames(10, 1.0f / 60.0f);
        EXPECT_EQ(seen, c.expected) << "DelayFrameLoop(" << c.count << ", " << c.frameSpace << ")";
    }
}

TEST_F(SchedulerTest, FrameLoopWithoutCallbackStillFinishes) {
    bool finished = false;
    // The empty function stands for no callback; the loop must skip it and still reach the finish
    // callback.
    scheduler->DelayFrameLoop(2, 1, {}, [&] { finished = true; });
    Frames(3, 0.1f);
    EXPECT_TRUE(finished);
}

TEST_F(SchedulerTest, TimedWaitsResumeOnTheFirstFrameTheirTimeHasPassed) {
    driver->at[0] = [this] {
        scheduler->DelayLoop(3, 1.0f, MarkIndex("cb"), Mark("done"));
        scheduler->Delay(0.5f, Mark("half"));
        scheduler->DelayLoop(0, 1.0f, MarkIndex("never"), Mark("empty"));
    };
    // Sixteen frames cover times 0 to 3.75. Each one-second wait takes four frames of 0.25, so the
    // callbacks land in frames 4, 8 and 12.
    Frames(16, 0.25f);
    EXPECT_EQ(events, (std::vector<Event>{{"empty", 0, 0.0},
                                          {"half", 2, 0.5},
                                          {"cb0", 4, 1.0},
                                          {"cb1", 8, 2.0},
                                          {"cb2", 12, 3.0},
                                          {"done", 12, 3.0}}));
}

TEST_F(SchedulerTest, TimedWaitsAtSixtyFramesASecond) {
    driver->at[0] = [this] { scheduler->DelayLoop(3, 1.0f, MarkIndex("cb"), Mark("done")); };
    // The float nearest to 1/60 lies slightly above it, so sixty steps do not fall short of a
    // second and no wait slips to frame 61.
    Frames(200, 1.0f / 60.0f);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 60u);
    EXPECT_EQ(events[1].frame, 120u);
    EXPECT_EQ(events[2].frame, 180u);
    EXPECT_EQ(events[3].what, "done");
    EXPECT_EQ(events[3].frame, 180u);
}

TEST_F(SchedulerTest, LerpReportsEverySecondFrameThenEndThenCompletes) {
    struct Case {
        float time, dt;
        std::vector<float> reports;
    };
    // With a step of 0.125, every second frame gives progress 0.25, 0.5, 0.75 and 1, then the end
    // value follows once more. With 0.3, progress 0.6 is reported as 6, 0.9 falls on a skipped
    // frame, and 1.2 is past the end, so only the final 10 follows. A time of 0 reports just the
    // end value.
    const std::vector<Case> cases = {
        // Progress lands exactly on 1: end is reported twice.
        {1.0f, 0.125f, {2.5f, 5.0f, 7.5f, 10.0f, 10.0f}},
        {1.0f, 0.3f, {6.0f, 10.0f}},
        {0.0f, 0.1f, {10.0f}},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<float> reports;
        std::uint64_t completedAt = 0;
        bool completed = false;
        driver->at[0] = [&] {
            scheduler->LerpToTarget(
                0.0f, 10.0f, c.time, [&](float v) { reports.push_back(v); },
                [&] {
                    completed = true;
                    completedAt = Engine::Instance().frameCount();
                });
            // Even with a time of 0, nothing is reported inside the starting call.
            EXPECT_TRUE(reports.empty());
        };
        Frames(20, c.dt);
        ASSERT_EQ(reports.size(), c.reports.size()) << "time " << c.time << " dt " << c.dt;
        for (std::size_t i = 0; i < reports.size(); ++i)
            EXPECT_NEAR(reports[i], c.reports[i], 1e-4f);
        EXPECT_TRUE(completed);
        if (c.time == 0.0f) {
            EXPECT_EQ(completedAt, 0u) << "completes at the end of the current frame";
        }
    }
}

TEST_F(SchedulerTest, LoopActionsAreUniqueAndRemovalShiftsThePass) {
    std::vector<std::string> calls;
    engine::Action b([&] { calls.push_back("b"); });
    engine::Action c([&] { calls.push_back("c"); });
    // Declared before it is assigned so that the lambda can name it and remove itself from the
    // list.
    engine::Action a;
    a = engine::Action([&] {
        calls.push_back("a");
        scheduler->removeLoop(a);
    });
    scheduler->registLoop(a);
    scheduler->registLoop(b);
    // Registering the same action twice keeps one entry, so the list holds a, b and c.
    scheduler->registLoop(b);
    scheduler->registLoop(c);
    EXPECT_EQ(scheduler->loop.size(), 3u);
    scheduler->removeLoop(engine::Action([] {}));
    EXPECT_EQ(scheduler->loop.size(), 3u);

    Frames(1, 0.1f);
    // The pass goes by index. While a runs at index 0 it removes itself, b drops to index 0, and
    // the pass goes on at index 1, which is now c.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"})) << "b moved into a's slot and waits a frame";
    calls.clear();
    Frames(1, 0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "c"}));
}

// The end of the list is not fixed when the pass starts, so an action appended by a running one is
// still reached in the same frame.
TEST_F(SchedulerTest, ActionRegisteredDuringThePassRunsInIt) {
    std::vector<std::string> calls;
    engine::Action late([&] { calls.push_back("late"); });
    engine::Action first([&] {
        calls.push_back("first");
        scheduler->registLoop(late);
    });
    scheduler->registLoop(first);
    Frames(1, 0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

TEST_F(SchedulerTest, RoutinesEndWithTheSchedulerObject) {
    bool called = false;
    scheduler->Delay(1.0f, [&] { called = true; });
    scheduler->DelayFrame(5, [&] { called = true; });
    EXPECT_EQ(Engine::Instance().runningRoutines(), 2u);
    Engine::Instance().Destroy(&scheduler->gameObject());
    // Ten seconds and a hundred frames exceed both delays, so a surviving routine would have set
    // the flag.
    Frames(100, 0.1f);
    EXPECT_FALSE(called);
    EXPECT_EQ(Engine::Instance().runningRoutines(), 0u);
}

// The wait objects are stored as soon as a delay is started, since no frame runs here. Two delays
// of 1 second share one entry and the loop of 0.5 adds the second.
TEST_F(SchedulerTest, WaitObjectsAreSharedPerDuration) {
    scheduler->Delay(1.0f, [] {});
    scheduler->Delay(1.0f, [] {});
    scheduler->DelayLoop(2, 0.5f, [](int) {});
    EXPECT_EQ(scheduler->WaitForSecondsDic.size(), 2u);
}

}  // namespace
