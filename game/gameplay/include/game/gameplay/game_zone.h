#pragma once

#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/gameplay/level_config.h"

namespace engine {
class Material;
}  // namespace engine

/// Game-wide constants, shared ball materials, blast directions and the loaded level templates.
class GameZone {
  public:
    /// Tag of pin colliders.
    static inline const std::string TAG_Pin = "pin";
    /// Tag of the cup's neck rim.
    static inline const std::string TAG_BoxNeck = "boxneck";
    /// Tag of balls.
    static inline const std::string TAG_Sphere = "sphere";
    /// Tag of bombs.
    static inline const std::string TAG_Bomb = "bomb";
    /// Tag of spikes that split balls.
    static inline const std::string TAG_Thron = "Thron";
    /// Layer of pins.
    static inline const std::string LAYER_NAME_Pin = "Pins";
    /// Layer of balls.
    static inline const std::string LAYER_NAME_Sphere = "Sphere";
    /// Layer of bombs.
    static inline const std::string LAYER_NAME_Bomb = "Bomb";
    /// Ball spacing at scale 1, world units.
    static constexpr float RADIUS_SPHERE = 0.14f;
    /// Lowest base coin reward of a win.
    static constexpr int PASS_COIN_MIN = 10;
    /// Exclusive upper bound of the base reward draw.
    static constexpr int PASS_COIN_MAX = 21;
    /// Reward factor for watching a rewarded video.
    static constexpr int PASS_LEVEL_AD_MORE_RATE = 10;
    /// Small balls made by one split.
    static constexpr int SPHERE_SPLIT_COUNT = 4;
    /// Offset of each small ball from the split point, per axis.
    static constexpr float SPLIT_CHILD_OFFEST = 0.04f;
    /// X and Y offsets of the four small balls of a split, in child order.
    static constexpr std::array<std::array<float, 2>, 4> SPLIT_POS_OFFEST{
        {{-0.04f, 0.04f}, {0.04f, 0.04f}, {-0.04f, -0.04f}, {0.04f, -0.04f}}};
    /// Radius of the overlap blast, world units.
    static constexpr float BOMB_SPHERE_RADIUS = 0.7f;
    /// Length of each blast ray, world units.
    static constexpr float BOMB_RADIUS = 2.0f;
    /// Tint of a swelling bomb (r, g, b, a).
    static constexpr glm::vec4 BOMB_Bomb{1.0f, 0.4f, 0.4f, 1.0f};
    /// Seconds a bomb swells before it explodes.
    static constexpr float BOMB_TIME = 0.5f;
    /// Force factor for balls blown out.
    static constexpr float BOMB_OUT_FORCE = 30.0f;
    /// Force factor for balls pushed behind a pin.
    static constexpr float BOMB_COMMON_FORCE = 30.0f;
    /// Quarter arcs of the blast fan.
    static constexpr int SPLIT_CIRCLE_COUNT = 4;
    /// The four quarter arcs of the blast fan: (left, up), (up, right), (right, down), (down, left).
    static constexpr std::array<std::pair<glm::vec3, glm::vec3>, 4> DIRECTION_Start{{
        {glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0)},
        {glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)},
        {glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)},
        {glm::vec3(0, -1, 0), glm::vec3(-1, 0, 0)},
    }};
    /// Directions per quarter arc.
    static constexpr int DIRECTION_PRECISION = 8;

    /// The 32 blast ray directions, filled by InitDirections.
    static std::array<glm::vec3, 32> WholeCircleDirections;
    /// The level templates, indexed like GameLevels::levelConfigs.
    static std::vector<engine::Handle<engine::GameObject>> levelsPrefabsConfig;
    /// Highest playable level index.
    static int CONFIG_LEVLE_MAX;
    /// Material of grey balls.
    static std::shared_ptr<engine::Material> Material_SphereCommon;
    /// Materials of coloured balls.
    static std::vector<std::shared_ptr<engine::Material>> Materials_SphereComplete;
    /// Number of coloured-ball materials.
    static int LENGTH_SphereCompleteMaterials;
    /// Sprite names of the win emoji pictures.
    static std::vector<std::string> happyEmojisPool;
    /// Sprite names of the loss emoji pictures.
    static std::vector<std::string> cryEmojisPool;
    /// Index of the layer "Pins".
    static int LAYER_Pin;
    /// Index of the layer "Sphere".
    static int LAYER_Sphere;
    /// Index of the layer "Bomb".
    static int LAYER_Bomb;
    /// This app's page in the platform's app store.
    static std::string APP_STORE_URL;
    /// Current sound setting.
    static bool SoundEnable;
    /// Current vibration setting.
    static bool VibrateEnable;
    /// File path of the notification logo.
    static std::string DEFULT_PUSH_LOGO_PATH;
    /// File path of the notification icon.
    static std::string DEFULT_PUSH_ICON_PATH;

    /// The start-up sequence; CompleteCall runs once the four data steps are done.
    static void Init(engine::Action CompleteCall);
    /// Builds the level templates from the level files.
    static void LoadLevelConfigs();
    /// Fills WholeCircleDirections.
    static void InitDirections();
    /// Resolves the layer indices.
    static void InitLayer();
    /// Entry `_level` of the level table.
    static const LevelConfig& GetConfig(int _level);
    /// Template of level `_level`.
    static engine::GameObject* GetConfigPrefab(int _level);
    /// Fills both emoji lists from the image widgets under "win" and "lose" of poolObj.
    static void InitEmojis(engine::GameObject* poolObj);
    /// A random win or loss emoji sprite name, or empty when the list is empty.
    static std::string GetEmojis(bool isWin);
    /// The stored solution of level `_level`: timed pin taps.
    static const std::vector<SolutionStep>& GetSolution(int _level);
    /// Forgets everything Init resolved; for test fixtures.
    static void ResetForTests();
};
