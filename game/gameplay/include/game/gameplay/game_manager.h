#pragma once

#include <algorithm>
#include <glm/glm.hpp>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/gameplay/game_types.h"
#include "game/gameplay/level_config.h"
#include "game/gameplay/session_screens.h"

namespace engine {
class Camera;
class ParticleSystem;
}  // namespace engine

class SphereCtrls;

/// A map from object identity to a value in flat storage, reserved when a level is built, so that an
/// entry added during play (a bomb going off) takes no memory.
template <class V>
class ObjectIdMap {
  public:
    using Entries = std::vector<std::pair<engine::ObjectId, V>>;
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;

    void reserve(std::size_t count) { entries_.reserve(count); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
    iterator find(engine::ObjectId id) {
        return std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e.first == id; });
    }
    const_iterator find(engine::ObjectId id) const {
        return std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e.first == id; });
    }
    /// The value for `id`, added as V{} when there is none.
    V& operator[](engine::ObjectId id) {
        auto it = find(id);
        return it != end() ? it->second : entries_.emplace_back(id, V{}).second;
    }
    /// Adds (`id`, `value`) unless `id` has an entry; the entry, and whether it was added.
    std::pair<iterator, bool> emplace(engine::ObjectId id, V value) {
        if (auto it = find(id); it != end())
            return {it, false};
        entries_.emplace_back(id, std::move(value));
        return {std::prev(entries_.end()), true};
    }
    /// The value for `id`, which must have an entry.
    const V& at(engine::ObjectId id) const {
        auto it = find(id);
        if (it == end())
            throw std::out_of_range("ObjectIdMap::at: no entry");
        return it->second;
    }
    /// Removes the entry for `id`, if any; the number removed.
    std::size_t erase(engine::ObjectId id) {
        auto it = find(id);
        if (it == end())
            return 0;
        entries_.erase(it);
        return 1;
    }

  private:
    Entries entries_;
};

/// The session controller of the game scene: builds levels, counts balls, decides the ending.
class GameManager : public engine::ComponentOf<GameManager> {
  public:
    using GameObjectRef = engine::Handle<engine::GameObject>;

    /// The one controller, set in Awake.
    static GameManager* Instance() { return instance_; }
    /// Forgets the instance and clears the tap pause; for test fixtures.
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
    /// Holder of the win and lose emoji pictures.
    GameObjectRef EmojisPoolObj;
    /// Root of the home screen.
    GameObjectRef UIHomeObj;
    /// Root of the settings screen.
    GameObjectRef UISettingObj;
    /// Root of the in-game bar.
    GameObjectRef UIGameingObj;
    /// Root of the result screen.
    GameObjectRef UIGameResultObj;
    /// Root of the rating prompt.
    GameObjectRef UIAppStarsObj;
    /// Root of the network-error dialog.
    GameObjectRef UINetErrorObj;
    /// Root of the strip saying progress cannot be saved.
    GameObjectRef UISaveErrorObj;
    /// The firework effect shown on a win.
    GameObjectRef fireWorkEffect;
    /// The smoke shown when a grey ball reaches the cup.
    GameObjectRef noCompleteDropSmoke;
    /// Object paths from the scene root of the references above, by field name; resolved in Awake.
    std::map<std::string, std::string> referencePaths;
    /// The screens the controller opens and updates; its factory sets the game's.
    SessionScreens* screens = &SessionScreens::None();

