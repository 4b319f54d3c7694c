/*
 * Names content by path relative to the content root, without file extensions. Most paths are
 * inline constants defined right here, while the material array and the map by pooled kind are
 * only declared and get their contents in a source file.
 */
#pragma once

#include <array>
#include <map>
#include <string>

#include "game/runtime/assets_type.h"

/// Resource paths under the content root.
class PlexoAssets {
  public:
    static inline const std::string Config_LevelsPrefabs = "LevelsPrefabs";
    static inline const std::string Material_SphereCommon = "Material/Sphere/0";
    // Not inline, so exactly one source file must define it; valid indexes run from 0 to 4.
    static const std::array<std::string, 5> Materials_SphereComplete;
    static inline const std::string SOUND_BtnClick = "Sound/BtnClick";
    static inline const std::string SOUND_Bomb = "Sound/Bomb";
    static inline const std::string SOUND_PinPull = "Sound/PinPull";
    static inline const std::string SOUND_ColourPop = "Sound/ColourPop";
    static inline const std::string SOUND_CupClink = "Sound/CupClink";
    static inline const std::string SOUND_BallLost = "Sound/BallLost";
    static inline const std::string SOUND_Win = "Sound/Win";
    static inline const std::string SOUND_Lose = "Sound/Lose";
    static inline const std::string SOUND_Music = "Sound/Music";
    /// Template path of each pooled kind.
    static const std::map<AssetsType, std::string> assetsDic;
};
