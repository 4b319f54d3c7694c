#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/services/ad_network.h"
#include "engine/services/deferred_calls.h"

namespace engine::services {

class EventLog;

/// How the local ad network behaves; the failure settings produce no-fill and failed shows on purpose.
struct LocalAdSettings {
    double loadDelaySeconds = 1.0;     ///< from a load request to its answer, game seconds
    double retryDelaySeconds = 5.0;    ///< before the network reloads a rewarded video by itself
    double fillRate = 1.0;             ///< share of loads that get an ad, 0 to 1
    int noFillCode = 509;              ///< error code of a load that got no ad
    double showFailureRate = 0.0;      ///< share of shows of a loaded ad that fail, 0 to 1
    int showFailureCode = 520;         ///< error code of such a show
    double interstitialSeconds = 3.0;  ///< length of an interstitial, game seconds
    double rewardedSeconds = 5.0;      ///< length of a rewarded video, game seconds
    bool closeAtEnd = true;            ///< an ad closes by itself at its end (headless runs)
    double ecpm = 10.0;                ///< revenue per thousand impressions, currency units
    std::string country = "US";        ///< country code of the impression records
    std::uint64_t seed = 1;            ///< seed of the fill and failure draws
};

/// An ad network on this machine: ads are full-screen placeholders that play in game time. The
/// app's pauses and resumes go to the stand-ins' event log.
class LocalAdNetwork final : public AdNetwork {
  public:
    /// Error code of a show with nothing loaded.
    static constexpr int kNoAdsToShow = 509;
    /// Error code of a load before the start.
    static constexpr int kNotStarted = 508;

    /// `dataDir` keeps the advertising identifier of this install.
    LocalAdNetwork(const std::filesystem::path& dataDir, LocalAdSettings settings = {});
    ~LocalAdNetwork() override;

    void SetCallbacks(AdNetworkCallbacks callbacks) override;
    void SetClientSideCallbacks(bool clientSide) override;
    std::string AdvertisingId() override;
    void ValidateIntegration() override;
    void Init(const std::string& appKey, const std::vector<AdUnit>& units) override;
    bool IsRewardedVideoAvailable() override;
    void ShowRewardedVideo() override;
    bool IsInterstitialReady() override;
    void LoadInterstitial() override;
    void ShowInterstitial() override;
    void LoadDemandOnlyRewardedVideo(const std::string& instanceId) override;
    bool IsDemandOnlyRewardedVideoAvailable(const std::string& instanceId) override;
    void ShowDemandOnlyRewardedVideo(const std::string& instanceId) override;
    void OnApplicationPause(bool paused) override;
    void LoadConsentView(const std::string& type) override;
    void ShowConsentView(const std::string& type) override;

    /// Its ads are full-screen placeholders: the host draws every one.
    std::optional<AdOnScreen> onScreen() const override;
    void CloseAd() override;
    /// The settings in force; changes apply to the next load or show.
    LocalAdSettings& settings() { return settings_; }

  private:
    enum class LoadState { None, Loading, Loaded };
    struct Showing {
        AdOnScreen screen;
        std::string instanceId;
    };

    bool Draw(double rate);
    void LoadRewarded(double delay);
    void StartShow(AdUnit unit, bool demandOnly, const std::string& instanceId);
    void Tick(int serial);
    void Finish(bool watchedToEnd);
    AdImpression MakeImpression(AdUnit unit, bool demandOnly, const std::string& instanceId);
    void Emit(std::function<void()> call);

    LocalAdSettings settings_;
    std::unique_ptr<EventLog> log_;
    std::string advertisingId_;
    AdNetworkCallbacks callbacks_;
    Random random_;
    bool started_ = false;
    bool paused_ = false;
    LoadState rewarded_ = LoadState::None;
    LoadState interstitial_ = LoadState::None;
    std::map<std::string, LoadState> demandOnly_;
    std::optional<Showing> showing_;
    int showSerial_ = 0;
    int impressions_ = 0;
    double lifetimeRevenue_ = 0.0;
    DeferredCalls calls_;
};

}  // namespace engine::services
