#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/gameplay/level_builder.h"
#include "tools/levels/player.h"

/// The seeds a stored solution must win under.
inline constexpr std::uint64_t kVerifySeeds[] = {1, 7, 4242};
/// Game seconds a level is watched after its last tap (and with no tap at all).
inline constexpr double kVerifySeconds = 30.0;

/// The outcome of verifying one level.
struct LevelCheck {
    /// Every check held.
    bool ok = false;
    /// One line per check, for the report.
    std::vector<std::string> lines;
};

/// The pin names of a level file, in file order.
std::vector<std::string> PinNames(const LevelFile& level);

/// Plays the stored solution under every seed of kVerifySeeds (it must win), no tap for kVerifySeconds (it
/// must not win) and other orders of the solution's taps (one must lose, unless the level has a single pin).
LevelCheck VerifyLevel(HeadlessPlayer& player, const LevelFile& level);

/// Where along a pin's drawn length VerifyTaps taps it, fractions of its length.
inline constexpr float kTapAlong[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};

/// Plays the stored solution under the first seed once per entry of kTapAlong, by pointer presses on the
/// drawn pins; the taps of one play land at different points and over the plays every tap lands at every
/// point. Each play must set the solution's pins sliding in its order, and win.
LevelCheck VerifyTaps(HeadlessPlayer& player, const LevelFile& level);

/// Searches orders of the level's pins and even gaps between taps for a solution that wins under every seed
/// of kVerifySeeds; `tries` counts the plays. Nothing when none is found within `maxTries`.
std::optional<std::vector<SolutionStep>> SolveLevel(HeadlessPlayer& player, const LevelFile& level,
                                                    int maxTries, int& tries);
