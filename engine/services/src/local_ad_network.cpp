/*
 * Acts as an ad network on the device: ads load after timers and random draws, and each step is
 * reported through callbacks_. A load moves a LoadState from None through Loading to Loaded; a
 * show takes it back to None, and StartShow fills showing_, the one slot shared by all kinds of
 * ad. Tick adds frame time until Finish clears the slot, unless CloseAd ends the ad first. Answers
 * to Show calls go through Emit and arrive a frame later, not inside the caller's own call. No ad
 * loads until Init has accepted an app key.
 */
#include "engine/services/local_ad_network.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "event_log.h"
#include "install_ids.h"

namespace engine::services {

namespace {

const AdPlacement kDefaultPlacement{"DefaultRewardedVideo", "Reward", 1};

// An empty callback is skipped, so the app need only set those it wants.
template <class F, class... Args>
void Fire(const F& callback, Args&&... args) {
    if (callback)
        callback(std::forward<Args>(args)...);
}

// Takes an optional: an unset one becomes JSON null, which keeps its key in the object.
nlohmann::json OrNull(const auto& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

// The seed comes from settings_ because the parameter has been moved from by then; settings_ must
// therefore stay declared before random_.
LocalAdNetwork::LocalAdNetwork(const std::filesystem::path& dataDir, LocalAdSettings settings)
    : settings_(std::move(settings)),
      log_(std::make_unique<EventLog>(dataDir)),
      advertisingId_(InstallId(dataDir, "advertising_id")),
      random_(settings_.seed) {}

LocalAdNetwork::~LocalAdNetwork() = default;

// Events read callbacks_ when they fire, so a new set also receives those already queued.
void LocalAdNetwork::SetCallbacks(AdNetworkCallbacks callbacks) {
    callbacks_ = std::move(callbacks);
}

// The stand-in always reports rewards on the device; there is no server of the app's own to tell.
void LocalAdNetwork::SetClientSideCallbacks(bool) {}

std::string LocalAdNetwork::AdvertisingId() {
    return advertisingId_;
}

void LocalAdNetwork::ValidateIntegration() {
    log::Info(started_ ? "ad network integration: local stand-in, started"
                       : "ad network integration: local stand-in, not started yet");
}

void LocalAdNetwork::Init(const std::string& appKey, const std::vector<AdUnit>& units) {
    if (appKey.empty()) {
        log::Warn("ad network: no app key, nothing will load");
        return;
    }
    // Reached only with a key; after an empty one, Init can be called again.
    started_ = true;
    if (std::find(units.begin(), units.end(), AdUnit::RewardedVideo) != units.end()) {
        LoadRewarded(settings_.loadDelaySeconds);
    }
}

// A rate of 1 or more succeeds and one of 0 or less fails without using up a random number. In
// between, a rate of 0.25 succeeds when the number drawn is below 0.25.
bool LocalAdNetwork::Draw(double rate) {
    if (rate >= 1.0)
        return true;
    return rate > 0.0 && random_.Range(0.0f, 1.0f) < static_cast<float>(rate);
}

void LocalAdNetwork::Emit(std::function<void()> call) {
    calls_.AfterFrames(1, std::move(call));
}

void LocalAdNetwork::LoadRewarded(double delay) {
    rewarded_ = LoadState::Loading;
    calls_.AfterSeconds(delay, [this] {
        if (Draw(settings_.fillRate)) {
            rewarded_ = LoadState::Loaded;
            Fire(callbacks_.rewardedVideoAvailabilityChanged, true);
        } else {
            // Tries again without telling the app, until a draw succeeds; rewarded_ stays Loading
            // all the while.
            LoadRewarded(settings_.retryDelaySeconds);
        }
    });
}

bool LocalAdNetwork::IsRewardedVideoAvailable() {
    // An ad of any kind on the screen hides a loaded video for that time without changing its
    // LoadState.
    return rewarded_ == LoadState::Loaded && !showing_;
}

void LocalAdNetwork::ShowRewardedVideo() {
    if (!IsRewardedVideoAvailable()) {
        Emit([this] { Fire(callbacks_.rewardedVideoShowFailed, AdError{kNoAdsToShow, "No ads to show"}); });
        return;
    }
    if (Draw(settings_.showFailureRate)) {
        Emit([this] {
            Fire(callbacks_.rewardedVideoShowFailed, AdError{settings_.showFailureCode, "Show failed"});
        });
        return;
    }
    // Cleared only after the failure draw, so a video whose show failed stays loaded and can be
    // shown again.
    rewarded_ = LoadState::None;
    StartShow(AdUnit::RewardedVideo, false, "");
}

bool LocalAdNetwork::IsInterstitialReady() {
    return interstitial_ == LoadState::Loaded;
}

void LocalAdNetwork::LoadInterstitial() {
    if (!started_) {
        Emit([this] { Fire(callbacks_.interstitialLoadFailed, AdError{kNotStarted, "Not started"}); });
        return;
    }
    // While a load is running or an ad is waiting, the call does nothing and no callback follows.
    if (interstitial_ != LoadState::None)
        return;
    interstitial_ = LoadState::Loading;
    calls_.AfterSeconds(settings_.loadDelaySeconds, [this] {
        if (Draw(settings_.fillRate)) {
            interstitial_ = LoadState::Loaded;
            Fire(callbacks_.interstitialReady);
        } else {
            // Must go back to None, or the check above would turn away every later load. There is
            // no retry here; the app has to ask again.
            interstitial_ = LoadState::None;
            Fire(callbacks_.interstitialLoadFailed, AdError{settings_.noFillCode, "No fill"});
        }
    });
}

void LocalAdNetwork::ShowInterstitial() {
    if (!IsInterstitialReady() || showing_) {
        Emit([this] { Fire(callbacks_.interstitialShowFailed, AdError{kNoAdsToShow, "No ads to show"}); });
        return;
    }
    // Cleared before the draw, so a failed show uses up the interstitial.
    interstitial_ = LoadState::None;
    if (Draw(settings_.showFailureRate)) {
        Emit([this] {
            Fire(callbacks_.interstitialShowFailed, AdError{settings_.showFailureCode, "Show failed"});
        });
        return;
    }
    StartShow(AdUnit::Interstitial, false, "");
}

void LocalAdNetwork::LoadDemandOnlyRewardedVideo(const std::string& instanceId) {
    LoadState& state = demandOnly_[instanceId];
    if (state != LoadState::None)
        return;
    state = LoadState::Loading;
    // The identifier is captured by value, since the caller's string may be gone when the delay
    // ends. started_ is read at that point too, so an Init during the wait still counts.
    calls_.AfterSeconds(settings_.loadDelaySeconds, [this, instanceId] {
        if (started_ && Draw(settings_.fillRate)) {
            demandOnly_[instanceId] = LoadState::Loaded;
            Fire(callbacks_.demandOnlyLoaded, instanceId);
        } else {
            demandOnly_[instanceId] = LoadState::None;
            Fire(callbacks_.demandOnlyLoadFailed, instanceId,
                 AdError{started_ ? settings_.noFillCode : kNotStarted, "No fill"});
        }
    });
}

bool LocalAdNetwork::IsDemandOnlyRewardedVideoAvailable(const std::string& instanceId) {
    // Uses find because operator[] would add an entry for an unknown instance.
    auto it = demandOnly_.find(instanceId);
    return it != demandOnly_.end() && it->second == LoadState::Loaded && !showing_;
}

void LocalAdNetwork::ShowDemandOnlyRewardedVideo(const std::string& instanceId) {
    if (!IsDemandOnlyRewardedVideoAvailable(instanceId)) {
        Emit([this, instanceId] {
            Fire(callbacks_.demandOnlyShowFailed, instanceId, AdError{kNoAdsToShow, "No ads to show"});
        });
        return;
    }
    demandOnly_[instanceId] = LoadState::None;
    StartShow(AdUnit::RewardedVideo, true, instanceId);
}

// Callers must first check that showing_ is empty and clear the ad's LoadState. The impression is
// made at once, so numbers and revenue follow the order of the shows.
void LocalAdNetwork::StartShow(AdUnit unit, bool demandOnly, const std::string& instanceId) {
    const double length =
        unit == AdUnit::RewardedVideo ? settings_.rewardedSeconds : settings_.interstitialSeconds;
    showing_ = Showing{{unit, demandOnly, 0.0, length}, instanceId};
    AdImpression impression = MakeImpression(unit, demandOnly, instanceId);
    Emit([this, unit, demandOnly, instanceId, impression] {
        if (demandOnly) {
            Fire(callbacks_.demandOnlyOpened, instanceId);
        } else if (unit == AdUnit::RewardedVideo) {
            Fire(callbacks_.rewardedVideoOpened);
            Fire(callbacks_.rewardedVideoAvailabilityChanged, false);
            Fire(callbacks_.rewardedVideoStarted);
        } else {
            Fire(callbacks_.interstitialOpened);
            Fire(callbacks_.interstitialShowSucceeded);
        }
        Fire(callbacks_.impressionSucceeded, impression);
    });
    // Ties ticks to their show. If ad 7 is closed and ad 8 starts before the pending Tick(7) runs,
    // that tick sees 8 in showSerial_ and stops, so ad 8 is not timed twice.
    const int serial = ++showSerial_;
    calls_.AfterFrames(1, [this, serial] { Tick(serial); });
}

void LocalAdNetwork::Tick(int serial) {
    if (!showing_ || serial != showSerial_)
        return;
    // A pause stops only the time; ticks are still scheduled, so the ad goes on after the resume.
    if (!paused_)
        showing_->screen.elapsedSeconds += engine().deltaTime();
    // Without closeAtEnd, an ad past its length stays on the screen until CloseAd.
    if (showing_->screen.elapsedSeconds >= showing_->screen.lengthSeconds && settings_.closeAtEnd) {
        Finish(true);
        return;
    }
    calls_.AfterFrames(1, [this, serial] { Tick(serial); });
}

void LocalAdNetwork::CloseAd() {
    // Closing a 30-second ad after 12 seconds passes false, so no reward follows; from 30 seconds
    // on it passes true.
    if (showing_)
        Finish(showing_->screen.elapsedSeconds >= showing_->screen.lengthSeconds);
}

void LocalAdNetwork::Finish(bool watchedToEnd) {
    // Copied before the reset, because the queued callbacks and the check below still need the
    // ad's details.
    const Showing done = *showing_;
    showing_.reset();
    Emit([this, done, watchedToEnd] {
        if (done.screen.demandOnly) {
            if (watchedToEnd)
                Fire(callbacks_.demandOnlyRewarded, done.instanceId);
            Fire(callbacks_.demandOnlyClosed, done.instanceId);
        } else if (done.screen.unit == AdUnit::RewardedVideo) {
            if (watchedToEnd) {
                Fire(callbacks_.rewardedVideoEnded);
                Fire(callbacks_.rewardedVideoRewarded, kDefaultPlacement);
            }
            Fire(callbacks_.rewardedVideoClosed);
        } else {
            Fire(callbacks_.interstitialClosed);
        }
    });
    if (done.screen.unit == AdUnit::RewardedVideo && !done.screen.demandOnly) {
        LoadRewarded(settings_.loadDelaySeconds);
    }
}

AdImpression LocalAdNetwork::MakeImpression(AdUnit unit, bool demandOnly, const std::string& instanceId) {
    // eCPM is the price of a thousand impressions: an ecpm of 5.0 earns 0.005 here.
    const double revenue = settings_.ecpm / 1000.0;
    lifetimeRevenue_ += revenue;
    AdImpression r;
    r.auctionId = "local-" + std::to_string(++impressions_);
    r.adUnit = unit == AdUnit::RewardedVideo ? "rewarded_video" : "interstitial";
    r.country = settings_.country;
    r.ab = "A";
    r.placement = unit == AdUnit::Interstitial ? "DefaultInterstitial" : kDefaultPlacement.placementName;
    r.adNetwork = "local";
    r.instanceName = demandOnly ? "DemandOnly" : "Bidding";
    r.instanceId = demandOnly ? instanceId : "0";
    r.revenue = revenue;
    r.precision = "BID";
    r.lifetimeRevenue = lifetimeRevenue_;
    // ordered_json keeps the keys in the order written here.
    nlohmann::ordered_json all = {
        {"auctionId", r.auctionId},       {"adUnit", r.adUnit},
        {"country", r.country},           {"ab", r.ab},
        {"segmentName", r.segmentName},   {"placement", r.placement},
        {"adNetwork", r.adNetwork},       {"instanceName", r.instanceName},
        {"instanceId", r.instanceId},     {"revenue", OrNull(r.revenue)},
        {"precision", r.precision},       {"lifetimeRevenue", OrNull(r.lifetimeRevenue)},
        {"encryptedCPM", r.encryptedCPM}, {"conversionValue", OrNull(r.conversionValue)}};
    r.allData = all.dump();
    return r;
}

void LocalAdNetwork::OnApplicationPause(bool paused) {
    paused_ = paused;
    log_->Append("ads", paused ? "pause" : "resume");
}

void LocalAdNetwork::LoadConsentView(const std::string& type) {
    log::Debug("ad network: consent view \"" + type + "\" loaded (nothing to consent to locally)");
}

void LocalAdNetwork::ShowConsentView(const std::string& type) {
    log::Debug("ad network: consent view \"" + type + "\" shown (nothing to consent to locally)");
}

std::optional<AdOnScreen> LocalAdNetwork::onScreen() const {
    if (!showing_)
        return std::nullopt;
    return showing_->screen;
}

}  // namespace engine::services
