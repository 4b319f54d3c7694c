#pragma once

#include <string_view>

namespace engine::log {

/// The one logger of the program; secrets must never be passed to it.
void Info(std::string_view message);
void Warn(std::string_view message);
void Error(std::string_view message);
void Debug(std::string_view message);

/// A step of the program's start worth timing on a device: logged as "<what> after N ms", N counted
/// from the program's start, once the frame being made is on screen (at once where no window shows
/// frames).
void Milestone(std::string_view what);
/// Called by whatever shows frames: from now until false, milestones wait for the next
/// MilestonesShown.
void HoldMilestonesForFrames(bool hold);
/// Logs the milestones that waited for the frame just shown.
void MilestonesShown();

/// Stops the program after logging a programmer error.
[[noreturn]] void Fatal(std::string_view message, const char* file, int line);

}  // namespace engine::log

/// Programmer errors only: a broken invariant, never bad content or a failed request.
#define TX_ASSERT(condition, message)                            \
    do {                                                         \
        if (!(condition))                                        \
            ::engine::log::Fatal((message), __FILE__, __LINE__); \
    } while (false)
