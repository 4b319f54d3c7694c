#include "engine/core/clock.h"

#include <cmath>
#include <cstdio>

namespace engine {

void Clock::SetStart(TimePoint start, double gameSeconds) {
    start_ = start;
    startGameSeconds_ = gameSeconds;
    gameSeconds_ = gameSeconds;
}

Clock::TimePoint Clock::Now() const {
    if (!start_)
        return std::chrono::system_clock::now();
    const auto elapsed = std::chrono::duration<double>(gameSeconds_ - startGameSeconds_);
    return *start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
}

std::tm Clock::LocalNow() const {
    const std::time_t t = std::chrono::system_clock::to_time_t(Now());
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

long Clock::UtcOffsetSeconds(TimePoint when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

std::optional<Clock::TimePoint> Clock::ParseLocal(const char* text) {
    std::tm tm{};
    int consumed = 0;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
        text[consumed] != '\0') {
        return std::nullopt;
    }
    // The clock counts nanoseconds in 64 bits and wraps in April 2262; the last years are left for game
    // time to run on from the start.
    if (tm.tm_year < kFirstYear || tm.tm_year > kLastYear || tm.tm_mon < 1 || tm.tm_mon > 12 ||
        tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour < 0 || tm.tm_hour > 23 || tm.tm_min < 0 ||
        tm.tm_min > 59 || tm.tm_sec < 0 || tm.tm_sec > 60) {
        return std::nullopt;
    }
    const int year = tm.tm_year - 1900;
    const int month = tm.tm_mon - 1;
    const int day = tm.tm_mday;
    tm.tm_year = year;
    tm.tm_mon = month;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime moves a day past its month's end (February 30) into the next month.
    if (t == static_cast<std::time_t>(-1) || tm.tm_year != year || tm.tm_mon != month || tm.tm_mday != day)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
}

}  // namespace engine
