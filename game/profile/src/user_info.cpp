/*
 * Keeps one lazily created object that caches the level and the coins in front of the preferences
 * store. The first read of either value fetches it, forces it into range and keeps it; later reads
 * never go back to the store. Assignments clamp first, then update cache and store together, so
 * the two agree.
 */
#include "game/profile/user_info.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "game/profile/keys_helper.h"

namespace {

// A value outside [low, high] comes from a damaged or edited store; it is read as the nearer end.
int ReadWithin(const std::string& key, int fallback, int low, int high) {
    const int stored = engine::PlayerPrefs::GetInt(key, fallback);
    const int value = std::clamp(stored, low, high);
    // Only the returned value is corrected; the store keeps the bad number until the next
    // assignment.
    if (value != stored) {
        engine::log::Warn("the stored " + key + " " + std::to_string(stored) + " is out of range; read as " +
                          std::to_string(value));
    }
    return value;
}

}  // namespace

std::unique_ptr<UserInfo> UserInfo::_inst;

UserInfo& UserInfo::GetInstance() {
    if (!_inst)
        _inst.reset(new UserInfo());
    return *_inst;
}

void UserInfo::ResetForTests() {
    // References obtained earlier dangle after this; the next GetInstance builds a fresh object
    // that reads the store again.
    _inst.reset();
}
const engine::ResetHook kResetUserInfo{engine::ResetStage::Game, &UserInfo::ResetForTests};

int UserInfo::SaturatingAdd(int value, int amount) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // The room left is tested before adding, because signed overflow is undefined. With value
    // 2147483600 and amount 100, the limit is 2147483547, so the maximum is returned.
    if (amount > 0 && value > kMax - amount)
        return kMax;
    if (amount < 0 && value < kMin - amount)
        return kMin;
    return value + amount;
}

int UserInfo::Level() {
    // The marker cannot clash with a real level, since both the read and the setter keep levels at
    // 1 or more.
    if (_level == -1)
        _level = ReadWithin(KeysHelper::KEY_PlayerLevel, 1, 1, LEVEL_MAX);
    return _level;
}

void UserInfo::Level(int value) {
    _level = std::clamp(value, 1, LEVEL_MAX);
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, _level);
}

int UserInfo::Coin() {
    if (_coin == -1)
        _coin = ReadWithin(KeysHelper::KEY_PlayerCoins, 0, 0, std::numeric_limits<int>::max());
    return _coin;
}

void UserInfo::Coin(int value) {
    _coin = std::max(value, 0);
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerCoins, _coin);
}
