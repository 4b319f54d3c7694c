#pragma once

#include <array>

#include "tools/assetgen/canvas.h"

/// The one palette of the game's pictures and materials (content/Material/*.json use the same values).
namespace tools::assetgen::palette {

/// Grey ball, "Material/Sphere/0".
inline constexpr Rgba kBallGrey{0.66f, 0.68f, 0.72f, 1.0f};
/// Coloured balls, "Material/Sphere/1" to "Material/Sphere/5": apart in lightness and blue-yellow,
/// so that red-green colour-blind players still tell them from grey and from each other.
inline constexpr std::array<Rgba, 5> kBalls{{
    {0.12f, 0.22f, 0.98f, 1.0f},  // blue
    {1.00f, 0.93f, 0.20f, 1.0f},  // lemon
    {0.72f, 0.08f, 0.16f, 1.0f},  // crimson
    {0.22f, 0.80f, 0.33f, 1.0f},  // green
    {0.88f, 0.32f, 1.00f, 1.0f},  // violet
}};

/// Walls of the structure.
inline constexpr Rgba kWall{0.33f, 0.38f, 0.56f, 1.0f};
/// Sliding pins.
inline constexpr Rgba kPin{1.00f, 0.76f, 0.26f, 1.0f};
/// The glass cup.
inline constexpr Rgba kCupGlass{0.78f, 0.92f, 1.00f, 0.35f};
/// Bombs at rest; they swell towards the red tint (1, 0.4, 0.4).
inline constexpr Rgba kBomb{0.20f, 0.20f, 0.25f, 1.0f};
/// The fuse spark of a bomb.
inline constexpr Rgba kBombSpark{1.00f, 0.55f, 0.15f, 1.0f};
/// Spikes.
inline constexpr Rgba kSpike{0.74f, 0.78f, 0.85f, 1.0f};

/// Outlines, shadows and text ink.
inline constexpr Rgba kInk{0.15f, 0.16f, 0.33f, 1.0f};
/// Plain white.
inline constexpr Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
/// Neutral light grey of inactive parts.
inline constexpr Rgba kMute{0.74f, 0.76f, 0.82f, 1.0f};
/// The "on" green of switches and confirm buttons.
inline constexpr Rgba kGo{0.27f, 0.80f, 0.40f, 1.0f};
/// Sky blue of the notification tile and secondary buttons.
inline constexpr Rgba kSky{0.26f, 0.62f, 1.00f, 1.0f};
/// Deeper blue of gradients that start at sky.
inline constexpr Rgba kDeep{0.20f, 0.36f, 0.92f, 1.0f};
/// Coin and star gold, light and dark.
inline constexpr Rgba kGold{1.00f, 0.84f, 0.25f, 1.0f};
inline constexpr Rgba kGoldDark{0.93f, 0.56f, 0.10f, 1.0f};
/// Emoji face yellow, light and dark.
inline constexpr Rgba kFace{1.00f, 0.89f, 0.40f, 1.0f};
inline constexpr Rgba kFaceDark{0.98f, 0.64f, 0.16f, 1.0f};
/// Emoji eyes and mouth.
inline constexpr Rgba kFeature{0.36f, 0.20f, 0.12f, 1.0f};
/// Inside of an open mouth.
inline constexpr Rgba kMouth{0.50f, 0.16f, 0.14f, 1.0f};
/// Tongues, blush and hearts.
inline constexpr Rgba kPink{1.00f, 0.42f, 0.50f, 1.0f};
/// Tears.
inline constexpr Rgba kTear{0.38f, 0.74f, 1.00f, 1.0f};
/// Red of the star eyes.
inline constexpr Rgba kRed{0.96f, 0.26f, 0.30f, 1.0f};

}  // namespace tools::assetgen::palette
