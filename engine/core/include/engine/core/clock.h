#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

namespace engine {

/// Every wall-clock read of the game. With a start time set, the wall clock is that time
/// plus the game time elapsed, so headless runs can start on any date.
class Clock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    /// Starts the wall clock at `start` (a UTC instant) from game time `gameSeconds`.
    void SetStart(TimePoint start, double gameSeconds);
    void UseRealTime() { start_.reset(); }
    void SetGameTime(double gameSeconds) { gameSeconds_ = gameSeconds; }
    TimePoint Now() const;
    /// The current local date and time, broken down (TZ of the process).
    std::tm LocalNow() const;
    /// Offset of local time from UTC at `when`, in seconds.
    static long UtcOffsetSeconds(TimePoint when);
    /// Years a start time may fall in.
    static constexpr int kFirstYear = 1970;
    static constexpr int kLastYear = 2199;
    /// Parses "YYYY-MM-DDTHH:MM:SS" as local time; nullopt when malformed, outside kFirstYear to
    /// kLastYear or on a day its month does not have.
    static std::optional<TimePoint> ParseLocal(const char* text);

  private:
    std::optional<TimePoint> start_;
    double startGameSeconds_ = 0.0;
    double gameSeconds_ = 0.0;
};

}  // namespace engine
