/*
 * Gathers the texts under which values are filed in the preferences store, so that the code
 * reading a value and the code writing it share one spelling.
 */
#pragma once

#include <string>

/// Every key the game keeps in the preferences store.
class KeysHelper {
  public:
    static inline const std::string KEY_SoundEnable = "gamesound";
    static inline const std::string KEY_VibrateEnable = "gamevibrate";
    static inline const std::string KEY_MusicEnable = "gamemusic";
    // UserInfo reads and writes the level under this text. With another text, a level already
    // stored would no longer be found and would read as the fallback, 1.
    static inline const std::string KEY_PlayerLevel = "level";
    static inline const std::string KEY_PlayerCoins = "coin";
    static inline const std::string PLAYER_CREATE_TIME = "playercreatetime";
    static inline const std::string PLAYER_CREATE_DAY_TWO = "playercreatetime_two";
    static inline const std::string PLAYER_CREATE_DAY_TWO_LOG = "playercreatetime_two_log";
    static inline const std::string PLAYER_CREATE_DAY_THREE = "playercreatetime_three";
    static inline const std::string PLAYER_CREATE_DAY_THREE_LOG = "playercreatetime_three_log";
    static inline const std::string PLAYER_CREATE_DAY_SEVEN = "playercreatetime_seven";
    static inline const std::string PLAYER_CREATE_DAY_SEVEN_LOG = "playercreatetime_seven_log";
    static inline const std::string PLAYER_AD_REVENUE = "player_ad_revenue";
};
