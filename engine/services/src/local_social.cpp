/*
 * Plays a social network's login and app events locally: login outcomes come from the settings,
 * and events go to the event log. Init comes first, since its deferred step sets the flag that
 * events and logins depend on. The access token is held in memory only, from a successful login
 * until LogOut.
 */
#include "engine/services/local_social.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/json_text.h"
#include "event_log.h"
#include "install_ids.h"

namespace engine::services {

LocalSocial::LocalSocial(const std::filesystem::path& dataDir, LocalSocialSettings settings)
    : settings_(settings), log_(std::make_unique<EventLog>(dataDir)) {}

LocalSocial::~LocalSocial() = default;

// The second callback is not used. onInitComplete runs even when the settings keep initialized_
// false, so a caller has to ask IsInitialized for the outcome.
void LocalSocial::Init(std::function<void()> onInitComplete, std::function<void(bool)>) {
    calls_.AfterFrames(1, [this, onInitComplete = std::move(onInitComplete)] {
        initialized_ = settings_.initializes;
        if (onInitComplete)
            onInitComplete();
    });
}

bool LocalSocial::IsInitialized() {
    return initialized_;
}

void LocalSocial::ActivateApp() {
    if (initialized_)
        log_->Append("social", "activate_app");
}

void LocalSocial::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                              const std::map<std::string, AppEventValue>& parameters) {
    if (!initialized_)
        return;
    // A value to sum takes the JSON library's number form, and a text that is not UTF-8 its refusal.
    if (!valueToSum && LogAppEventByHand(name, parameters))
        return;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters) {
        auto& param = params[key];
        // visit assigns the value in its held type, so a number stays a JSON number and a text
        // stays a string.
        std::visit([&param](const auto& v) { param = v; }, value);
    }
    nlohmann::ordered_json fields = {{"name", name}};
    fields["value_to_sum"] =
        valueToSum ? nlohmann::ordered_json(*valueToSum) : nlohmann::ordered_json(nullptr);
    fields["params"] = std::move(params);
    log_->Append("social", "app_event", fields);
}

// Writes the common case, with no value to sum, directly into the log's record. A parameter level
// = 3 ends up as "params":{"level":3}. False means a text was refused and nothing was appended, so
// the caller must build the event again.
bool LocalSocial::LogAppEventByHand(const std::string& name,
                                    const std::map<std::string, AppEventValue>& parameters) {
    std::string& record = log_->BeginRecord("social", "app_event");
    record += ",\"name\":";
    bool ok = json::AppendString(record, name);
    record += ",\"value_to_sum\":null,\"params\":{";
    for (auto it = parameters.begin(); ok && it != parameters.end(); ++it) {
        if (it != parameters.begin())
            record += ',';
        ok = json::AppendKey(record, it->first);
        if (const auto* text = std::get_if<std::string>(&it->second)) {
            ok = ok && json::AppendString(record, *text);
        } else {
            // Relies on AppEventValue holding either a string or an int; with a third type
            // std::get would throw here. After a refused key the number may still be added, but
            // that record is dropped.
            json::AppendInt(record, std::get<int>(it->second));
        }
    }
    record += '}';
    if (!ok)
        return false;
    log_->AppendRecord();
    return true;
}

void LocalSocial::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                           std::function<void(const SocialLoginResult&)> done) {
    log_->Append("social", "login_request", {{"permissions", permissions}});
    // The answer comes a frame later, and initialized_ is read then, not at the time of the
    // request.
    calls_.AfterFrames(1, [this, done = std::move(done)] {
        SocialLoginResult result;
        if (!initialized_) {
            result.error = Error{"", "", "not initialised"};
        } else if (settings_.loginOutcome == LocalLoginOutcome::Succeed) {
            // Success is a result with neither error nor cancelled set. The token is stored before
            // done runs, so the callback can fetch it; the other outcomes leave an earlier token
            // in place.
            token_ = "local-" + RandomHex(16);
        } else if (settings_.loginOutcome == LocalLoginOutcome::Cancel) {
            result.cancelled = true;
        } else {
            result.error = Error{"", "", "login failed"};
        }
        if (done)
            done(result);
    });
}

bool LocalSocial::IsLoggedIn() {
    return token_.has_value();
}

std::optional<std::string> LocalSocial::AccessToken() {
    return token_;
}

void LocalSocial::LogOut() {
    token_.reset();
}

}  // namespace engine::services
