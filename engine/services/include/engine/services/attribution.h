#pragma once

#include <functional>
#include <string>

namespace engine::services {

/// Verbosity of the attribution SDK's own log.
enum class AttributionLogLevel { None, Error, Warn, Info, Debug, Trace };

/// An install-attribution SDK: configured by its setters, then started. Main thread only;
/// the attribution and consent changes come later, through the handlers set.
class Attribution {
  public:
    virtual ~Attribution() = default;

    /// The verbosity of the SDK's log.
    virtual void SetLogLevel(AttributionLogLevel level) = 0;
    /// The app's GUID at the attribution service.
    virtual void SetAppGuid(const std::string& guid) = 0;
    /// The GUID of the instant app.
    virtual void SetInstantAppGuid(const std::string& guid) = 0;
    /// The app group identifier.
    virtual void SetAppGroupIdentifier(const std::string& identifier) = 0;
    /// Whether the SDK retrieves the install attribution for the app.
    virtual void SetRetrieveAttribution(bool retrieve) = 0;
    /// The SDK's own consent management on or off.
    virtual void SetIntelligentConsentManagement(bool enabled) = 0;
    /// The partner name.
    virtual void SetPartnerName(const std::string& name) = 0;
    /// The partner app.
    virtual void SetPartnerApp(const std::string& app) = 0;
    /// A sleeping SDK holds its traffic until woken.
    virtual void SetSleep(bool sleep) = 0;
    /// Tracking-transparency prompt: enabled, how long to wait for the answer (seconds), ask by itself.
    virtual void SetTrackingTransparency(bool enabled, double waitTimeSeconds, bool autoRequest) = 0;
    /// The limit-ad-tracking value.
    virtual void SetAppLimitAdTracking(bool limit) = 0;
    /// Starts the SDK with the configuration set so far.
    virtual void Start() = 0;
    /// Called with the attribution text (JSON) once it is known.
    virtual void SetAttributionHandler(std::function<void(const std::string& attribution)> handler) = 0;
    /// Called whenever the consent status changes.
    virtual void SetConsentStatusChangeHandler(std::function<void()> handler) = 0;
};

}  // namespace engine::services
