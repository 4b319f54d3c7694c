#pragma once

#include <memory>

/// The player's level and coin balance, read from the preferences store on first access
/// and written through on every assignment.
class UserInfo {
  public:
    /// The highest level kept: beyond any player's reach, and far enough from the end of int that
    /// the next win cannot wrap it.
    static constexpr int LEVEL_MAX = 1000000000;

    static UserInfo& GetInstance();
    static void ResetForTests();

    /// `value` + `amount`, held at the ends of int instead of wrapping.
    static int SaturatingAdd(int value, int amount);

    /// The level the player plays next, from 1 to LEVEL_MAX; a stored level outside reads as the
    /// nearer end.
    int Level();
    /// Stores `value`, held within 1..LEVEL_MAX.
    void Level(int value);
    /// The coin balance, from 0; a negative stored balance reads as 0.
    int Coin();
    /// Stores `value`, held at 0 and above.
    void Coin(int value);

  private:
    UserInfo() = default;
    static std::unique_ptr<UserInfo> _inst;
    int _level = -1;  // -1: not read from the store yet
    int _coin = -1;
};
