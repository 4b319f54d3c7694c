#pragma once

#include <string>

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/services/attribution.h"

namespace OverSeasSDK {

/// The attribution SDK's configuration, carried by a scene object: when the object is created it
/// configures and starts the SDK, and it forwards the install attribution to the maker's login,
/// to the maker's event record and to the event sinks.
class KochavaConfiguration : public engine::ComponentOf<KochavaConfiguration> {
  public:
    /// Preference key set once the limit-ad-tracking value has been applied.
    static constexpr const char* KEY_LimitAdTrackingSet = "vex__latset";

    /// Configures and starts the SDK; the object then survives scene changes.
    void Awake() override;
    /// The attribution handler: login, event record, then the "AppKochava" event.
    static void OnAttribution(const std::string& attribution);

    std::string appGUID_PlexoEditor;
    std::string appGUID_Android;
    std::string kochavaPartnerName;
    std::string kochavaPartnerApp;
    std::string instantAppGUID_Android;
    std::string containerAppGroupIdentifier_iOS;
    bool attEnabled = false;
    /// How long the SDK waits for the tracking answer, seconds.
    double attWaitTime = 30.0;
    bool attAutoRequest = true;
    bool appAdLimitTracking = false;
    engine::services::AttributionLogLevel logLevel = engine::services::AttributionLogLevel::None;
    bool sleepOnStart = false;
    bool requestAttributionCallback = true;
    bool intelligentConsentManagement = false;
    /// Fired when the consent status changes.
    engine::Action consentStatusChangeEvent;
};

}  // namespace OverSeasSDK
