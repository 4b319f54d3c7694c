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
    std::string placementName;  ///< the placement as set up on the network
    std::string rewardName;     ///< what the video rewards
    int rewardAmount = 0;       ///< how much of it
};

/// An ad on screen that the host draws, for whoever draws it or waits for it.
struct AdOnScreen {
    AdUnit unit = AdUnit::Interstitial;  ///< the kind of ad
    bool demandOnly = false;             ///< a demand-only rewarded video
    double elapsedSeconds = 0.0;         ///< played so far, game seconds
    double lengthSeconds = 0.0;          ///< its length, game seconds
};

/// The network's record of one paid impression; revenue in whole currency units.
struct AdImpression {
    std::string auctionId;                  ///< auction identifier
    std::string adUnit;                     ///< ad unit of the impression
    std::string country;                    ///< country code
    std::string ab;                         ///< A/B test group
    std::string segmentName;                ///< user segment
    std::string placement;                  ///< placement name
    std::string adNetwork;                  ///< network that served the ad
    std::string instanceName;               ///< network instance name
    std::string instanceId;                 ///< network instance identifier
    std::optional<double> revenue;          ///< revenue of this impression
    std::string precision;                  ///< precision of the revenue figure
    std::optional<double> lifetimeRevenue;  ///< revenue of the device so far
    std::string encryptedCPM;               ///< encrypted price
    std::optional<int> conversionValue;     ///< conversion value
    std::string allData;                    ///< the whole record as the network's raw text
};

/// What the ad network reports, on the main thread, always after the call that caused it.
/// An empty callback is skipped.
struct AdNetworkCallbacks {
    std::function<void()> rewardedVideoOpened;                              ///< a rewarded video opened
    std::function<void()> rewardedVideoClosed;                              ///< it closed
    std::function<void(bool available)> rewardedVideoAvailabilityChanged;   ///< one became (un)available
    std::function<void()> rewardedVideoStarted;                             ///< it started playing
    std::function<void()> rewardedVideoEnded;                               ///< it played to its end
    std::function<void(const AdPlacement&)> rewardedVideoRewarded;          ///< it earned its reward
    std::function<void(const AdError&)> rewardedVideoShowFailed;            ///< it failed to show
    std::function<void(const AdPlacement&)> rewardedVideoClicked;           ///< it was clicked
    std::function<void(const std::string& instanceId)> demandOnlyOpened;    ///< a demand-only video opened
    std::function<void(const std::string& instanceId)> demandOnlyClosed;    ///< it closed
    std::function<void(const std::string& instanceId)> demandOnlyLoaded;    ///< it loaded
    std::function<void(const std::string& instanceId)> demandOnlyRewarded;  ///< it earned its reward
    std::function<void(const std::string& instanceId, const AdError&)>
        demandOnlyShowFailed;                                              ///< failed to show
    std::function<void(const std::string& instanceId)> demandOnlyClicked;  ///< it was clicked
    std::function<void(const std::string& instanceId, const AdError&)>
        demandOnlyLoadFailed;                                      ///< failed to load
    std::function<void()> interstitialReady;                       ///< an interstitial loaded
    std::function<void(const AdError&)> interstitialLoadFailed;    ///< it failed to load
    std::function<void()> interstitialShowSucceeded;               ///< it is on screen
    std::function<void(const AdError&)> interstitialShowFailed;    ///< it failed to show
    std::function<void()> interstitialClicked;                     ///< it was clicked
    std::function<void()> interstitialOpened;                      ///< it opened
    std::function<void()> interstitialClosed;                      ///< it closed
    std::function<void(const AdImpression&)> impressionSucceeded;  ///< a paid impression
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

    /// Whether a rewarded video is loaded and can be shown.
    virtual bool IsRewardedVideoAvailable() = 0;
    /// Shows a rewarded video at the default placement.
    virtual void ShowRewardedVideo() = 0;

    /// Whether an interstitial is loaded.
    virtual bool IsInterstitialReady() = 0;
    /// Starts loading an interstitial; the answer is interstitialReady or interstitialLoadFailed.
    virtual void LoadInterstitial() = 0;
    /// Shows the loaded interstitial at the default placement.
    virtual void ShowInterstitial() = 0;

    /// Starts loading the demand-only rewarded video of an instance.
    virtual void LoadDemandOnlyRewardedVideo(const std::string& instanceId) = 0;
    /// Whether that video is loaded.
    virtual bool IsDemandOnlyRewardedVideoAvailable(const std::string& instanceId) = 0;
    /// Shows that video.
    virtual void ShowDemandOnlyRewardedVideo(const std::string& instanceId) = 0;

    /// The app was paused (true) or resumed (false).
    virtual void OnApplicationPause(bool paused) = 0;
    /// Loads the consent view of a type ("pre"); the outcome is not reported.
    virtual void LoadConsentView(const std::string& type) = 0;
    /// Shows it.
    virtual void ShowConsentView(const std::string& type) = 0;

    /// The ad on screen that the host is to draw; nullopt when none shows or the network draws its own.
    virtual std::optional<AdOnScreen> onScreen() const = 0;
    /// The player closed the ad the host draws; a rewarded video closed before its end earns nothing.
    virtual void CloseAd() = 0;
};

}  // namespace engine::services
