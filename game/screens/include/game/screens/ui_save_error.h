#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"

/// The strip at the foot of the screen saying progress cannot be saved: shown while the
/// preferences store's writes fail, which are retried meanwhile. It takes no taps.
class UISaveError {
  public:
    /// Seconds of game time between two retries of the store's writes while they fail.
    static constexpr float TIME_Retry = 3.0f;

    /// The controller, created on first use.
    static UISaveError& Instance();
    static void ResetForTests();

    /// Follows the store from now on; shows the strip at once when writes are failing already.
    void Init(engine::GameObject* root);
    /// Shows or hides the strip's root.
    void Visible(bool visible);
    /// The store's news: failing shows the strip and retries every TIME_Retry seconds until the
    /// writes reach the disk; not failing hides it.
    void WritesFailing(bool failing);

    /// The strip's root.
    engine::Handle<engine::GameObject> thisObj;

  private:
    void RetryLater();
    bool retrying_ = false;
};
