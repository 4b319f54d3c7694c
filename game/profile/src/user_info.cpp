#include "game/profile/user_info.h"

#include "engine/prefs/player_prefs.h"
#include "game/profile/keys_helper.h"

std::unique_ptr<UserInfo> UserInfo::_inst;

UserInfo& UserInfo::GetInstance() {
    if (!_inst)
        _inst.reset(new UserInfo());
    return *_inst;
}

void UserInfo::ResetForTests() {
    _inst.reset();
}

int UserInfo::Level() {
    if (_level == -1)
        _level = engine::PlayerPrefs::GetInt(KeysHelper::KEY_PlayerLevel, 1);
    return _level;
}

void UserInfo::Level(int value) {
    _level = value;
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, value);
}

int UserInfo::Coin() {
    if (_coin == -1)
        _coin = engine::PlayerPrefs::GetInt(KeysHelper::KEY_PlayerCoins, 0);
    return _coin;
}

void UserInfo::Coin(int value) {
    _coin = value;
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerCoins, value);
}
