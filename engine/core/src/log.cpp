/*
 * Passes engine messages to spdlog and stamps startup milestones with the milliseconds since
 * kProgramStart. A milestone is logged at once or, while the hold is on, queued by name until
 * MilestonesShown flushes the queue, so a held one carries the time of the flush. Fatal logs its
 * message and ends the process.
 */
#include "engine/core/log.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine::log {
namespace {

// Set while the program's statics start, the nearest this code can see of the process starting.
const auto kProgramStart = std::chrono::steady_clock::now();

struct Milestones {
    bool holdForFrames = false;
    std::vector<std::string> waiting;
};

Milestones& PendingMilestones() {
    static Milestones milestones;
    return milestones;
}

void LogMilestone(std::string_view what) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - kProgramStart);
    spdlog::info("{} after {} ms", what, elapsed.count());
}

}  // namespace

void Info(std::string_view message) {
    // The message is an argument rather than the format string, so braces in it print as they
    // stand.
    spdlog::info("{}", message);
}
void Warn(std::string_view message) {
    spdlog::warn("{}", message);
}
void Error(std::string_view message) {
    spdlog::error("{}", message);
}
void Debug(std::string_view message) {
    spdlog::debug("{}", message);
}

void Milestone(std::string_view what) {
    Milestones& m = PendingMilestones();
    if (m.holdForFrames)
        m.waiting.emplace_back(what);
    else
        LogMilestone(what);
}

void HoldMilestonesForFrames(bool hold) {
    // Flushing before the switch means that turning the hold off strands no queued name.
    MilestonesShown();
    PendingMilestones().holdForFrames = hold;
}

void MilestonesShown() {
    Milestones& m = PendingMilestones();
    for (const std::string& what : m.waiting)
        LogMilestone(what);
    m.waiting.clear();
}

void Fatal(std::string_view message, const char* file, int line) {
    spdlog::critical("{} ({}:{})", message, file, line);
    // abort runs no static destructors or exit handlers, so the loggers are shut down by hand
    // first.
    spdlog::shutdown();
    std::abort();
}

}  // namespace engine::log
