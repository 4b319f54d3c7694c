#include "engine/services/local_haptics.h"

#include <array>
#include <cstdio>

#include "event_log.h"

namespace engine::services {

std::string_view HapticImpactName(HapticImpact impact) {
    return impact == HapticImpact::Light ? "light" : "medium";
}

LocalHaptics::LocalHaptics(const std::filesystem::path& dataDir)
    : log_(std::make_unique<EventLog>(dataDir)) {}

LocalHaptics::~LocalHaptics() = default;

void LocalHaptics::Init() {
    log_->Append("haptics", "start", {{"motor", static_cast<bool>(sink_)}});
}

void LocalHaptics::LightImpact() {
    Pulse(HapticImpact::Light);
}

void LocalHaptics::MediumImpact() {
    Pulse(HapticImpact::Medium);
}

void LocalHaptics::Pulse(HapticImpact impact) {
    const bool felt = sink_ && sink_(impact);
    // Pulses come with the balls' contacts, many a second: the record is written by hand, as
    // Append would write it, to take no memory from the heap.
    std::array<char, 128> line;
    const std::string_view name = HapticImpactName(impact);
    const int length = std::snprintf(
        line.data(), line.size(), R"({"ts":%lld,"sdk":"haptics","kind":"impact","impact":"%.*s","felt":%s})",
        EventLog::NowMillis(), static_cast<int>(name.size()), name.data(), felt ? "true" : "false");
    log_->AppendLine(std::string_view(line.data(), static_cast<std::size_t>(length)));
}

}  // namespace engine::services
