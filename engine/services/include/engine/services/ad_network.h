#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::services {

/// The kinds of ad an ad network is started with.
enum class AdUnit { RewardedVideo, Interstitial };

/// A failure reported by the ad network.
struct AdError {
    int code = 0;             ///< the network's error code (509: no ads to show)
    std::string description;  ///< the network's text for it
};

/// Where a rewarded video was shown and what it rewards.
struct AdPlacement {
    std::string placementName;
    std::string rewardName;
    int rewardAmount = 0;
};

/// The network's record of one paid impression; revenue in whole currency units.
struct AdImpression {
    std::string auctionId;
    std::string adUnit;
    std::string country;
    std::string ab;
    std::string segmentName;
    std::string placement;
    std::string adNetwork;
    std::string instanceName;
    std::string instanceId;
    std::optional<double> revenue;
    std::string precision;
    std::optional<double> lifetimeRevenue;
    std::string encryptedCPM;
    std::optional<int> conversionValue;
    std::string allData;  ///< the whole record as the network's raw text
};

/// What the ad network reports, on the main thread, always after the call that caused it.
/// An empty callback is skipped.
struct AdNetworkCallbacks {
    std::function<void()> rewardedVideoOpened;
    std::function<void()> rewardedVideoClosed;
    std::function<void(bool available)> rewardedVideoAvailabilityChanged;
    std::function<void()> rewardedVideoStarted;
    std::function<void()> rewardedVideoEnded;
    std::function<void(const AdPlacement&)> rewardedVideoRewarded;
    std::function<void(const AdError&)> rewardedVideoShowFailed;
    std::function<void(const AdPlacement&)> rewardedVideoClicked;
    std::function<void(const std::string& instanceId)> demandOnlyOpened;
    std::function<void(const std::string& instanceId)> demandOnlyClosed;
    std::function<void(const std::string& instanceId)> demandOnlyLoaded;
    std::function<void(const std::string& instanceId)> demandOnlyRewarded;
    std::function<void(const std::string& instanceId, const AdError&)> demandOnlyShowFailed;
    std::function<void(const std::string& instanceId)> demandOnlyClicked;
    std::function<void(const std::string& instanceId, const AdError&)> demandOnlyLoadFailed;
    std::function<void()> interstitialReady;
    std::function<void(const AdError&)> interstitialLoadFailed;
    std::function<void()> interstitialShowSucceeded;
    std::function<void(const AdError&)> interstitialShowFailed;
    std::function<void()> interstitialClicked;
    std::function<void()> interstitialOpened;
    std::function<void()> interstitialClosed;
    std::function<void(const AdImpression&)> impressionSucceeded;
};

/// An ad-mediation network: rewarded videos, interstitials, demand-only rewarded videos,
/// impression revenue and a consent view. Main thread only; nothing blocks.
class AdNetwork {
  public:
    virtual ~AdNetwork() = default;

    /// Replaces every callback at once.
    virtual void SetCallbacks(AdNetworkCallbacks callbacks) = 0;
    /// Rewards are reported on the device (true) rather than to a server of the app's own.
    virtual void SetClientSideCallbacks(bool clientSide) = 0;
    /// The advertising identifier of this device.
    virtual std::string AdvertisingId() = 0;
    /// Checks the integration and writes the report to the device log.
    virtual void ValidateIntegration() = 0;
    /// Starts the network with the app key and the ad units, in order.
    virtual void Init(const std::string& appKey, const std::vector<AdUnit>& units) = 0;

    virtual bool IsRewardedVideoAvailable() = 0;
    /// Shows a rewarded video at the default placement.
    virtual void ShowRewardedVideo() = 0;

    virtual bool IsInterstitialReady() = 0;
    virtual void LoadInterstitial() = 0;
    /// Shows the loaded interstitial at the default placement.
    virtual void ShowInterstitial() = 0;

    virtual void LoadDemandOnlyRewardedVideo(const std::string& instanceId) = 0;
    virtual bool IsDemandOnlyRewardedVideoAvailable(const std::string& instanceId) = 0;
    virtual void ShowDemandOnlyRewardedVideo(const std::string& instanceId) = 0;

    /// The app was paused (true) or resumed (false).
    virtual void OnApplicationPause(bool paused) = 0;
    virtual void LoadConsentView(const std::string& type) = 0;
    virtual void ShowConsentView(const std::string& type) = 0;
};

}  // namespace engine::services
