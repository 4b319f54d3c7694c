#pragma once

#include <string_view>

namespace engine::services {

/// How strong a haptic pulse is.
enum class HapticImpact { Light, Medium };

/// "light" or "medium".
std::string_view HapticImpactName(HapticImpact impact);

/// A haptics facility with a light and a medium impact. Main thread only.
class Haptics {
  public:
    virtual ~Haptics() = default;

    /// Prepares the haptics support; may do nothing.
    virtual void Init() = 0;
    /// One light impact.
    virtual void LightImpact() = 0;
    /// One medium impact.
    virtual void MediumImpact() = 0;
};

}  // namespace engine::services
