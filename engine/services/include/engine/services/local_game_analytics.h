#pragma once

#include <filesystem>
#include <memory>

#include "engine/services/game_analytics.h"

namespace engine::services {

class EventLog;

/// A game-analytics SDK on this machine: progression events go to the data folder's JSON-lines
/// log; events before the start are dropped with a warning, as the SDK does.
class LocalGameAnalytics final : public GameAnalytics {
  public:
    /// `dataDir` holds the JSON-lines log.
    explicit LocalGameAnalytics(const std::filesystem::path& dataDir);
    ~LocalGameAnalytics() override;

    void Initialize() override;
    void AddProgressionEvent(ProgressionStatus status, const std::string& progression,
                             std::optional<int> score) override;

  private:
    std::unique_ptr<EventLog> log_;
    bool initialized_ = false;
};

}  // namespace engine::services
