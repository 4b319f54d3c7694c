/*
 * Forwards the game's calls to the singleton SDK wrappers, so callers need to know none of them.
 * Start brings the wrappers up and feeds the ad wrapper's status texts back into the event log.
 * From then on one logged event fans out to three sinks, while ad, consent and pause calls go to
 * the ad wrapper alone.
 */
#include "game/sdk/sdk_manager.h"

#include "game/backend/nimbo_event_call.h"
#include "game/sdk/analytics_game_sdk.h"
#include "game/sdk/fb_sdk.h"
#include "game/sdk/firebase_sdk.h"
#include "game/sdk/iron_source_sdk.h"
#include "game/sdk/playfab_sdk.h"

namespace OverSeasSDK {

void SDKManager::Start() {
    PlayFabSDK::GetInstance().Init();
    PlayFabSDK::GetInstance().LoginWithMobile({}, {});
    AnalyticsGameSDK::GetInstance().Init();
    FBSDK::GetInstance().Init();
    FirebaseSDK::GetInstance().Init();
    IronSourceSDK::GetInstance().Init();
    // Each status text the ad wrapper reports becomes an event of its own, with the text as both
    // type and content, and so reaches the same sinks as the game's events.
    IronSourceSDK::GetInstance().VideoAdShowStatues = [](std::string status) {
        RewardVideoShowStatues(status);
    };
}

void SDKManager::LogEvent(const std::string& eventType) {
    LogEvent(eventType, eventType);
}

void SDKManager::LogEvent(const std::string& eventType, const std::string& eventContent) {
    // A sink's failure must never reach the game; it costs this event the sinks behind it.
    try {
        // The backend comes first and takes the type only. A throw from the second sink still
        // leaves the event recorded here but keeps it from the third.
        NimboEventCall::Instance().LogEvent(eventType);
        FBSDK::GetInstance().LogAppEvent(eventType, eventContent);
        FirebaseSDK::GetInstance().LogEvent(eventType, eventContent);
    } catch (...) {
    }
}

void SDKManager::LoadInterstitial() {
    IronSourceSDK::GetInstance().IsInterstitialAdReady();
}

bool SDKManager::IsInterstitialAdReady() {
    return IronSourceSDK::GetInstance().IsInterstitialAdReady();
}

bool SDKManager::IsRewardVideoReady() {
    return IronSourceSDK::GetInstance().IsRewardVideoReady();
}

void SDKManager::ShowISRewardVideo(engine::BasicAction<bool> completeCall) {
    IronSourceSDK::GetInstance().ShowRewardVideo(std::move(completeCall));
}

void SDKManager::ShowInterstitialAd(engine::Action completeCall) {
    IronSourceSDK::GetInstance().ShowInterstitialAd(std::move(completeCall));
}

void SDKManager::RewardVideoShowStatues(const std::string& _statuesDes) {
    LogEvent(_statuesDes);
}

void SDKManager::LoadConsentViewWithType_Pre() {
    IronSourceSDK::GetInstance().LoadConsentViewWithType_Pre();
}

void SDKManager::ShowConsentViewWithType_Pre() {
    IronSourceSDK::GetInstance().ShowConsentViewWithType_Pre();
}

void SDKManager::DoFacebookLogin() {
    FBSDK::GetInstance().FBLogin();
}

void SDKManager::OnApplicationPause(bool isPaused) {
    IronSourceSDK::GetInstance().OnApplicationPause(isPaused);
}

}  // namespace OverSeasSDK
