/*
 * Runs the game's delayed and repeated callbacks in two ways. The public delay and slide calls
 * each start a coroutine that owns its callbacks and suspends on frame or timed waits. Registered
 * loop actions are instead called by RunLoop, from an engine hook in the Scheduler phase. Awake
 * installs that hook and publishes the instance, so it must run before either is relied on, and
 * OnDestroy undoes both.
 */
#include "game/runtime/coroutine_utils.h"

#include <algorithm>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/reset.h"

CoroutineUtils* CoroutineUtils::instance_ = nullptr;
const engine::ResetHook kResetCoroutineUtils{engine::ResetStage::Game, &CoroutineUtils::ResetForTests};

void CoroutineUtils::Awake() {
    instance_ = this;
    hookId_ = engine::engine().AddHook(engine::FramePhase::Scheduler, [this] { RunLoop(); });
}

void CoroutineUtils::OnDestroy() {
    // The hook's lambda captures this object, so it must go before the object does, or the next
    // frame would call into freed memory.
    engine::engine().RemoveHook(hookId_);
    // A scheduler that woke later may already have taken the pointer; clearing it then would hide
    // the live one.
    if (instance_ == this)
        instance_ = nullptr;
}

void CoroutineUtils::registLoop(const engine::Action& act) {
    if (std::find(loop.begin(), loop.end(), act) == loop.end())
        loop.push_back(act);
}

void CoroutineUtils::removeLoop(const engine::Action& act) {
    if (auto it = std::find(loop.begin(), loop.end(), act); it != loop.end())
        loop.erase(it);
}

void CoroutineUtils::RunLoop() {
    // The length is read before every call: actions added in the pass run in it, and a removal
    // shifts later actions down so the one moving into this slot waits for the next frame.
    for (std::size_t i = 0; i < loop.size(); ++i) {
        // Calls a copy, because the action may add or remove entries, which can move or destroy
        // the element being run.
        engine::Action act = loop[i];
        act();
    }
}

const engine::WaitForSeconds& CoroutineUtils::TimedWait(float seconds) {
    for (const auto& [duration, wait] : WaitForSecondsDic) {
        if (duration == seconds)
            return wait;
    }
    // Appending to a deque leaves references to its existing elements valid, which suspended
    // routines depend on. Erasing entries or switching to a vector would break them.
    return WaitForSecondsDic.emplace_back(seconds, engine::WaitForSeconds{seconds}).second;
}

void CoroutineUtils::DelayFrame(int count, engine::Action callback) {
    StartCoroutine(FrameDelay(count, std::move(callback)));
}

void CoroutineUtils::DelayFrameLoop(int count, int frameSpace, engine::BasicAction<int> callback,
                                    engine::Action onFinish) {
    StartCoroutine(DelayLoopFrame(count, frameSpace, std::move(callback), std::move(onFinish)));
}

void CoroutineUtils::Delay(float delayTime, engine::Action callback) {
    StartCoroutine(DelayTime(delayTime, std::move(callback)));
}

void CoroutineUtils::DelayLoop(int loopCount, float delayTime, engine::BasicAction<int> callback,
                               engine::Action onFinish) {
    StartCoroutine(DelayLoopTime(loopCount, delayTime, std::move(callback), std::move(onFinish)));
}

void CoroutineUtils::LerpToTarget(float start, float end, float time, engine::BasicAction<float> frameCall,
                                  engine::Action completeCall) {
    StartCoroutine(IELerpToTarget(start, end, time, std::move(frameCall), std::move(completeCall)));
}

engine::Routine CoroutineUtils::FrameDelay(int count, engine::Action callback) {
    for (int i = 0; i < count; ++i)
        co_await WaitForEndOfFrame;
    callback();
}

engine::Routine CoroutineUtils::DelayLoopFrame(int count, int frameSpace, engine::BasicAction<int> callback,
                                               engine::Action onFinish) {
    for (int i = 0; i < count; ++i) {
        const int _idx = i;
        // The spacing comes before each call, the first included: with count 3 and frameSpace 2,
        // the calls come after 2, 4 and 6 waits.
        for (int j = 0; j < frameSpace; ++j)
            co_await WaitForEndOfFrame;
        callback(_idx);
    }
    onFinish();
}

engine::Routine CoroutineUtils::DelayTime(float delayTime, engine::Action callback) {
    co_await TimedWait(delayTime);
    callback();
}

engine::Routine CoroutineUtils::DelayLoopTime(int loopCount, float delayTime,
                                              engine::BasicAction<int> callback, engine::Action onFinish) {
    // This reference is held across every suspension of the loop, so the entry must stay in place
    // until the last pass.
    const engine::WaitForSeconds& wait = TimedWait(delayTime);
    for (int i = 0; i < loopCount; ++i) {
        const int _idx = i;
        co_await wait;
        callback(_idx);
    }
    // Also reached when loopCount is 0 or less, then without any wait or callback.
    onFinish();
}

engine::Routine CoroutineUtils::IELerpToTarget(float start, float end, float time,
                                               engine::BasicAction<float> frameCall,
                                               engine::Action completeCall) {
    float _pass = 0.0f;
    int framePass = 0;
    while (_pass <= 1.0f) {
        const float dt = engine::engine().deltaTime();
        // A time of 0 or less finishes on the first pass. Infinity is used rather than a division,
        // as 0/0 would give NaN, fail the loop test and skip the report of the end value.
        _pass += time > 0.0f ? dt / time : std::numeric_limits<float>::infinity();
        co_await WaitForEndOfFrame;
        framePass += 1;
        // The end value is passed as it is, whatever the frame count, so the slide lands on it
        // exactly. Sliding 0 to 10 with a step of 0.3 per frame, progress 0.3 reports nothing, 0.6
        // reports 6, 0.9 nothing and 1.2 reports 10.
        if (_pass >= 1.0f) {
            frameCall(end);
        } else if (framePass >= 2) {
            framePass = 0;
            frameCall(start + (end - start) * std::clamp(_pass, 0.0f, 1.0f));
        }
    }
    completeCall();
}
