#pragma once

#include "engine/core/component.h"

namespace OverSeasSDK {

/// Developer component that drives the facade by hand: starts it on its first frame, forwards
/// pause and resume, and offers three buttons.
class SDKTest : public engine::ComponentOf<SDKTest> {
  public:
    /// Names of the child buttons that call the three handlers.
    static constexpr const char* kRewardVideoButton = "RewardVideoBtn";
    static constexpr const char* kInterstitialButton = "InterstitialBtn";
    static constexpr const char* kLogEventButton = "LogEventBtn";

    /// Wires the child buttons that exist to their handlers.
    void Awake() override;
    /// Starts the facade.
    void Start() override;
    /// Forwards the app's pause (true) and resume (false).
    void OnApplicationPause(bool isPaused) override;
    /// Shows a rewarded video and logs how it closed.
    void OnRewardVideoClick();
    /// Shows an interstitial and logs its completion.
    void OnInterstitialClick();
    /// Raises a progression start and the event "Test Log", both carrying the press count.
    void OnLogEventClick();

  private:
    int logCount_ = 0;
};

/// Registers the SDK components ("KochavaConfiguration", "SDKTest") for content files.
void RegisterSdkComponents();

}  // namespace OverSeasSDK
