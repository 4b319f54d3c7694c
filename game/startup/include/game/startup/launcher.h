#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

class PreLoading;

/// What the launch asks of the screen. The platform layer has no screen settings yet, so the
/// program reads them from here.
struct ScreenSettings {
    /// Portrait only.
    static inline bool portrait = false;
    /// The screen never dims or sleeps.
    static inline bool neverSleep = false;
    /// More than one touch at a time.
    static inline bool multiTouchEnabled = true;
    /// Frames per second asked for; 0 = the platform's default.
    static inline int targetFrameRate = 0;
    static void ResetForTests();
};

/// Drives start-up on its first frame: screen, loading bar, sound, SDKs, haptics, level tables.
class Launcher : public engine::ComponentOf<Launcher> {
  public:
    /// Bar target while the level tables load.
    static constexpr float TARGET_Loading = 0.8f;

    void Start() override;
    /// Portrait, never sleeping, single touch, 60 frames per second.
    void GameSetting();
    /// Forwards the app's pause (true) and resume (false) to the SDK facade.
    void OnApplicationPause(bool pause) override;
    /// Sets the bar's target.
    void SetPreLoaingProcess(float target);

    /// The loading-screen component, found at start.
    engine::Handle<PreLoading> preLoading;
};
