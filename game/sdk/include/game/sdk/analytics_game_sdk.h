#pragma once

#include <memory>
#include <string>

namespace OverSeasSDK {

/// The game's side of the game-analytics SDK: start and progression events.
class AnalyticsGameSDK {
  public:
    /// The instance, made on first use.
    static AnalyticsGameSDK& GetInstance();
    /// Drops the instance; for test fixtures only.
    static void ResetForTests();

    /// Starts the SDK (its keys come from its own settings).
    void Init();
    /// Progression event with status start.
    void NewProgressionEvent_Start(const std::string& describe);
    /// A negative score gives a fail event without score; otherwise a complete event with the score.
    void NewProgressionEvent_Complete(const std::string& describe, int score);

  private:
    AnalyticsGameSDK() = default;
    static std::unique_ptr<AnalyticsGameSDK> _inst;
};

}  // namespace OverSeasSDK
