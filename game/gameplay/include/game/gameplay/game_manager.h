#pragma once

#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/gameplay/game_types.h"
#include "game/gameplay/level_config.h"

namespace engine {
class Camera;
class ParticleSystem;
}  // namespace engine

class SphereCtrls;

/// Orders object identities so they can key maps.
struct ObjectIdLess {
    bool operator()(engine::ObjectId a, engine::ObjectId b) const {
        return a.index != b.index ? a.index < b.index : a.generation < b.generation;
    }
};

/// The session controller of the game scene: builds levels, counts balls, decides the ending.
class GameManager : public engine::ComponentOf<GameManager> {
  public:
    using GameObjectRef = engine::Handle<engine::GameObject>;

    /// The one controller, set in Awake.
    static GameManager* Instance() { return instance_; }
    static void ResetForTests();
    /// Taps on pins are ignored while set.
    static bool RayPinsPause;

    /// Length of the tap ray, world units.
    static constexpr float RAY_LENGTH = 200.0f;
    /// Layer of the pins' tap targets.
    static constexpr const char* LAYER_NAME_RayPins = "PinsRay";
    /// Pin slide speed, units per second.
    static constexpr float SPEED = 10.0f;
    /// Pin slide time, seconds.
    static constexpr float TIME_PINS_MOVE = 5.0f;
    /// Seconds the grey-ball smoke stays shown.
    static constexpr float TIME_NoCompleteDropSmokeShowing = 3.0f;
    /// Seconds from a win to the result screen.
    static constexpr float UI_RESULT_DELAY_TIME_WIN = 1.0f;
    /// Seconds from a loss to the result screen.
    static constexpr float UI_RESULT_DELAY_TIME_LOSE = 0.5f;

    // References set in the scene file (object paths from the scene root).
    GameObjectRef EmojisPoolObj;
    GameObjectRef UIHomeObj;
    GameObjectRef UISettingObj;
    GameObjectRef UIGameingObj;
    GameObjectRef UIGameResultObj;
    GameObjectRef UIAppStarsObj;
    GameObjectRef UINetErrorObj;
    GameObjectRef fireWorkEffect;
    GameObjectRef noCompleteDropSmoke;
    /// The paths the references were read from, resolved in Awake.
    std::map<std::string, std::string> referencePaths;

    // Fields set by code.
    engine::Handle<engine::Camera> mainCamera;
    engine::Transform* sphereParent = nullptr;
    /// Index of the level in play, 1 to GameZone::CONFIG_LEVLE_MAX.
    int nowLevelShowing = 0;
    const LevelConfig* nowLevelConfig = nullptr;
    GameObjectRef nowLevelPrefabConfig;
    /// The clone of the template in play, or none.
    GameObjectRef levelObj;
    /// The child "Box" of levelObj.
    GameObjectRef levelBoxObj;
    /// Every ball lent out for this level, split children included, in spawn order.
    std::vector<engine::Handle<SphereCtrls>> usingSpheres;
    int SphereInBoxCount = 0;
    int SphereEndCount = 0;
    int SphereTotalCount = 0;
    int PassLevelSphereCount = 0;
    int LoseFailureSphereCount = 0;
    int LAYER_RAY_Pins = 0;
    std::vector<engine::Transform*> pinsTrans;
    std::vector<float> pinsCanMove;
    std::map<engine::ObjectId, bool, ObjectIdLess> bombingGoIsInBox;
    std::map<engine::ObjectId, BombExplorerType, ObjectIdLess> bombingAndExplorerType;
    bool noCompleteDropSmokeShowing = false;
    engine::Transform* noCompleteDropSmokeTrans = nullptr;
    float TIME_NoCompleteDropSmokeShowingLeft = 0.0f;
    GameState gameState = GameState::Ready;
    /// Duration of the current frame, seconds.
    float deltaTime = 0.0f;
    bool isWin = false;
    /// Seconds left before the result screen opens.
    float UIResultShowDowning = 0.0f;
    bool UIResultShowing = false;
    std::vector<engine::ParticleSystem*> fireworkItemParticles;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Starts a level afresh: the stored level when isNext, otherwise the one just played.
    void GameReset(bool isNext);
    void SetLevel(bool isNext);
    /// The level index for the stored level (a random built-in one past the last).
    int GetLevel();
    void CreateLevel();
    void CreateLevelObj();
    void DelayFrameCreateSphere();
    void Clear();
    void CheckOver();
    void GameOver(bool win);
    void Win();
    void Lose();
    void ShowFirework();
    void ShowResultUI();
    void UIResultDowing();
    void NoCompleteDropSmokeTimeDown();
    void UIInit();

    // Balls.
    void CreateSphere();
    void CreateSphere(const LevelSphereConfig& config);
    void CreateSphere(engine::GameObject* sphereObj, const glm::vec3& localPos, const glm::vec3& localScale,
                      bool isComplete, bool canSplit);
    void SphereSplit(bool isComplete, const glm::vec3& splitLocalPos);
    void SphereGoInBox(bool sphereIsComplete);
    void SphereEnd(bool isSphereInBox);

    // Pins and hands.
    void RayScreen();
    void PinsMove();
    void UserGuide();
    void HideUserGuide(const std::string& pinsName);

    // Bombs.
    void BombFire(engine::GameObject* bombGo);
    void BombInBox(engine::GameObject* bombGo);
    void BombGoAndType(engine::GameObject* bombGo, BombExplorerType type);

  private:
    void Explode(GameObjectRef bombGo);
    void StartHandLoop(engine::GameObject& hand);

    static GameManager* instance_;
};
