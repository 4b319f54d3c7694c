#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/services/haptics.h"

namespace engine::services {

class EventLog;

/// Plays a pulse on something the player can feel; true when it did.
using HapticPulseSink = std::function<bool(HapticImpact impact)>;

/// Haptics on this machine: every pulse goes to the data folder's JSON-lines log, and to the
/// pulse sink when one is set (a window's rumble device), the log saying whether it was felt.
class LocalHaptics final : public Haptics {
  public:
    /// `dataDir` holds the JSON-lines log.
    explicit LocalHaptics(const std::filesystem::path& dataDir);
    ~LocalHaptics() override;

    /// Pulses are also played through `sink` from now on; an empty one for none.
    void SetPulseSink(HapticPulseSink sink) { sink_ = std::move(sink); }

    void Init() override;
    void LightImpact() override;
    void MediumImpact() override;

  private:
    void Pulse(HapticImpact impact);

    std::unique_ptr<EventLog> log_;
    HapticPulseSink sink_;
};

}  // namespace engine::services
