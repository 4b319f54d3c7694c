/*
 * Lets a person try the SDK facade from a scene with three buttons, and registers the SDK
 * component types for content files. Awake wires the buttons, Start brings the SDKs up, and each
 * click then calls the facade, with ad results written to the log. Registration gives the content
 * loader one factory per type name; a factory reads the properties it needs and supplies a default
 * for each.
 */
#include "game/sdk/sdk_test.h"

#include <string>

#include "engine/content/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "game/sdk/analytics_game_sdk.h"
#include "game/sdk/kochava_configuration.h"
#include "game/sdk/sdk_manager.h"

namespace OverSeasSDK {

void SDKTest::Awake() {
    // Each row pairs a child's path with the member function its click runs, so another button
    // needs only another row.
    const std::pair<const char*, void (SDKTest::*)()> buttons[] = {
        {kRewardVideoButton, &SDKTest::OnRewardVideoClick},
        {kInterstitialButton, &SDKTest::OnInterstitialClick},
        {kLogEventButton, &SDKTest::OnLogEventClick}};
    for (const auto& [name, handler] : buttons) {
        engine::Transform* child = transform().Find(name);
        engine::Button* button = child ? child->gameObject().GetComponent<engine::Button>() : nullptr;
        // A child that is absent or has no Button is passed over, so the scene may hold just some
        // of the buttons.
        if (!button)
            continue;
        // The button may outlive this component. The listener therefore keeps a handle instead of
        // `this` and looks the component up at each click.
        engine::Handle<SDKTest> self(this);
        // Captured by a copy of its own: clang 14 cannot capture a structured binding.
        button->onClick.AddListener([self, onClick = handler] {
            if (SDKTest* test = self.get())
                (test->*onClick)();
        });
    }
}

void SDKTest::Start() {
    SDKManager::Start();
}

void SDKTest::OnApplicationPause(bool isPaused) {
    SDKManager::OnApplicationPause(isPaused);
}

void SDKTest::OnRewardVideoClick() {
    SDKManager::ShowISRewardVideo([](bool rewarded) {
        engine::log::Info(rewarded ? "Video Close :  GetReward!!!!" : "Video Close :  Failed!");
    });
}

void SDKTest::OnInterstitialClick() {
    SDKManager::ShowInterstitialAd([] { engine::log::Info("Interstitial Play Complete-----------"); });
}

void SDKTest::OnLogEventClick() {
    // Counts before use, so the first click sends "1". The same number goes to the analytics call
    // and to the facade, which lets the two records of one click be matched.
    const std::string n = std::to_string(++logCount_);
    AnalyticsGameSDK::GetInstance().NewProgressionEvent_Start(n);
    SDKManager::LogEvent("Test Log", n);
}

namespace {

// Turns the content file's text into the enum by exact match: "warn" gives Warn, while "Warn" fits
// no row and is reported as a content error.
engine::services::AttributionLogLevel LogLevel(const std::string& name,
                                               const engine::content::Properties& p) {
    using engine::services::AttributionLogLevel;
    static constexpr std::pair<const char*, AttributionLogLevel> kLevels[] = {
        {"none", AttributionLogLevel::None},   {"error", AttributionLogLevel::Error},
        {"warn", AttributionLogLevel::Warn},   {"info", AttributionLogLevel::Info},
        {"debug", AttributionLogLevel::Debug}, {"trace", AttributionLogLevel::Trace}};
    for (const auto& [text, level] : kLevels) {
        if (name == text)
            return level;
    }
    // No value is returned after this call, so the function relies on Fail not coming back.
    p.Fail("logLevel", "one of none, error, warn, info, debug, trace");
}

}  // namespace

// Has to run before a content file that names either type is read.
void RegisterSdkComponents() {
    using engine::content::Properties;
    engine::content::RegisterComponent("SDKTest",
                                       [](const Properties&) { return std::make_unique<SDKTest>(); });
    engine::content::RegisterComponent("KochavaConfiguration", [](const Properties& p) {
        auto k = std::make_unique<KochavaConfiguration>();
        k->appGUID_PlexoEditor = p.String("appGUID_PlexoEditor", "");
        k->appGUID_Android = p.String("appGUID_Android", "");
        k->kochavaPartnerName = p.String("kochavaPartnerName", "");
        k->kochavaPartnerApp = p.String("kochavaPartnerApp", "");
        k->instantAppGUID_Android = p.String("instantAppGUID_Android", "");
        k->containerAppGroupIdentifier_iOS = p.String("containerAppGroupIdentifier_iOS", "");
        k->attEnabled = p.Bool("attEnabled", false);
        k->attWaitTime = p.Float("attWaitTime", 30.0f);
        k->attAutoRequest = p.Bool("attAutoRequest", true);
        k->appAdLimitTracking = p.Bool("appAdLimitTracking", false);
        // The default is itself a row of the table, so an absent level gives None; only a text
        // written in the content file can fail.
        k->logLevel = LogLevel(p.String("logLevel", "none"), p);
        k->sleepOnStart = p.Bool("sleepOnStart", false);
        k->requestAttributionCallback = p.Bool("requestAttributionCallback", true);
        k->intelligentConsentManagement = p.Bool("intelligentConsentManagement", false);
        return k;
    });
}

}  // namespace OverSeasSDK
