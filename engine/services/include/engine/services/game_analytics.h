#pragma once

#include <optional>
#include <string>

namespace engine::services {

/// Where a progression event stands.
enum class ProgressionStatus { Start, Complete, Fail };

/// A game-analytics SDK: start and progression events. Main thread only.
class GameAnalytics {
  public:
    virtual ~GameAnalytics() = default;

    /// Starts the SDK with the keys of its own settings.
    virtual void Initialize() = 0;
    /// One progression event, with a score when given.
    virtual void AddProgressionEvent(ProgressionStatus status, const std::string& progression,
                                     std::optional<int> score) = 0;
};

}  // namespace engine::services