    // Fields set by code.
    /// The camera the tap ray starts from.
    engine::Handle<engine::Camera> mainCamera;
    /// Parent of every ball: the scene object "SphereParent".
    engine::Transform* sphereParent = nullptr;
    /// Index of the level in play, 1 to GameZone::CONFIG_LEVLE_MAX.
    int nowLevelShowing = 0;
    /// The level table entry in play.
    const LevelConfig* nowLevelConfig = nullptr;
    /// The template of the level in play.
    GameObjectRef nowLevelPrefabConfig;
    /// The clone of the template in play, or none.
    GameObjectRef levelObj;
    /// The child "Box" of levelObj.
    GameObjectRef levelBoxObj;
    /// Every ball lent out for this level, split children included, in spawn order.
    std::vector<engine::Handle<SphereCtrls>> usingSpheres;
    /// Coloured balls now counted in the cup.
    int SphereInBoxCount = 0;
    /// Balls lost: grey balls in the cup and balls at the floor sensor.
    int SphereEndCount = 0;
    /// Balls of the level as spawned, plus 3 per split.
    int SphereTotalCount = 0;
    /// Win threshold for SphereInBoxCount.
    int PassLevelSphereCount = 0;
    /// Lose threshold for SphereEndCount.
    int LoseFailureSphereCount = 0;
    /// Index of the layer "PinsRay".
    int LAYER_RAY_Pins = 0;
    /// Pins tapped in this level, in tap order.
    std::vector<engine::Transform*> pinsTrans;
    /// Seconds of slide each tapped pin has left.
    std::vector<float> pinsCanMove;
    /// Bombs going off, and whether each went off in the cup's neck.
    ObjectIdMap<bool> bombingGoIsInBox;
    /// Blast kind of each bomb going off.
    ObjectIdMap<BombExplorerType> bombingAndExplorerType;
    /// The grey-ball smoke is shown.
    bool noCompleteDropSmokeShowing = false;
    /// Transform of noCompleteDropSmoke.
    engine::Transform* noCompleteDropSmokeTrans = nullptr;
    /// Seconds the grey-ball smoke stays shown.
    float TIME_NoCompleteDropSmokeShowingLeft = 0.0f;
    /// Ready, Gaming or End.
    GameState gameState = GameState::Ready;
    /// Duration of the current frame, seconds.
    float deltaTime = 0.0f;
    /// Result of the level that ended.
    bool isWin = false;
    /// Seconds left before the result screen opens.
    float UIResultShowDowning = 0.0f;
    /// The result screen has been opened for the level that ended.
    bool UIResultShowing = false;
    /// Every particle system under fireWorkEffect.
    std::vector<engine::ParticleSystem*> fireworkItemParticles;

    /// Resolves the scene references, finds the pools, the ball parent and the floor sensor,
    /// initialises the screens and logs the app's opening.
    void Awake() override;
    /// Shows the home screen and builds the stored level behind it.
    void Start() override;
    /// Pin slides, countdowns and tap handling.
    void Update() override;
    /// Forgets the instance.
    void OnDestroy() override;

    /// Starts a level afresh: the stored level when isNext, otherwise the one just played.
    void GameReset(bool isNext);
    /// Clears the level in play and schedules the build of the next one.
    void SetLevel(bool isNext);
    /// The level index for the stored level (a random built-in one past the last).
    int GetLevel();
    /// Clones the template, then schedules the balls one frame later.
    void CreateLevel();
    /// Clones the template and wires its neck sensor, bombs and hands.
    void CreateLevelObj();
    /// Spawns the balls, sets the thresholds and enters Gaming.
    void DelayFrameCreateSphere();
    /// Tears the level in play down; the counters are left alone.
    void Clear();
    /// Tests the win threshold, then the lose threshold.
    void CheckOver();
    /// Ends the level: pauses taps, starts the result countdown, fireworks on a win.
    void GameOver(bool win);
    /// GameOver(true) and keeps an interstitial loading.
    void Win();
    /// GameOver(false).
    void Lose();
    /// Shows the fireworks for 3 seconds.
    void ShowFirework();
    /// Opens the result screen; a win raises the stored level first.
    void ShowResultUI();
    /// Counts down to the result screen.
    void UIResultDowing();
    /// Counts down the grey-ball smoke.
    void NoCompleteDropSmokeTimeDown();
    /// Fills the emoji lists and initialises every screen in order.
    void UIInit();

    // Balls.
    /// Spawns every group of the level in play.
    void CreateSphere();
    /// Spawns one group, row by row, left to right.
    void CreateSphere(const LevelSphereConfig& config);
    /// Places one ball under sphereParent and prepares it.
    void CreateSphere(engine::GameObject* sphereObj, const glm::vec3& localPos, const glm::vec3& localScale,
                      bool isComplete, bool canSplit);
    /// Spawns the four small balls of a split and raises the counts by 3.
    void SphereSplit(bool isComplete, const glm::vec3& splitLocalPos);
    /// The cup's neck callback.
    void SphereGoInBox(bool sphereIsComplete);
    /// The floor sensor callback.
    void SphereEnd(bool isSphereInBox);

    // Pins and hands.
    /// Starts the pin under a pointer press sliding.
    void RayScreen();
    /// Slides every tapped pin that has time left.
    void PinsMove();
    /// Starts the tutorial hand of levels 1 and 2.
    void UserGuide();
    /// Moves or hides the tutorial hands after a tap.
    void HideUserGuide(const std::string& pinsName);

    // Bombs.
    /// Starts a bomb's swell; it explodes when the swell ends.
    void BombFire(engine::GameObject* bombGo);
    /// Marks a bomb going off as being in the cup's neck.
    void BombInBox(engine::GameObject* bombGo);
    /// Records a bomb's blast kind; SphereCast is never changed back.
    void BombGoAndType(engine::GameObject* bombGo, BombExplorerType type);

  private:
    void Explode(GameObjectRef bombGo);
    void ReserveForPlay();
    void StartHandLoop(engine::GameObject& hand);

    static GameManager* instance_;
};
