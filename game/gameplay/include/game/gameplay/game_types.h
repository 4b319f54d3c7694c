#pragma once

#include <cstdint>

/// State of the level in play.
enum class GameState : std::int32_t { Ready = 0, Gaming = 1, End = 2 };

/// Colour state of a ball: grey, coloured, or blown out by a blast.
enum class SphereState : std::int32_t { Failure = 0, Common = 1, Complete = 2 };

/// Kind of blast: the fan of rays shielded by pins, or the sphere overlap.
enum class BombExplorerType : std::int32_t { Raycast = 0, SphereCast = 1 };
