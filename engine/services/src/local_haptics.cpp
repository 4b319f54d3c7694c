#include "engine/services/local_haptics.h"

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
    log_->Append("haptics", "impact", {{"impact", HapticImpactName(impact)}, {"felt", felt}});
}

}  // namespace engine::services
