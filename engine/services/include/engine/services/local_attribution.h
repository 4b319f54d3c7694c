#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/attribution.h"
#include "engine/services/deferred_calls.h"

namespace engine::services {

class EventLog;

/// How the local attribution SDK behaves.
struct LocalAttributionSettings {
    double delaySeconds = 1.5;  ///< from the start to the attribution, game seconds
    std::string attribution = R"({"attribution":"organic"})";  ///< the text delivered
};

/// An attribution SDK on this machine: writes its start to the data folder's JSON-lines log and
/// delivers the configured attribution text a little later, unless it sleeps.
class LocalAttribution final : public Attribution {
  public:
    /// `dataDir` holds the JSON-lines log.
    LocalAttribution(const std::filesystem::path& dataDir, LocalAttributionSettings settings = {});
    ~LocalAttribution() override;

    void SetLogLevel(AttributionLogLevel level) override;
    void SetAppGuid(const std::string& guid) override;
    void SetInstantAppGuid(const std::string& guid) override;
    void SetAppGroupIdentifier(const std::string& identifier) override;
    void SetRetrieveAttribution(bool retrieve) override;
    void SetIntelligentConsentManagement(bool enabled) override;
    void SetPartnerName(const std::string& name) override;
    void SetPartnerApp(const std::string& app) override;
    void SetSleep(bool sleep) override;
    void SetTrackingTransparency(bool enabled, double waitTimeSeconds, bool autoRequest) override;
    void SetAppLimitAdTracking(bool limit) override;
    void Start() override;
    void SetAttributionHandler(std::function<void(const std::string&)> handler) override;
    void SetConsentStatusChangeHandler(std::function<void()> handler) override;

  private:
    struct Config {
        AttributionLogLevel logLevel = AttributionLogLevel::None;
        std::string appGuid, instantAppGuid, appGroupIdentifier, partnerName, partnerApp;
        bool retrieveAttribution = false;
        bool intelligentConsent = false;
        bool attEnabled = false;
        double attWaitSeconds = 0.0;
        bool attAutoRequest = false;
        std::optional<bool> limitAdTracking;
    };
    void Deliver();

    LocalAttributionSettings settings_;
    std::unique_ptr<EventLog> log_;
    Config config_;
    bool started_ = false;
    bool sleeping_ = false;
    bool due_ = false;  // the attribution is ready to go out
    std::function<void(const std::string&)> onAttribution_;
    DeferredCalls calls_;
};

}  // namespace engine::services
