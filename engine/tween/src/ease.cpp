/*
 * Maps linear progress to eased progress. Only the In curve of each family is written out; the Out
 * and InOut forms are derived by mirroring it. A new ease needs an entry in the name table as well
 * as a case in Evaluate, or it cannot be parsed.
 */
#include "engine/tween/ease.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace engine::tween {
namespace {

// Overshoot of the Back eases (about 10 %).
constexpr float kBack = 1.70158f;

// Runs the curve backwards and flips it: Quad at 0.25 gives 1 - 0.75 * 0.75 = 0.4375.
float OutOf(float (*in)(float), float t) {
    return 1.0f - in(1.0f - t);
}

// Two half-size copies meet at 0.5: Quad gives 0.125 at 0.25 and 0.875 at 0.75.
float InOutOf(float (*in)(float), float t) {
    return t < 0.5f ? in(2.0f * t) * 0.5f : 1.0f - in(2.0f - 2.0f * t) * 0.5f;
}

float Quad(float t) {
    return t * t;
}
float Cubic(float t) {
    return t * t * t;
}
float Sine(float t) {
    return 1.0f - std::cos(t * std::numbers::pi_v<float> * 0.5f);
}
// Dips below 0 before rising: at 0.5 it gives about -0.088.
float Back(float t) {
    return t * t * ((kBack + 1.0f) * t - kBack);
}

constexpr std::array<std::pair<std::string_view, Ease>, 12> kNames{{
    {"Linear", Ease::Linear},
    {"InQuad", Ease::InQuad},
    {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad},
    {"InCubic", Ease::InCubic},
    {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic},
    {"InSine", Ease::InSine},
    {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine},
    {"InBack", Ease::InBack},
    {"OutBack", Ease::OutBack},
}};

}  // namespace

float Evaluate(Ease ease, float t) {
    // Clamping makes both ends exact, free of rounding.
    if (t <= 0.0f)
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return Quad(t);
        case Ease::OutQuad:
            return OutOf(Quad, t);
        case Ease::InOutQuad:
            return InOutOf(Quad, t);
        case Ease::InCubic:
            return Cubic(t);
        case Ease::OutCubic:
            return OutOf(Cubic, t);
        case Ease::InOutCubic:
            return InOutOf(Cubic, t);
        case Ease::InSine:
            return Sine(t);
        case Ease::OutSine:
            return OutOf(Sine, t);
        case Ease::InOutSine:
            return InOutOf(Sine, t);
        case Ease::InBack:
            return Back(t);
        case Ease::OutBack:
            return OutOf(Back, t);
    }
    return t;
}

// Matches the exact spelling, so "outquad" gives nullopt.
std::optional<Ease> ParseEase(std::string_view name) {
    for (const auto& [n, e] : kNames) {
        if (n == name)
            return e;
    }
    return std::nullopt;
}

}  // namespace engine::tween
