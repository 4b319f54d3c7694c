#pragma once

#include <memory>

/// The player's level and coin balance, read from the preferences store on first access
/// and written through on every assignment.
class UserInfo {
  public:
    static UserInfo& GetInstance();
    static void ResetForTests();

    /// The level the player plays next, from 1, without an upper bound.
    int Level();
    void Level(int value);
    /// The coin balance, from 0.
    int Coin();
    void Coin(int value);

  private:
    UserInfo() = default;
    static std::unique_ptr<UserInfo> _inst;
    int _level = -1;  // -1: not read from the store yet
    int _coin = -1;
};
