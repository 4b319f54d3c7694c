#pragma once

#include <string>
#include <vector>

#include "game/gameplay/level_builder.h"

/// The geometry faults of a level file, one line each (empty when it is clean): balls spawned inside walls,
/// pins or one another, a cup too small for every ball (split children included), pins without a tap target
/// of their own or outside the view, taps on a drawn pin that the game's picking gives to another pin (or to
/// none), solutions tapping a pin twice in a row.
std::vector<std::string> LintLevel(const LevelFile& level);

/// Taps over every pin's drawn face, cast from the game camera and picked the way the game picks: one line
/// for each pin whose middle another pin's bar covers, and for each pin and the pin (or none) that taps on it
/// pull instead, with the share of its face (where two bars are drawn over each other, either pick is fair).
std::vector<std::string> PinTapFaults(const std::vector<PinShape>& pins);
