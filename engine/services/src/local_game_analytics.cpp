/*
 * Records game progression in the event log under the data directory. Initialize must come first:
 * it writes a start record and opens the gate that AddProgressionEvent checks.
 */
#include "engine/services/local_game_analytics.h"

#include "engine/core/log.h"
#include "event_log.h"

namespace engine::services {

LocalGameAnalytics::LocalGameAnalytics(const std::filesystem::path& dataDir)
    : log_(std::make_unique<EventLog>(dataDir)) {}

LocalGameAnalytics::~LocalGameAnalytics() = default;

void LocalGameAnalytics::Initialize() {
    initialized_ = true;
    log_->Append("game_analytics", "start");
}

void LocalGameAnalytics::AddProgressionEvent(ProgressionStatus status, const std::string& progression,
                                             std::optional<int> score) {
    if (!initialized_) {
        log::Warn("game analytics: progression event before the start, dropped");
        return;
    }
    // Indexed by the numeric value of the status, so the order must follow the enum's: 0 gives
    // "start", 2 gives "fail".
    static constexpr const char* kStatus[] = {"start", "complete", "fail"};
    nlohmann::ordered_json fields = {{"status", kStatus[static_cast<int>(status)]},
                                     {"progression", progression}};
    // A missing score becomes null, so the key is present either way.
    fields["score"] = score ? nlohmann::ordered_json(*score) : nlohmann::ordered_json(nullptr);
    log_->Append("game_analytics", "progression", fields);
}

}  // namespace engine::services
