/*
 * Holds compile-time constants only: integer on and off values, integer defaults for two switches,
 * and boolean debug switches that are all false, so nothing here can change at run time.
 */
#pragma once

/// Global constants: switch values and defaults, debug switches.
class GameConfig {
  public:
    static constexpr int ENABLE_OFF = 0;
    static constexpr int ENABLE_ON = 1;
    static constexpr int SOUND_ENABLE_DEFULT = 1;
    static constexpr int VIBRATE_ENABLE_DEFULT = 1;
    static constexpr bool DEBUG_ENABLE = false;
    static constexpr bool SDK_DEBUG_ENABLE = false;
    static constexpr bool PLAYFAB_SDK_DEBUG_ENABLE = false;
    static constexpr bool AD_SDK_DEBUG_ENABLE = false;
};
