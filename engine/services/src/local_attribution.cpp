/*
 * Hands the app a configured attribution string a set delay after Start, and logs both the start
 * and the delivery. The setters fill config_, which Start reads, so the app GUID and the retrieve
 * flag must be set before it. Once the delay ends, due_ is set and Deliver waits until the service
 * is awake and has a handler; waking it or setting a handler tries again.
 */
#include "engine/services/local_attribution.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/log.h"
#include "event_log.h"

namespace engine::services {

LocalAttribution::LocalAttribution(const std::filesystem::path& dataDir, LocalAttributionSettings settings)
    : settings_(std::move(settings)), log_(std::make_unique<EventLog>(dataDir)) {}

LocalAttribution::~LocalAttribution() = default;

void LocalAttribution::SetLogLevel(AttributionLogLevel level) {
    config_.logLevel = level;
}
void LocalAttribution::SetAppGuid(const std::string& guid) {
    config_.appGuid = guid;
}
void LocalAttribution::SetInstantAppGuid(const std::string& guid) {
    config_.instantAppGuid = guid;
}
void LocalAttribution::SetAppGroupIdentifier(const std::string& id) {
    config_.appGroupIdentifier = id;
}
void LocalAttribution::SetRetrieveAttribution(bool retrieve) {
    config_.retrieveAttribution = retrieve;
}
void LocalAttribution::SetIntelligentConsentManagement(bool enabled) {
    config_.intelligentConsent = enabled;
}
void LocalAttribution::SetPartnerName(const std::string& name) {
    config_.partnerName = name;
}
void LocalAttribution::SetPartnerApp(const std::string& app) {
    config_.partnerApp = app;
}

void LocalAttribution::SetSleep(bool sleep) {
    // Waking hands over an attribution that came due during the sleep.
    sleeping_ = sleep;
    if (!sleep)
        Deliver();
}

void LocalAttribution::SetTrackingTransparency(bool enabled, double waitTimeSeconds, bool autoRequest) {
    config_.attEnabled = enabled;
    config_.attWaitSeconds = waitTimeSeconds;
    config_.attAutoRequest = autoRequest;
}

void LocalAttribution::SetAppLimitAdTracking(bool limit) {
    config_.limitAdTracking = limit;
}

void LocalAttribution::Start() {
    if (started_)
        return;
    // started_ stays false here, so Start can be called again once a GUID is set.
    if (config_.appGuid.empty()) {
        log::Warn("attribution: no app GUID, not started");
        return;
    }
    started_ = true;
    nlohmann::ordered_json fields = {{"app_guid", config_.appGuid},
                                     {"partner_name", config_.partnerName},
                                     {"retrieve_attribution", config_.retrieveAttribution},
                                     {"sleep", sleeping_}};
    // An unset limit is logged as null, which keeps it apart from an explicit false.
    fields["limit_ad_tracking"] = config_.limitAdTracking ? nlohmann::ordered_json(*config_.limitAdTracking)
                                                          : nlohmann::ordered_json(nullptr);
    log_->Append("attribution", "start", fields);
    if (config_.logLevel >= AttributionLogLevel::Info)
        log::Info("attribution: started");
    if (!config_.retrieveAttribution)
        return;
    calls_.AfterSeconds(settings_.delaySeconds, [this] {
        due_ = true;
        Deliver();
    });
}

void LocalAttribution::SetAttributionHandler(std::function<void(const std::string&)> handler) {
    onAttribution_ = std::move(handler);
    Deliver();
}

// The local SDK has no consent status that could change, so the handler is never called.
void LocalAttribution::SetConsentStatusChangeHandler(std::function<void()>) {}

void LocalAttribution::Deliver() {
    if (!due_ || sleeping_ || !onAttribution_)
        return;
    // Cleared before the call is queued, or a second Deliver in the same frame would queue the
    // string twice.
    due_ = false;
    calls_.AfterFrames(1, [this] {
        log_->Append("attribution", "attribution", {{"attribution", settings_.attribution}});
        // Tested again because the handler may have been replaced or emptied since the call was
        // queued.
        if (onAttribution_)
            onAttribution_(settings_.attribution);
    });
}

}  // namespace engine::services
