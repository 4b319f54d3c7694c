/*
 * Shows rewarded videos and interstitials through the ad network service and reports their outcome
 * and revenue. Init starts the network, routes its events to the handlers here and loads the first
 * interstitial. A show call stores the caller's callback in a one-shot slot, and a later event
 * takes it out and runs it: the close event for rewarded videos, the shown, failed or closed event
 * for interstitials. Impressions are logged as JSON, and their revenue is added to a total in
 * PlayerPrefs that raises an event for each threshold it crosses.
 */
#include "game/sdk/iron_source_sdk.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"
#include "game/backend/nimbo_event_call.h"
#include "game/profile/keys_helper.h"
#include "game/runtime/string_utils.h"
#include "game/sdk/sdk_config.h"
#include "game/sdk/sdk_manager.h"

namespace OverSeasSDK {

using namespace engine::services;

std::unique_ptr<IronSourceSDK> IronSourceSDK::instance;

std::string ImpressionJson(const ImpressionData& impression) {
    // An absent optional number is written as JSON null instead of being left out, so the set of
    // keys stays the same. The ordered type keeps them in the order written below.
    auto orNull = [](const auto& v) {
        return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    const ImpressionData& d = impression;
    const nlohmann::ordered_json json = {
        {"auctionId", d.auctionId},       {"adUnit", d.adUnit},
        {"country", d.country},           {"ab", d.ab},
        {"segmentName", d.segmentName},   {"placement", d.placement},
        {"adNetwork", d.adNetwork},       {"instanceName", d.instanceName},
        {"instanceId", d.instanceId},     {"revenue", orNull(d.revenue)},
        {"precision", d.precision},       {"lifetimeRevenue", orNull(d.lifetimeRevenue)},
        {"encryptedCPM", d.encryptedCPM}, {"conversionValue", orNull(d.conversionValue)}};
    return json.dump();
}

IronSourceSDK& IronSourceSDK::GetInstance() {
    if (!instance)
        instance.reset(new IronSourceSDK());
    return *instance;
}

void IronSourceSDK::ResetForTests() {
    instance.reset();
}
const engine::ResetHook kResetIronSourceSDK{engine::ResetStage::Game, &IronSourceSDK::ResetForTests};

void IronSourceSDK::Init() {
    AdNetwork& ads = Services::Ads();
    ads.SetClientSideCallbacks(true);
    NimboEventCall::Instance().SetDeviceId(ads.AdvertisingId());
    ads.ValidateIntegration();
    ads.Init(SDKConfig::IRONSOURCE(), {AdUnit::RewardedVideo, AdUnit::Interstitial});

    AdNetworkCallbacks c;
    c.rewardedVideoOpened = [this] { RewardedVideoAdOpenedEvent(); };
    c.rewardedVideoClosed = [this] { RewardedVideoAdClosedEvent(); };
    c.rewardedVideoAvailabilityChanged = [this](bool can) { RewardedVideoAvailabilityChangedEvent(can); };
    c.rewardedVideoStarted = [this] { RewardedVideoAdStartedEvent(); };
    c.rewardedVideoEnded = [this] { RewardedVideoAdEndedEvent(); };
    c.rewardedVideoRewarded = [this](const AdPlacement& p) { RewardedVideoAdRewardedEvent(p); };
    c.rewardedVideoShowFailed = [this](const AdError& e) { RewardedVideoAdShowFailedEvent(e); };
    c.rewardedVideoClicked = [this](const AdPlacement& p) { RewardedVideoAdClickedEvent(p); };
    c.demandOnlyOpened = [this](const std::string& id) { RewardedVideoAdOpenedDemandOnlyEvent(id); };
    c.demandOnlyClosed = [this](const std::string& id) { RewardedVideoAdClosedDemandOnlyEvent(id); };
    c.demandOnlyLoaded = [this](const std::string& id) { RewardedVideoAdLoadedDemandOnlyEvent(id); };
    c.demandOnlyRewarded = [this](const std::string& id) { RewardedVideoAdRewardedDemandOnlyEvent(id); };
    c.demandOnlyShowFailed = [this](const std::string& id, const AdError& e) {
        RewardedVideoAdShowFailedDemandOnlyEvent(id, e);
    };
    c.demandOnlyClicked = [this](const std::string& id) { RewardedVideoAdClickedDemandOnlyEvent(id); };
    c.demandOnlyLoadFailed = [this](const std::string& id, const AdError& e) {
        RewardedVideoAdLoadFailedDemandOnlyEvent(id, e);
    };
    c.interstitialReady = [this] { InterstitialAdReadyEvent(); };
    c.interstitialLoadFailed = [this](const AdError& e) { InterstitialAdLoadFailedEvent(e); };
    c.interstitialShowSucceeded = [this] { InterstitialAdShowSucceededEvent(); };
    c.interstitialShowFailed = [this](const AdError& e) { InterstitialAdShowFailedEvent(e); };
    c.interstitialClicked = [this] { InterstitialAdClickedEvent(); };
    c.interstitialOpened = [this] { InterstitialAdOpenedEvent(); };
    c.interstitialClosed = [this] { InterstitialAdClosedEvent(); };
    c.impressionSucceeded = [this](const AdImpression& i) { ImpressionSuccessEvent(i); };
    // Installed before LoadInterstitial so that the ready or failed event of that first load finds
    // its handler. The lambdas hold a plain this, so they rely on the singleton staying alive.
    ads.SetCallbacks(std::move(c));

    LoadInterstitial();
}

void IronSourceSDK::Status(const char* status) {
    VideoAdShowStatues(status);
}

void IronSourceSDK::RegisterRewardVideoAvailability(engine::BasicAction<bool> call) {
    // Listeners hear only about later changes, so one that needs the current state must ask
    // IsRewardVideoReady. Nothing filters duplicates: a callback registered twice is called twice.
    RewardVideoAvailability.push_back(std::move(call));
}

bool IronSourceSDK::IsRewardVideoReady() {
    return Services::Ads().IsRewardedVideoAvailable();
}

void IronSourceSDK::ShowRewardVideo(engine::BasicAction<bool> completeCall) {
    // With no video ready, completeCall is neither stored nor run, so a caller that waits for it
    // should check IsRewardVideoReady first.
    if (!IsRewardVideoReady())
        return;
    // Starts each showing as unrewarded. RewardedVideoAdRewardedEvent sets the flag, and
    // RewardedVideoAdClosedEvent reads it to tell a completed view from one that was broken off.
    videoAdRewardGet = false;
    VideoComplete = std::move(completeCall);
    Services::Ads().ShowRewardedVideo();
}

bool IronSourceSDK::IsInterstitialAdReady() {
    // Asking has a side effect: if nothing is ready, a load is started. Readiness is then read
    // again, in case the load has finished at once.
    if (!Services::Ads().IsInterstitialReady())
        LoadInterstitial();
    return Services::Ads().IsInterstitialReady();
}

void IronSourceSDK::LoadInterstitial() {
    Services::Ads().LoadInterstitial();
}

void IronSourceSDK::ShowInterstitialAd(engine::Action completeCall) {
    if (!IsInterstitialAdReady()) {
        LoadInterstitial();
        return;
    }
    InterstitialAdClosed = std::move(completeCall);
    Services::Ads().ShowInterstitial();
}

// Empties the slot before the call, so the stored callback runs once even though several events of
// one showing lead here, and so it can store a new callback by showing another ad.
void IronSourceSDK::DoInterstitialAdCall() {
    engine::Action call = std::exchange(InterstitialAdClosed, {});
    call();
}

void IronSourceSDK::LoadDemandOnlyRewardedVideo() {
    Services::Ads().LoadDemandOnlyRewardedVideo(DEMANDREWARDVIDEOID);
}

void IronSourceSDK::ShowDemandOnlyRewardedVideo() {
    if (Services::Ads().IsDemandOnlyRewardedVideoAvailable(DEMANDREWARDVIDEOID)) {
        Services::Ads().ShowDemandOnlyRewardedVideo(DEMANDREWARDVIDEOID);
    }
}

void IronSourceSDK::OnApplicationPause(bool isPaused) {
    Services::Ads().OnApplicationPause(isPaused);
}

void IronSourceSDK::LoadConsentViewWithType_Pre() {
    Services::Ads().LoadConsentView("pre");
}

void IronSourceSDK::ShowConsentViewWithType_Pre() {
    Services::Ads().ShowConsentView("pre");
}

void IronSourceSDK::RewardedVideoAdOpenedEvent() {}

void IronSourceSDK::RewardedVideoAdClosedEvent() {
    // Reported before the exchanges below, because they reset the flag that selects the event
    // type.
    NimboEventCall::Instance().UpdateEvent(
        videoAdRewardGet ? NimboEventType::VideoClosed_Complete : NimboEventType::VideoClosed_NotComplete,
        std::nullopt, std::nullopt, true);
    // Both fields are taken out before the callback runs, since it may call ShowRewardVideo and
    // fill them for the next showing. Resetting them afterwards would wipe that new state.
    engine::BasicAction<bool> complete = std::exchange(VideoComplete, {});
    const bool rewarded = std::exchange(videoAdRewardGet, false);
    complete(rewarded);
}

void IronSourceSDK::RewardedVideoAvailabilityChangedEvent(bool canShowAd) {
    // Copied: a listener may register another one.
    const auto listeners = RewardVideoAvailability;
    for (const auto& listener : listeners)
        listener(canShowAd);
}

void IronSourceSDK::RewardedVideoAdStartedEvent() {
    Status(START_SEE_REWARD_VIDEO);
}

void IronSourceSDK::RewardedVideoAdEndedEvent() {}

void IronSourceSDK::RewardedVideoAdRewardedEvent(const AdPlacement&) {
    videoAdRewardGet = true;
    Status(SUCCESS_SEE_REWARD_VIDEO);
}

void IronSourceSDK::RewardedVideoAdShowFailedEvent(const AdError&) {
    Status(FAILED_SEE_REWARD_VIDEO);
}

void IronSourceSDK::RewardedVideoAdClickedEvent(const AdPlacement&) {}
// The demand-only handlers have no effect, so a demand-only reward neither sets videoAdRewardGet
// nor runs VideoComplete.
void IronSourceSDK::RewardedVideoAdOpenedDemandOnlyEvent(const std::string&) {}
void IronSourceSDK::RewardedVideoAdClosedDemandOnlyEvent(const std::string&) {}
void IronSourceSDK::RewardedVideoAdLoadedDemandOnlyEvent(const std::string&) {}
void IronSourceSDK::RewardedVideoAdRewardedDemandOnlyEvent(const std::string&) {}
void IronSourceSDK::RewardedVideoAdShowFailedDemandOnlyEvent(const std::string&, const AdError&) {}
void IronSourceSDK::RewardedVideoAdClickedDemandOnlyEvent(const std::string&) {}
void IronSourceSDK::RewardedVideoAdLoadFailedDemandOnlyEvent(const std::string&, const AdError&) {}
void IronSourceSDK::InterstitialAdReadyEvent() {}

void IronSourceSDK::InterstitialAdLoadFailedEvent(const AdError& error) {
    // These two codes end the reload chain, while other errors request a new load at once. After
    // them, the next load comes from a later readiness check or show call.
    if (error.code == INTERSTITIAL_ERROR___SERVER_NO_DATA ||
        error.code == INTERSTITIAL_ERROR___NO_ADS_TO_SHOW)
        return;
    LoadInterstitial();
}

void IronSourceSDK::InterstitialAdShowSucceededEvent() {
    // The caller's callback already runs when the ad appears, not when it is dismissed. The closed
    // event that follows finds the slot empty.
    DoInterstitialAdCall();
    Status(SUCCESS_SEE_INTERSTITIAL_VIDEO);
}

void IronSourceSDK::InterstitialAdShowFailedEvent(const AdError&) {
    DoInterstitialAdCall();
    Status(FAILED_SEE_INTERSTITIAL_VIDEO);
}

void IronSourceSDK::InterstitialAdClickedEvent() {}
void IronSourceSDK::InterstitialAdOpenedEvent() {}

void IronSourceSDK::InterstitialAdClosedEvent() {
    DoInterstitialAdCall();
    // Loads the next ad as soon as this one is gone, so that it can be ready for the next show
    // call.
    LoadInterstitial();
}

void IronSourceSDK::ImpressionSuccessEvent(const AdImpression& impressionData) {
    selfImpressionData = impressionData;
    const ImpressionData& d = *selfImpressionData;
    NimboEventCall::Instance().LogAdsEvent(ImpressionJson(d));
    // An impression without revenue is still logged above but leaves the stored total alone.
    if (d.revenue)
        AddAdRevenue(static_cast<float>(*d.revenue));
}

void IronSourceSDK::AddAdRevenue(float thisGet) {
    const float total = engine::PlayerPrefs::GetFloat(KeysHelper::PLAYER_AD_REVENUE, 0.0f);
    // A gain that crosses SMALL_END is split there, because the step differs on each side. If
    // SMALL_END were 1, a total of 0.75 and a gain of 0.5 would give a first part of 0.25, which
    // stores the total as 1, and a second call with the other 0.25. That call finds the total no
    // longer below SMALL_END, so it does not split again.
    if (total < SMALL_END && total + thisGet > SMALL_END) {
        const float first = SMALL_END - total;
        RaiseThresholds(total, SMALL_END);
        AddAdRevenue(thisGet - first);
        return;
    }
    RaiseThresholds(total, total + thisGet);
}

void IronSourceSDK::RaiseThresholds(float total, float newTotal) {
    // The step is chosen from the old total alone, so the range passed in must not straddle
    // SMALL_END. AddAdRevenue takes care of that.
    const int step = total < SMALL_END ? SMALL_Cents : BIG_Cents;
    // Counts the whole steps, in cents, below each total. With a step of 10, going from 0.25 to
    // 0.47 gives 25 / 10 = 2 and 47 / 10 = 4, so k takes 3 and 4 and the events carry 30 and 40. A
    // gain that stays within one step is stored but sends nothing.
    const int from = static_cast<int>(std::trunc(total * 100.0f)) / step;
    const int to = static_cast<int>(std::trunc(newTotal * 100.0f)) / step;
    // Saved before the events go out, so the thresholds reported below already match the stored
    // total.
    engine::PlayerPrefs::SetFloat(KeysHelper::PLAYER_AD_REVENUE, newTotal);
    for (int k = from + 1; k <= to; ++k) {
        SDKManager::LogEvent(
            StringUtils::ConnectString({NimboEventType::AD_REVENUE, std::to_string(k * step)}));
    }
}

}  // namespace OverSeasSDK
