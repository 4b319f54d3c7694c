/*
 * Checks a queue of calls that run in later frames, by frame count or by game time. Posting never
 * runs a call at once, calls due in the same frame run in posting order, and dropping or clearing
 * the queue drops what is pending.
 */
#include "engine/services/deferred_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/reset.h"
#include "service_fixture.h"

using engine::services::DeferredCalls;

using DeferredCallsTest = ServiceTest;

TEST_F(DeferredCallsTest, NeverRunsInThePostingFrameAndKeepsPostingOrder) {
    DeferredCalls calls;
    std::vector<std::string> ran;
    // A delay of 0 frames acts like 1: both a and b run in the next frame, in the order posted.
    calls.AfterFrames(0, [&] { ran.push_back("a"); });
    calls.AfterFrames(1, [&] { ran.push_back("b"); });
    calls.AfterFrames(2, [&] { ran.push_back("c"); });
    EXPECT_TRUE(ran.empty());
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(calls.pending(), 0u);
}

TEST_F(DeferredCallsTest, TimedCallWaitsForGameTime) {
    DeferredCalls calls;
    int ran = 0;
    calls.AfterSeconds(0.5, [&] { ++ran; });
    // Twenty-nine frames stay short of 0.5 s and three more pass it, leaving the exact frame open.
    Frames(29);
    EXPECT_EQ(ran, 0);
    Frames(3);
    EXPECT_EQ(ran, 1);
}

TEST_F(DeferredCallsTest, CallsPostedFromACallWaitForALaterFrame) {
    DeferredCalls calls;
    int outer = 0, inner = 0;
    calls.AfterFrames(1, [&] {
        ++outer;
        calls.AfterFrames(1, [&] { ++inner; });
    });
    Frames(1);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 0);
    Frames(1);
    EXPECT_EQ(inner, 1);
}

TEST_F(DeferredCallsTest, DestroyedOwnerDropsPendingCalls) {
    int ran = 0;
    auto calls = std::make_unique<DeferredCalls>();
    calls->AfterFrames(1, [&] { ++ran; });
    calls.reset();
    Frames(3);
    EXPECT_EQ(ran, 0);
}

TEST_F(DeferredCallsTest, SurvivesAnEngineReset) {
    DeferredCalls calls;
    calls.AfterFrames(1, [] {});
    // The queue outlives the engine it was posting to, so Clear and the next AfterFrames have to
    // work with a new one.
    engine::Engine::Shutdown();
    calls.Clear();
    int ran = 0;
    calls.AfterFrames(1, [&] { ++ran; });
    Frames(1);
    EXPECT_EQ(ran, 1);
}
