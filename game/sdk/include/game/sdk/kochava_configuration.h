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

    /// App GUID used when the Android one is empty.
    std::string appGUID_PlexoEditor;
    std::string appGUID_Android;                  ///< the app's GUID at the attribution service
    std::string kochavaPartnerName;               ///< partner name
    std::string kochavaPartnerApp;                ///< partner app
    std::string instantAppGUID_Android;           ///< GUID of the instant app
    std::string containerAppGroupIdentifier_iOS;  ///< app group identifier
    bool attEnabled = false;                      ///< tracking-transparency prompt enabled
    /// How long the SDK waits for the tracking answer, seconds.
    double attWaitTime = 30.0;
    bool attAutoRequest = true;       ///< the SDK asks for tracking permission by itself
    bool appAdLimitTracking = false;  ///< limit-ad-tracking value applied on the first launch
    engine::services::AttributionLogLevel logLevel =
        engine::services::AttributionLogLevel::None;  ///< SDK log verbosity
    bool sleepOnStart = false;                        ///< start the SDK asleep
    bool requestAttributionCallback = true;           ///< retrieve the attribution and handle it
    bool intelligentConsentManagement = false;        ///< the SDK's consent management
    /// Fired when the consent status changes.
    engine::Action consentStatusChangeEvent;
};

}  // namespace OverSeasSDK
