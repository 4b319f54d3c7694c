#pragma once

#include <string>

#include "engine/core/action.h"

namespace OverSeasSDK {

/// The door from game code to the outside services: starts them, fans events out to the three
/// event sinks and forwards the ad operations. No state of its own; main thread only.
class SDKManager {
  public:
    /// Starts every service: backend login, game analytics, social, messaging and analytics, ads.
    static void Start();
    /// One event, its name as its content, to the maker's event server, the social SDK and the
    /// messaging-and-analytics SDK in that order; a failing sink stops it for the sinks behind.
    static void LogEvent(const std::string& eventType);
    /// The same with a content text for the social and analytics SDKs.
    static void LogEvent(const std::string& eventType, const std::string& eventContent);
    /// Makes sure an interstitial is loading.
    static void LoadInterstitial();
    /// Whether an interstitial is ready (asking for one when not).
    static bool IsInterstitialAdReady();
    /// Whether a rewarded video is available.
    static bool IsRewardVideoReady();
    /// Shows a rewarded video if one is available; completeCall(true) when it earned its reward.
    static void ShowISRewardVideo(engine::BasicAction<bool> completeCall);
    /// Shows an interstitial if one is ready; completeCall once it is on screen, failed or closed.
    static void ShowInterstitialAd(engine::Action completeCall);
    /// The ad module's status sink: the status as an event.
    static void RewardVideoShowStatues(const std::string& _statuesDes);
    /// Loads the ad-mediation SDK's consent view "pre".
    static void LoadConsentViewWithType_Pre();
    /// Shows it.
    static void ShowConsentViewWithType_Pre();
    /// Social login.
    static void DoFacebookLogin();
    /// Tells the ad-mediation SDK that the app was paused (true) or resumed (false).
    static void OnApplicationPause(bool isPaused);
};

}  // namespace OverSeasSDK
