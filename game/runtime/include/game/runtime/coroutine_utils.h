#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"

/// The game's one scheduler: frame delays, time delays, frame- and time-spaced loops,
/// a value slide, and actions called once per frame. Lives on a scene object that
/// survives scene switches.
class CoroutineUtils : public engine::ComponentOf<CoroutineUtils> {
  public:
    /// The one scheduler, set when the component is created.
    static CoroutineUtils* Instance() { return instance_; }
    static void ResetForTests() { instance_ = nullptr; }

    /// Adds a per-frame action unless an equal one is registered.
    void registLoop(const engine::Action& act);
    /// Removes the first equal per-frame action, if any.
    void removeLoop(const engine::Action& act);
    /// Calls back after `count` end-of-frame waits; at once when count <= 0.
    void DelayFrame(int count, engine::Action callback);
    /// Calls callback(0..count-1), each after `frameSpace` end-of-frame waits, then onFinish.
    void DelayFrameLoop(int count, int frameSpace, engine::BasicAction<int> callback,
                        engine::Action onFinish = {});
    /// Calls back once `delayTime` seconds of game time have passed.
    void Delay(float delayTime, engine::Action callback);
    /// Calls callback(0..loop-1), one every `delayTime` seconds, then onFinish.
    void DelayLoop(int loop, float delayTime, engine::BasicAction<int> callback,
                   engine::Action onFinish = {});
    /// Reports a value sliding from start to end over `time` seconds, every second frame.
    void LerpToTarget(float start, float end, float time, engine::BasicAction<float> frameCall,
                      engine::Action completeCall = {});

    void Awake() override;
    void OnDestroy() override;

    engine::WaitForEndOfFrame WaitForEndOfFrame;
    /// One timed wait per duration. A deque keeps a wait in place while routines hold it, and its
    /// first block holds the few durations the game uses without growing.
    std::deque<std::pair<float, engine::WaitForSeconds>> WaitForSecondsDic;
    std::vector<engine::Action> loop;

  private:
    const engine::WaitForSeconds& TimedWait(float seconds);
    void RunLoop();
    engine::Routine FrameDelay(int count, engine::Action callback);
    engine::Routine DelayLoopFrame(int count, int frameSpace, engine::BasicAction<int> callback,
                                   engine::Action onFinish);
    engine::Routine DelayTime(float delayTime, engine::Action callback);
    engine::Routine DelayLoopTime(int loop, float delayTime, engine::BasicAction<int> callback,
                                  engine::Action onFinish);
    engine::Routine IELerpToTarget(float start, float end, float time, engine::BasicAction<float> frameCall,
                                   engine::Action completeCall);

    static CoroutineUtils* instance_;
    int hookId_ = 0;
};
