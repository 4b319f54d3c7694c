#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/gameplay/level_config.h"

/// How one headless play of a level ended.
struct PlayResult {
    /// The level reached End with a win.
    bool won = false;
    /// The level reached End (won or lost) before the time ran out.
    bool ended = false;
    /// Game seconds from Gaming to End, or the whole time allowed when it never ended.
    double seconds = 0.0;
    /// Coloured balls that passed the neck.
    int inBox = 0;
    /// Balls lost (grey in the cup or out of the structure).
    int lost = 0;
    /// Balls needed to win.
    int needed = 0;
    /// Balls a blast blew out of the structure (lost, whether or not they reached the floor sensor).
    int blownOut = 0;
    /// Where balls still in play were when the time ran out (the first few): balls stuck on a ledge.
    std::vector<glm::vec2> stuckAt;
    /// The pins the taps set sliding, in order.
    std::vector<std::string> pulled;
};

/// Plays levels of a folder in the shipped game scene, the way the game runs them headless.
class HeadlessPlayer {
  public:
    /// Levels are read from `folder`.
    explicit HeadlessPlayer(std::filesystem::path folder);
    ~HeadlessPlayer();
    HeadlessPlayer(const HeadlessPlayer&) = delete;
    HeadlessPlayer& operator=(const HeadlessPlayer&) = delete;

    /// Plays `level` with `taps` (seconds after Gaming) and `seed` for at most `seconds` of game time
    /// after the last tap is due; nothing and `error` set when the level cannot be played. The seed also
    /// picks how long the level stood behind the home screen before play (up to 2 s) and moves each tap up
    /// to 0.1 s later, the way a person's taps drift. Each tap is a pointer press on the screen point of the
    /// pin's drawn front face at `along[i]` of its length from the end it slides away from (the middle where
    /// `along` has no entry), cast by the game like a player's.
    std::optional<PlayResult> Play(int level, const std::vector<SolutionStep>& taps, std::uint64_t seed,
                                   double seconds, std::string& error, const std::vector<float>& along = {});

  private:
    std::filesystem::path folder_;
};
