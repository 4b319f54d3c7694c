#pragma once

#include <optional>
#include <string_view>

namespace engine::tween {

/// Shapes of a tween's progress over its duration.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack
};

/// The ease of every tween that sets none: OutQuad, a quick start that slows to a stop.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Eased progress for linear progress `t` (0 to 1); 0 gives 0 and 1 gives 1.
float Evaluate(Ease ease, float t);

/// The ease written as its name ("OutQuad"), or nullopt.
std::optional<Ease> ParseEase(std::string_view name);

}  // namespace engine::tween
