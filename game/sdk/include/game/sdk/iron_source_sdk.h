#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/services/ad_network.h"

namespace OverSeasSDK {

/// The program's own copy of an ad impression record: the network's record as it was reported.
using ImpressionData = engine::services::AdImpression;

/// One JSON object of the fourteen reported fields in order (not the raw text); absent numbers are null.
std::string ImpressionJson(const ImpressionData& impression);

/// The game's side of the ad-mediation SDK: rewarded videos and interstitials with their
/// completion rules, status events, impression reports and the accumulated ad revenue.
class IronSourceSDK {
  public:
    /// Status texts, raised as events through the status sink.
    static constexpr const char* START_SEE_REWARD_VIDEO = "StartVideoAd";
    static constexpr const char* SUCCESS_SEE_REWARD_VIDEO = "SuccessVideoAd";
    static constexpr const char* FAILED_SEE_REWARD_VIDEO = "FailedVideoAd";
    static constexpr const char* SUCCESS_SEE_INTERSTITIAL_VIDEO = "SuccessInterstitialAd";
    static constexpr const char* FAILED_SEE_INTERSTITIAL_VIDEO = "FailedInterstitialAd";
    /// Interstitial load-failure codes after which no new load is requested.
    static constexpr int INTERSTITIAL_ERROR___SERVER_NO_DATA = 508;
    static constexpr int INTERSTITIAL_ERROR___NO_ADS_TO_SHOW = 509;
    /// Instance of the demand-only rewarded video.
    static constexpr const char* DEMANDREWARDVIDEOID = "0";
    /// Accumulated revenue up to which thresholds step by one cent, whole currency units.
    static constexpr float SMALL_END = 0.2f;
    /// Threshold steps in cents, below and from SMALL_END.
    static constexpr int SMALL_Cents = 1;
    static constexpr int BIG_Cents = 10;

    /// The instance, made on first use.
    static IronSourceSDK& GetInstance();
    /// Drops the instance; for test fixtures only.
    static void ResetForTests();

    /// Starts the SDK with the app key and both ad units, registers the handlers, loads an interstitial.
    void Init();
    /// Adds a listener told whenever rewarded-video availability changes.
    void RegisterRewardVideoAvailability(engine::BasicAction<bool> call);
    /// Whether a rewarded video is available.
    bool IsRewardVideoReady();
    /// Shows a rewarded video if one is available; completeCall(reward earned) at its close.
    void ShowRewardVideo(engine::BasicAction<bool> completeCall);
    /// Requests a load when none is ready, then answers whether one is ready.
    bool IsInterstitialAdReady();
    /// Asks for an interstitial load.
    void LoadInterstitial();
    /// Shows an interstitial if one is ready; completeCall once, at the first of shown, failed, closed.
    void ShowInterstitialAd(engine::Action completeCall);
    /// Calls the pending interstitial completion, if any, and clears it.
    void DoInterstitialAdCall();
    /// Loads the demand-only rewarded video of instance "0".
    void LoadDemandOnlyRewardedVideo();
    /// Shows it if available; no completion, no reward handling.
    void ShowDemandOnlyRewardedVideo();
    /// The app was paused (true) or resumed (false).
    void OnApplicationPause(bool isPaused);
    /// Loads the consent view "pre".
    void LoadConsentViewWithType_Pre();
    /// Shows it.
    void ShowConsentViewWithType_Pre();
    /// Reports the impression to the maker's event server and adds its revenue.
    void ImpressionSuccessEvent(const engine::services::AdImpression& impressionData);
    /// Adds revenue (currency units, single precision) to the stored total, raising "ad_revenue_<cents>"
    /// for each threshold passed.
    void AddAdRevenue(float thisGet);

    /// Handlers of the SDK's callbacks, registered by Init in this order.
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool canShowAd);
    void RewardedVideoAdStartedEvent();
    void RewardedVideoAdEndedEvent();
    void RewardedVideoAdRewardedEvent(const engine::services::AdPlacement& ssp);
    void RewardedVideoAdShowFailedEvent(const engine::services::AdError& error);
    void RewardedVideoAdClickedEvent(const engine::services::AdPlacement& ssp);
    void RewardedVideoAdOpenedDemandOnlyEvent(const std::string& instanceId);
    void RewardedVideoAdClosedDemandOnlyEvent(const std::string& instanceId);
    void RewardedVideoAdLoadedDemandOnlyEvent(const std::string& instanceId);
    void RewardedVideoAdRewardedDemandOnlyEvent(const std::string& instanceId);
    void RewardedVideoAdShowFailedDemandOnlyEvent(const std::string& instanceId,
                                                  const engine::services::AdError& error);
    void RewardedVideoAdClickedDemandOnlyEvent(const std::string& instanceId);
    void RewardedVideoAdLoadFailedDemandOnlyEvent(const std::string& instanceId,
                                                  const engine::services::AdError& error);
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent(const engine::services::AdError& error);
    void InterstitialAdShowSucceededEvent();
    void InterstitialAdShowFailedEvent(const engine::services::AdError& error);
    void InterstitialAdClickedEvent();
    void InterstitialAdOpenedEvent();
    void InterstitialAdClosedEvent();

    /// Availability listeners; none is ever removed.
    std::vector<engine::BasicAction<bool>> RewardVideoAvailability;
    /// The rewarded video now showing has earned its reward.
    bool videoAdRewardGet = false;
    engine::BasicAction<bool> VideoComplete;  ///< completion of the rewarded show under way
    engine::Action InterstitialAdClosed;      ///< completion of the interstitial show under way
    /// The status sink.
    engine::BasicAction<std::string> VideoAdShowStatues;
    /// The last impression, overwritten by each one.
    std::optional<ImpressionData> selfImpressionData;

  private:
    IronSourceSDK() = default;
    void Status(const char* status);
    void RaiseThresholds(float total, float newTotal);
    static std::unique_ptr<IronSourceSDK> instance;
};

}  // namespace OverSeasSDK
