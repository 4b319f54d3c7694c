/*
 * Configures the attribution SDK from this component's fields when it wakes, starts it, and passes
 * the attribution result on to the login, event and analytics code. The options are set before
 * Start; the attribution and consent handlers follow, each only if its option is on.
 */
#include "game/sdk/kochava_configuration.h"

#include "engine/core/engine.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"
#include "game/backend/nimbo_event_call.h"
#include "game/backend/nimbo_game_login.h"
#include "game/sdk/sdk_manager.h"

namespace OverSeasSDK {

using engine::services::Services;

void KochavaConfiguration::Awake() {
    auto& sdk = Services::Attributions();
    sdk.SetLogLevel(logLevel);
    sdk.SetAppGuid(appGUID_Android.empty() ? appGUID_PlexoEditor : appGUID_Android);
    sdk.SetInstantAppGuid(instantAppGUID_Android);
    sdk.SetAppGroupIdentifier(containerAppGroupIdentifier_iOS);
    sdk.SetRetrieveAttribution(requestAttributionCallback);
    sdk.SetIntelligentConsentManagement(intelligentConsentManagement);
    sdk.SetPartnerName(kochavaPartnerName);
    sdk.SetPartnerApp(kochavaPartnerApp);
    sdk.SetSleep(sleepOnStart);
    sdk.SetTrackingTransparency(attEnabled, attWaitTime, attAutoRequest);
    // Applied only while the key is absent, so changing appAdLimitTracking later has no effect on
    // an install that has already stored it.
    if (!engine::PlayerPrefs::HasKey(KEY_LimitAdTrackingSet)) {
        sdk.SetAppLimitAdTracking(appAdLimitTracking);
        engine::PlayerPrefs::SetInt(KEY_LimitAdTrackingSet, 1);
    }
    sdk.Start();
    if (requestAttributionCallback) {
        // The lambda captures nothing, so it does not depend on this component staying alive.
        sdk.SetAttributionHandler([](const std::string& attribution) { OnAttribution(attribution); });
    }
    if (intelligentConsentManagement && consentStatusChangeEvent) {
        // The event is copied into the handler, so replacing the field later does not change what
        // is called.
        sdk.SetConsentStatusChangeHandler([event = consentStatusChangeEvent] { event(); });
    }
    engine::engine().DontDestroyOnLoad(&gameObject());
}

void KochavaConfiguration::OnAttribution(const std::string& attribution) {
    NimboGameLogin::GetInstance().SetAppConversion(attribution);
    NimboEventCall::Instance().SetAppAttributeData(attribution);
    SDKManager::LogEvent("AppKochava", attribution);
}

}  // namespace OverSeasSDK
