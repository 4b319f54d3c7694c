/*
 * Runs a level from setup to result. SetLevel clears the old level and picks the next, the level
 * object is built one frame later and the balls one frame after that, and then play begins. Update
 * slides tapped pins and reads taps, while the cup and floor sensors change the ball counters,
 * which CheckOver compares with the two thresholds. GameOver starts a countdown that ends in the
 * result screen. Bombs report through calls set at creation: BombFire runs the fuse as a tween,
 * and Explode hands the blast to BombExplorerManager.
 */
#include "game/gameplay/game_manager.h"

#include <algorithm>
#include <array>
#include <glm/gtc/quaternion.hpp>

#include "engine/content/resources.h"
#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "game/backend/nimbo_event_call.h"
#include "game/gameplay/bomb_collision.h"
#include "game/gameplay/bomb_explorer_manager.h"
#include "game/gameplay/feedback.h"
#include "game/gameplay/game_zone.h"
#include "game/gameplay/pin_shape.h"
#include "game/gameplay/sensors.h"
#include "game/gameplay/sphere_ctrls.h"
#include "game/profile/user_info.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/debuger.h"
#include "game/runtime/plexo_assets.h"
#include "game/runtime/pool_utils.h"
#include "game/runtime/sound_manager.h"
#include "game/runtime/string_utils.h"
#include "game/sdk/sdk_manager.h"

GameManager* GameManager::instance_ = nullptr;
// While true, Update casts no tap rays. Start and GameOver set it, and being static it isn't tied
// to one manager's life.
bool GameManager::RayPinsPause = false;

void GameManager::ResetForTests() {
    instance_ = nullptr;
    RayPinsPause = false;
}
const engine::ResetHook kResetGameManager{engine::ResetStage::Game, &GameManager::ResetForTests};

namespace {

// Prefers a root in the object's own scene and falls back to the engine-wide search, which also
// serves an object that has no scene.
engine::GameObject* SceneObject(const engine::GameObject& self, std::string_view name) {
    if (engine::Scene* scene = self.scene()) {
        for (engine::GameObject* root : scene->GetRootGameObjects()) {
            if (root->name() == name)
                return root;
        }
    }
    return engine::engine().FindRoot(name);
}

// A path from the scene root: the first name is a root object, the rest a path below it.
engine::GameObject* ResolvePath(const engine::GameObject& self, const std::string& path) {
    // "Canvas/Home/Bar" looks up the root "Canvas" and then "Home/Bar" below it. Without a slash,
    // substr keeps the whole string and the root itself is the answer.
    const std::size_t slash = path.find('/');
    engine::GameObject* root = SceneObject(self, path.substr(0, slash));
    if (!root || slash == std::string::npos)
        return root;
    engine::Transform* found = root->transform().Find(path.substr(slash + 1));
    return found ? &found->gameObject() : nullptr;
}

void Show(engine::Handle<engine::GameObject> go, bool show) {
    if (go)
        go->SetActive(show);
}

}  // namespace

void GameManager::Awake() {
    instance_ = this;
    mainCamera = engine::Camera::main();
    // A negative result means the layer isn't known; RayScreen checks for that before it shifts by
    // the value.
    LAYER_RAY_Pins = engine::engine().tags().NameToLayer(LAYER_NAME_RayPins);
    Debuger::Log({"Ray Pins Layer -->", std::to_string(LAYER_RAY_Pins)});

    const std::pair<const char*, GameObjectRef*> references[] = {
        {"EmojisPoolObj", &EmojisPoolObj},     {"UIHomeObj", &UIHomeObj},
        {"UISettingObj", &UISettingObj},       {"UIGameingObj", &UIGameingObj},
        {"UIGameResultObj", &UIGameResultObj}, {"UIAppStarsObj", &UIAppStarsObj},
        {"UINetErrorObj", &UINetErrorObj},     {"UISaveErrorObj", &UISaveErrorObj},
        {"fireWorkEffect", &fireWorkEffect},   {"noCompleteDropSmoke", &noCompleteDropSmoke},
    };
    for (const auto& [name, field] : references) {
        auto it = referencePaths.find(name);
        // A reference that is already set wins over its path, and a name without a path is skipped
        // silently.
        if (it == referencePaths.end() || *field)
            continue;
        engine::GameObject* found = ResolvePath(gameObject(), it->second);
        // A path that leads nowhere is reported and its field stays null; the remaining references
        // are still resolved.
        if (!found) {
            engine::content::Resources::ReportError("GameManager." + std::string(name) + ": no object at \"" +
                                                    it->second + "\"");
            continue;
        }
        *field = found;
    }

    if (engine::GameObject* pools = SceneObject(gameObject(), "Pools"))
        PoolUtils::GetInstance().Init(pools);
    if (engine::GameObject* parent = SceneObject(gameObject(), "SphereParent"))
        sphereParent = &parent->transform();
    if (engine::GameObject* end = SceneObject(gameObject(), "SphereEnd")) {
        if (auto* sensor = end->GetComponent<SphereEndCollision>()) {
            sensor->SphereEnd = [this](bool isSphereInBox) { SphereEnd(isSphereInBox); };
        }
    }
    usingSpheres.clear();
    pinsTrans.clear();
    pinsCanMove.clear();
    bombingGoIsInBox.clear();
    bombingAndExplorerType.clear();
    noCompleteDropSmokeTrans = noCompleteDropSmoke ? &noCompleteDropSmoke->transform() : nullptr;
    // Comes after the reference loop, because the screens receive the roots resolved there.
    UIInit();
    NimboEventCall::Instance().LogEvent(NimboEventType::APP_Open);
}

void GameManager::OnDestroy() {
    // A newer manager may have taken instance_ in its Awake; destroying an older one must not
    // clear that.
    if (instance_ == this)
        instance_ = nullptr;
}

void GameManager::UIInit() {
    GameZone::InitEmojis(EmojisPoolObj.get());
    // The order must match the fields of SessionScreenRoots. They share one pointer type, so
    // swapped entries would still compile.
    screens->Init({UIHomeObj.get(), UISettingObj.get(), UIGameingObj.get(), UIGameResultObj.get(),
                   UIAppStarsObj.get(), UINetErrorObj.get(), UISaveErrorObj.get()});
}

void GameManager::Start() {
    Show(fireWorkEffect, false);
    fireworkItemParticles.clear();
    if (fireWorkEffect)
        fireworkItemParticles = fireWorkEffect->GetComponentsInChildren<engine::ParticleSystem>(true);
    screens->ShowHome();
    // The level is built while the home screen is shown.
    SetLevel(true);
    // Needed because the state becomes Gaming by itself two frames later, and taps would then
    // reach the pins behind the home screen.
    RayPinsPause = true;
    SoundManager::GetInstance().PlayMusic();
    engine::log::Milestone("home screen ready");
}

void GameManager::Update() {
    deltaTime = engine::engine().deltaTime();
    // Runs in every state, so a pin pulled just before the level ended still finishes its slide.
    PinsMove();
    NoCompleteDropSmokeTimeDown();
    // UIResultShowing stops the countdown once the result is up; without it ShowResultUI would run
    // each frame.
    if (gameState == GameState::End && !UIResultShowing)
        UIResultDowing();
    if (gameState == GameState::Ready)
        return;
    if (!RayPinsPause)
        RayScreen();
}

void GameManager::NoCompleteDropSmokeTimeDown() {
    if (!noCompleteDropSmokeShowing)
        return;
    TIME_NoCompleteDropSmokeShowingLeft -= deltaTime;
    if (TIME_NoCompleteDropSmokeShowingLeft <= 0.0f) {
        noCompleteDropSmokeShowing = false;
        Show(noCompleteDropSmoke, false);
    }
}

void GameManager::UIResultDowing() {
    UIResultShowDowning -= deltaTime;
    if (UIResultShowDowning <= 0.0f)
        ShowResultUI();
}

// With isNext the level comes from GetLevel; otherwise nowLevelShowing is kept, so a retry repeats
// the same level even if it was drawn at random.
void GameManager::GameReset(bool isNext) {
    BombExplorerManager::GetInstance().Clear();
    SetLevel(isNext);
}

void GameManager::SetLevel(bool isNext) {
    // Set before anything is torn down, so Update reads no taps until DelayFrameCreateSphere has
    // finished.
    gameState = GameState::Ready;
    UIResultShowing = false;
    Clear();
    screens->UpdateLevel();
    if (isNext)
        nowLevelShowing = GetLevel();
    nowLevelConfig = &GameZone::GetConfig(nowLevelShowing);
    nowLevelPrefabConfig = GameZone::GetConfigPrefab(nowLevelShowing);
    // The delayed step holds a handle, as the manager may be destroyed before the next frame; the
    // step then does nothing.
    engine::Handle<GameManager> self(this);
    if (CoroutineUtils* scheduler = CoroutineUtils::Instance()) {
        scheduler->DelayFrame(1, [self] {
            if (GameManager* manager = self.get())
                manager->CreateLevel();
        });
    }
}

// Past the last level a random one is played. With a maximum of 30, a stored level of 31 draws
// from 1 to 30: the upper bound of Range is exclusive, hence the + 1.
int GameManager::GetLevel() {
    const int level = UserInfo::GetInstance().Level();
    if (level > GameZone::CONFIG_LEVLE_MAX)
        return engine::engine().random().Range(1, GameZone::CONFIG_LEVLE_MAX + 1);
    return level;
}

// Splits creation over two frames: the level object in this one, the balls in the next.
void GameManager::CreateLevel() {
    CreateLevelObj();
    engine::Handle<GameManager> self(this);
    if (CoroutineUtils* scheduler = CoroutineUtils::Instance()) {
        scheduler->DelayFrame(1, [self] {
            if (GameManager* manager = self.get())
                manager->DelayFrameCreateSphere();
        });
    }
}

void GameManager::CreateLevelObj() {
    engine::GameObject* prefab = nowLevelPrefabConfig.get();
    if (!prefab)
        return;
    engine::GameObject* level = engine::engine().Instantiate(*prefab);
    // Templates are kept inactive, so the copy has to be switched on.
    level->SetActive(true);
    levelObj = level;
    engine::Transform* box = level->transform().Find("Box");
    levelBoxObj = box ? &box->gameObject() : nullptr;
    if (levelBoxObj) {
        // Searches inactive children too. Only the first neck sensor reports to the counters.
        auto necks = levelBoxObj->GetComponentsInChildren<BoxNeckCollision>(true);
        if (!necks.empty())
            necks.front()->SphereIn = [this](bool complete) { SphereGoInBox(complete); };
    }
    // What play can need is loaded now rather than on the frame that first needs it.
    SoundManager::GetInstance().PreloadEffects();
    if (engine::Renderer* renderer = engine::CurrentRenderer())
        renderer->PrepareEffects();
    // Includes inactive bombs. Their number sizes the smoke pool and the bomb maps, because each
    // bomb explodes at most once.
    const auto bombs = level->GetComponentsInChildren<BombCollision>(true);
    PoolUtils::GetInstance().Prewarm(AssetsType::GameObject_BombSmoke, static_cast<int>(bombs.size()));
    BombExplorerManager::GetInstance().UsingGos.reserve(bombs.size());
    bombingGoIsInBox.reserve(bombs.size());
    bombingAndExplorerType.reserve(bombs.size());
    // Adds the shake component ahead of time, in levels that have bombs, so the first blast
    // needn't create it.
    if (engine::Camera* camera = engine::Camera::main(); camera && !bombs.empty())
        CameraShake::Prepare(*camera);
    for (BombCollision* bomb : bombs) {
        // A bomb tints its own materials as it fires; they are copied now rather than then.
        engine::GameObject* fired = bomb->selfGo ? bomb->selfGo.get() : &bomb->gameObject();
        if (auto* renderer = fired->GetComponent<engine::MeshRenderer>())
            renderer->materials();
        bomb->BombCall = [this](engine::GameObject* go) { BombFire(go); };
        bomb->BombInBoxCall = [this](engine::GameObject* go) { BombInBox(go); };
        // Arrives before BombCall for the same bomb, so the blast type is stored by the time
        // BombFire starts the fuse.
        bomb->BombGoAndTypeCall = [this](engine::GameObject* go, BombExplorerType type) {
            BombGoAndType(go, type);
        };
    }
    // Counts tap colliders as an estimate of the pins, which sizes the two parallel pin lists.
    std::size_t pins = 0;
    for (const engine::Collider* collider : level->GetComponentsInChildren<engine::Collider>(true))
        pins += collider->gameObject().layer() == LAYER_RAY_Pins ? 1 : 0;
    pinsTrans.reserve(pins);
    pinsCanMove.reserve(pins);
    // Needs levelObj, which is set above.
    UserGuide();
}

void GameManager::DelayFrameCreateSphere() {
    // CreateSphere adds to SphereTotalCount, so the counters must be zeroed before it runs.
    // ReserveForPlay and the thresholds then use the finished total.
    SphereInBoxCount = SphereEndCount = SphereTotalCount = 0;
    CreateSphere();
    ReserveForPlay();
    const int pass = nowLevelConfig ? nowLevelConfig->PassLevelCount : -1;
    // With -1, all 40 of 40 balls must get in and a single loss ends the level.
    if (pass == -1) {
        PassLevelSphereCount = SphereTotalCount;
        LoseFailureSphereCount = 1;
    } else {
        PassLevelSphereCount = pass;
        // With 40 balls and 30 needed, the tenth loss ends the level. The floor of 1 matters when
        // the difference is zero or negative: a threshold of 0 would be met before a ball is lost.
        LoseFailureSphereCount = SphereTotalCount - pass >= 2 ? SphereTotalCount - pass : 1;
    }
    // Last, so that taps are read only once the balls and both thresholds exist.
    gameState = GameState::Gaming;
}

// What play can need is made now, sized to the level: the balls its splits add, and for every ball
// at once a pulse, a one-frame wait as a blast blows it out and its contacts.
void GameManager::ReserveForPlay() {
    // Counts the balls that can split. Their children can't split again, so one round of children
    // is the upper limit: a 5 by 4 group that splits in four needs 80.
    int splitting = 0;
    if (nowLevelConfig) {
        for (const LevelSphereConfig& group : nowLevelConfig->SphereConfigs)
            splitting += group.canSplit ? group.RowCount * group.ColumnCount : 0;
    }
    const int children = splitting * GameZone::SPHERE_SPLIT_COUNT;
    PoolUtils::GetInstance().Prewarm(AssetsType::GameObject_Sphere, children);
    // Split balls stay in the list until Clear, so the children come on top of the present size.
    usingSpheres.reserve(usingSpheres.size() + static_cast<std::size_t>(children));
    engine::Physics::Reserve(children, children);
    // Counts parents and children together, although a split ball is finished; this errs on the
    // high side.
    const auto balls = static_cast<std::size_t>(SphereTotalCount + children);
    // The bombs, pins, bar, smoke, fireworks and screens add a few more of each.
    constexpr std::size_t kBesideBalls = 32;
    engine::tween::Reserve(balls + kBesideBalls);
    engine::engine().ReserveRoutines(engine::engine().runningRoutines() + balls + kBesideBalls);
    // The scheduler's routines are small; larger ones (requests) are not begun by play.
    constexpr std::size_t kSchedulerFrameBytes = 256;
    engine::Routine::ReserveFrames(balls + kBesideBalls, kSchedulerFrameBytes);
    engine::ReserveActions(balls + kBesideBalls);
}

// Returns the manager to an empty level. It must cope with a level that ended midway: fuses
// burning, pins sliding, smoke showing.
void GameManager::Clear() {
    if (!bombingGoIsInBox.empty()) {
        for (const auto& [id, inBox] : bombingGoIsInBox) {
            // The map holds ids, not pointers, so a bomb already destroyed is simply not found.
            // Killing the tween keeps a burning fuse from setting off its blast after the reset.
            // The cast holds because BombFire enters only ids of game objects.
            if (auto* go = static_cast<engine::GameObject*>(engine::detail::ObjectRegistry::Get().Find(id))) {
                engine::tween::Kill(*go);
            }
        }
        bombingGoIsInBox.clear();
    }
    bombingAndExplorerType.clear();
    if (engine::GameObject* level = levelObj.get()) {
        engine::tween::Kill(*level);
        engine::engine().Destroy(level);
    }
    levelObj = {};
    levelBoxObj = {};
    for (const auto& ball : usingSpheres) {
        // Handles whose ball no longer exists are skipped; the others are put to sleep before the
        // pool takes them back.
        if (SphereCtrls* sphere = ball.get()) {
            sphere->Clear();
            PoolUtils::GetInstance().RecycleGo(AssetsType::GameObject_Sphere, &sphere->gameObject());
        }
    }
    usingSpheres.clear();
    if (noCompleteDropSmokeShowing) {
        TIME_NoCompleteDropSmokeShowingLeft = 0.0f;
        noCompleteDropSmokeShowing = false;
        Show(noCompleteDropSmoke, false);
    }
    // These are raw pointers into the level destroyed above; PinsMove would follow them if they
    // stayed.
    pinsTrans.clear();
    pinsCanMove.clear();
}

void GameManager::CheckOver() {
    // Balls keep reaching the sensors after the end; the first verdict stands.
    if (gameState == GameState::End)
        return;
    // Winning is tested first, so a level that meets both thresholds counts as won.
    if (SphereInBoxCount >= PassLevelSphereCount) {
        GameOver(true);
        OverSeasSDK::SDKManager::LoadInterstitial();
        return;
    }
    if (SphereEndCount >= LoseFailureSphereCount)
        GameOver(false);
}

// Freezes play but doesn't show the result yet. Taps and the restart button stay off during the
// countdown, whose length depends on the outcome; ShowResultUI enables the button again.
void GameManager::GameOver(bool win) {
    UIResultShowing = false;
    gameState = GameState::End;
    RayPinsPause = true;
    screens->CanResetLevel(false);
    isWin = win;
    UIResultShowDowning = win ? UI_RESULT_DELAY_TIME_WIN : UI_RESULT_DELAY_TIME_LOSE;
    if (!win)
        return;
    ShowFirework();
    // The stored level is still the one just played, since ShowResultUI raises it later. Finishing
    // level 20 logs an event with "20"; finishing 23 logs none.
    const int level = UserInfo::GetInstance().Level();
    if (level >= 1 && level % 10 == 0) {
        OverSeasSDK::SDKManager::LogEvent(StringUtils::ConnectString(
            {NimboEventType::LEVEL_COMPLETE_EVERY_TEN_TIMES, std::to_string(level)}));
    }
}

// Ends the level as won whatever the counters say, with the same follow-up as a win found by
// CheckOver.
void GameManager::Win() {
    GameOver(true);
    OverSeasSDK::SDKManager::LoadInterstitial();
}

void GameManager::Lose() {
    GameOver(false);
}

void GameManager::ShowFirework() {
    Show(fireWorkEffect, true);
    for (engine::ParticleSystem* particles : fireworkItemParticles)
        particles->Play();
    // The delay gets its own handle to the effect, so it doesn't depend on the manager still being
    // there.
    GameObjectRef effect = fireWorkEffect;
    if (CoroutineUtils* scheduler = CoroutineUtils::Instance()) {
        scheduler->Delay(3.0f, [effect] { Show(effect, false); });
    }
}

void GameManager::ShowResultUI() {
    // Set first, as it is what keeps Update from entering here again.
    UIResultShowing = true;
    screens->CanResetLevel(true);
    // The raised level and the coins the result screen credits for the win are stored in one
    // commit: a process killed on the result screen keeps both or neither.
    engine::PlayerPrefs::Transaction together;
    // Done before ShowResult, so the result screen already reads the raised level. A loss leaves
    // the level as it was.
    if (isWin)
        UserInfo::GetInstance().Level(UserInfo::GetInstance().Level() + 1);
    screens->ShowResult(isWin);
    SoundManager::GetInstance().PlaySound(isWin ? PlexoAssets::SOUND_Win : PlexoAssets::SOUND_Lose);
}

// Balls.

void GameManager::CreateSphere() {
    if (!nowLevelConfig)
        return;
    for (const LevelSphereConfig& group : nowLevelConfig->SphereConfigs) {
        SphereTotalCount += group.RowCount * group.ColumnCount;
        CreateSphere(group);
    }
}

void GameManager::CreateSphere(const LevelSphereConfig& config) {
    // s is the distance between neighbouring centres and d the spread of the lowest row's ends.
    // With s = 0.5, four balls per row and a start of -0.75, a row lies at -0.75, -0.25, 0.25 and
    // 0.75; a dispersed lowest row has its ends at -0.8 and 0.8.
    const float s = config.Scale * GameZone::RADIUS_SPHERE;
    const float d = s * 0.1f;
    for (int i = 0; i < config.ColumnCount; ++i) {
        for (int j = 0; j < config.RowCount; ++j) {
            float x = config.StartPosion_X + s * static_cast<float>(j);
            const float y = config.StartPosion_Y - s * static_cast<float>(i);
            if (i == config.ColumnCount - 1 && config.isDisperse) {
                // The last ball is tested first, so a row of one ball moves right and not left.
                if (j == config.RowCount - 1) {
                    x += d;
                } else if (j == 0) {
                    x -= d;
                }
            }
            engine::GameObject* ball = PoolUtils::GetInstance().GetGo(AssetsType::GameObject_Sphere);
            if (!ball)
                continue;
            // Listed here so that Clear can give the ball back to the pool.
            if (SphereCtrls* ctrls = ball->GetComponent<SphereCtrls>())
                usingSpheres.emplace_back(ctrls);
            CreateSphere(ball, {x, y, 0.0f}, glm::vec3(config.Scale), config.IsComplete, config.canSplit);
        }
    }
}

void GameManager::CreateSphere(engine::GameObject* sphereObj, const glm::vec3& localPos,
                               const glm::vec3& localScale, bool isComplete, bool canSplit) {
    if (!sphereObj)
        return;
    // A pooled ball still carries the transform of its last use, so parent, position, rotation and
    // scale are all set anew.
    sphereObj->transform().SetParent(sphereParent, false);
    sphereObj->transform().SetLocalPosition(localPos);
    sphereObj->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    sphereObj->transform().SetLocalScale(localScale);
    SphereCtrls* ctrls = sphereObj->GetComponent<SphereCtrls>();
    if (!ctrls)
        return;
    ctrls->ResetSphere(isComplete, canSplit);
    if (canSplit) {
        // The call must be in place before play, as the ball announces its split through it.
        ctrls->SplitCall = [this](bool complete, glm::vec3 pos) { SphereSplit(complete, pos); };
    }
}

void GameManager::SphereSplit(bool isComplete, const glm::vec3& splitLocalPos) {
    for (int k = 0; k < GameZone::SPHERE_SPLIT_COUNT; ++k) {
        engine::GameObject* ball = PoolUtils::GetInstance().GetGo(AssetsType::GameObject_Sphere);
        if (!ball)
            continue;
        if (SphereCtrls* ctrls = ball->GetComponent<SphereCtrls>())
            usingSpheres.emplace_back(ctrls);
        const auto& offset = GameZone::SPLIT_POS_OFFEST[static_cast<std::size_t>(k)];
        // Children take the parent's colour but have scale 1 and can't split, which ends the chain
        // after one round.
        CreateSphere(ball, {splitLocalPos.x + offset[0], splitLocalPos.y + offset[1], 0.0f}, glm::vec3(1.0f),
                     isComplete, false);
    }
    // One ball became four, a net gain of three. Raising both numbers keeps the allowed losses
    // unchanged: 30 of 40 becomes 33 of 43, still ten apart, so LoseFailureSphereCount needs no
    // change.
    SphereTotalCount += 3;
    PassLevelSphereCount += 3;
}

// A coloured ball counts towards the goal, while a grey one counts as lost as soon as it passes
// the neck.
void GameManager::SphereGoInBox(bool sphereIsComplete) {
    if (sphereIsComplete) {
        SphereInBoxCount += 1;
    } else {
        SphereEndCount += 1;
        engine::Transform* marker = levelBoxObj ? levelBoxObj->transform().Find("Smoke") : nullptr;
        // One puff at a time: further grey balls neither move nor prolong the smoke already
        // showing.
        if (!noCompleteDropSmokeShowing && noCompleteDropSmokeTrans) {
            if (marker) {
                noCompleteDropSmokeTrans->SetParent(marker, false);
                noCompleteDropSmokeTrans->SetLocalPosition(glm::vec3(0.0f));
                noCompleteDropSmokeTrans->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
                noCompleteDropSmokeTrans->SetLocalScale(glm::vec3(1.0f));
                // Detached again in its world pose. The smoke is reused across levels, and as a
                // child of the cup it would be destroyed with the level.
                noCompleteDropSmokeTrans->SetParent(nullptr, true);
            }
            TIME_NoCompleteDropSmokeShowingLeft = TIME_NoCompleteDropSmokeShowing;
            noCompleteDropSmokeShowing = true;
            Show(noCompleteDropSmoke, true);
        }
    }
    CheckOver();
}

void GameManager::SphereEnd(bool isSphereInBox) {
    SphereEndCount += 1;
    // A ball that had been counted and then fell out moves from one counter to the other: 12 in
    // and 2 lost becomes 11 in and 3 lost.
    if (isSphereInBox)
        SphereInBoxCount -= 1;
    CheckOver();
}

// Pins and hands.

namespace {

// Tap targets of neighbouring pins overlap; a level has far fewer pins than this.
constexpr int kTapHitsMax = 16;

// Among the pins whose tap targets the ray hits, the one whose drawn bar the ray comes closest to: a tap on
// a drawn pin pulls that pin, whichever target is nearer the camera.
engine::Transform* PinNearestTap(const engine::Ray& ray, const engine::RaycastHit* hits, int count) {
    engine::Transform* nearest = nullptr;
    PinReach nearestReach;
    for (int i = 0; i < count; ++i) {
        // The ray hits the tap target, whose parent is the pin. Anything without a "Body" below
        // that parent is not treated as a pin.
        engine::Transform* pin =
            hits[i].collider ? hits[i].collider->gameObject().transform().parent() : nullptr;
        const engine::Transform* body = pin ? pin->Find("Body") : nullptr;
        if (!body)
            continue;
        // Moves the ray into the bar's frame by undoing position and rotation but not scale, so
        // the distances stay in world units. The scale supplies the half extents instead.
        const glm::quat toBody = glm::inverse(body->rotation());
        const PinReach reach = ReachOfBar(toBody * (ray.origin - body->position()), toBody * ray.direction,
                                          body->lossyScale() * 0.5f);
        // A strict comparison: on a full tie the pin found first is kept.
        if (!nearest || reach < nearestReach) {
            nearest = pin;
            nearestReach = reach;
        }
    }
    return nearest;
}

}  // namespace

void GameManager::RayScreen() {
    // A press on an open screen belongs to it, even when its click closed the screen this frame.
    if (engine::EventSystem::PressOverUI())
        return;
    if (!engine::Input::GetMouseButtonDown(0))
        return;
    engine::Camera* camera = mainCamera.get();
    // The cached camera may be missing or destroyed, so the main one is looked up again and
    // remembered.
    if (!camera) {
        camera = engine::Camera::main();
        mainCamera = camera;
    }
    if (!camera || LAYER_RAY_Pins < 0)
        return;
    const engine::Ray ray = camera->ScreenPointToRay(engine::Input::mousePosition());
    // PinsMove has just shifted transforms in this same frame; without the sync the ray would test
    // the colliders at their old places.
    engine::Physics::SyncTransforms();
    std::array<engine::RaycastHit, kTapHitsMax> hits;
    const int count =
        engine::Physics::RaycastNonAlloc(ray, hits.data(), kTapHitsMax, RAY_LENGTH, 1u << LAYER_RAY_Pins);
    engine::Transform* pin = PinNearestTap(ray, hits.data(), count);
    // A pin stays in pinsTrans after its slide, so each pin can be pulled once per level.
    if (!pin || std::find(pinsTrans.begin(), pinsTrans.end(), pin) != pinsTrans.end())
        return;
    // The two lists run in parallel and must grow together: entry i of pinsCanMove is the time
    // left for pin i.
    pinsTrans.push_back(pin);
    pinsCanMove.push_back(TIME_PINS_MOVE);
    SoundManager::GetInstance().PlaySound(PlexoAssets::SOUND_PinPull);
    // Called after the pin is listed, because HideUserGuide recognises the first pull by a list
    // size of 1.
    HideUserGuide(pin->gameObject().name());
}

void GameManager::PinsMove() {
    for (std::size_t i = 0; i < pinsCanMove.size(); ++i) {
        // Finished pins are skipped, not removed, which keeps the indices paired and blocks a
        // second tap.
        if (pinsCanMove[i] <= 0.0f)
            continue;
        engine::Transform* pin = pinsTrans[i];
        // A pin slides along its own +X, whichever way it is turned in the level.
        const glm::vec3 axis = pin->rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
        pin->SetPosition(pin->position() + axis * (deltaTime * SPEED));
        // The last step isn't shortened: 0.5 seconds left at 0.2 a frame moves the pin in three
        // frames, 0.6 seconds' worth of travel.
        pinsCanMove[i] -= deltaTime;
    }
}

void GameManager::StartHandLoop(engine::GameObject& hand) {
    // Loops without end; the link ties the tween to the hand, so it doesn't outlive the level.
    engine::tween::LocalMoveX(hand.transform(), 0.8f, 2.0f).SetLoops(-1).SetLink(hand);
}

void GameManager::UserGuide() {
    // Goes by the stored level, not by nowLevelShowing.
    const int level = UserInfo::GetInstance().Level();
    if ((level != 1 && level != 2) || !levelObj)
        return;
    engine::Transform* hand = levelObj->transform().Find("hand0");
    // Accepts only a direct child of the level, the same rule HideUserGuide applies.
    if (!hand || hand->parent() != &levelObj->transform())
        return;
    StartHandLoop(hand->gameObject());
}

void GameManager::HideUserGuide(const std::string& pinsName) {
    const int level = UserInfo::GetInstance().Level();
    if (level > 2 || !levelObj)
        return;
    // Looks through direct children by name, so a hand that is still hidden is also found.
    auto direct = [this](const std::string& name) -> engine::GameObject* {
        for (engine::Transform* child : levelObj->transform().children()) {
            if (child->gameObject().name() == name)
                return &child->gameObject();
        }
        return nullptr;
    };
    if (engine::GameObject* hand0 = direct("hand0"))
        hand0->SetActive(false);
    // On level 2, pulling pin "1" hides "hand1"; the hand of pin "0" was handled above.
    if (level == 2 && pinsName != "0") {
        if (engine::GameObject* hand = direct("hand" + pinsName))
            hand->SetActive(false);
    }
    // The second hint appears only if pin "0" is the first one pulled; pulled later, it brings up
    // nothing.
    if (level == 2 && pinsTrans.size() == 1 && pinsName == "0") {
        if (engine::GameObject* hand1 = direct("hand1")) {
            hand1->SetActive(true);
            StartHandLoop(*hand1);
        }
    }
}

// Bombs.

void GameManager::BombFire(engine::GameObject* bombGo) {
    if (!bombGo)
        return;
    // Marks the fuse as burning outside the cup. BombInBox can set it to true, and Clear uses the
    // keys to find running fuses.
    bombingGoIsInBox[bombGo->id()] = false;
    GameObjectRef bomb(bombGo);
    engine::Handle<GameManager> self(this);
    // The swelling is the fuse itself: the blast comes when the tween completes, so killing the
    // tween cancels the explosion. Both handles are checked then, as manager or bomb may be gone.
    engine::tween::Scale(bombGo->transform(), bombGo->transform().localScale() * 1.3f, GameZone::BOMB_TIME)
        .SetLink(*bombGo)
        .OnComplete([self, bomb] {
            if (GameManager* manager = self.get())
                manager->Explode(bomb);
        });
    if (auto* renderer = bombGo->GetComponent<engine::MeshRenderer>()) {
        // Tints this renderer's own copies, so other bombs keep their colour.
        for (const auto& material : renderer->materials()) {
            if (material)
                engine::tween::Color(material, GameZone::BOMB_Bomb, GameZone::BOMB_TIME).SetLink(*bombGo);
        }
    }
}

void GameManager::BombInBox(engine::GameObject* bombGo) {
    if (!bombGo)
        return;
    // Affects only a bomb whose fuse burns; an id without an entry is ignored.
    if (auto it = bombingGoIsInBox.find(bombGo->id()); it != bombingGoIsInBox.end())
        it->second = true;
}

void GameManager::BombGoAndType(engine::GameObject* bombGo, BombExplorerType type) {
    if (!bombGo)
        return;
    auto it = bombingAndExplorerType.find(bombGo->id());
    if (it == bombingAndExplorerType.end()) {
        bombingAndExplorerType.emplace(bombGo->id(), type);
    } else if (it->second == BombExplorerType::Raycast) {
        it->second = type;
    }
}

void GameManager::Explode(GameObjectRef bombGo) {
    engine::GameObject* bomb = bombGo.get();
    if (!bomb)
        return;
    // Switched off before the blast is cast, so the bomb isn't active while its surroundings are
    // searched. Its position stays readable.
    bomb->SetActive(false);
    const engine::ObjectId id = bomb->id();
    auto type = bombingAndExplorerType.find(id);
    // Raycast is the fallback when no type was recorded.
    const BombExplorerType kind =
        type == bombingAndExplorerType.end() ? BombExplorerType::Raycast : type->second;
    BombExplorerManager::GetInstance().StartExplore(bomb->transform().position(), kind);
    auto inBox = bombingGoIsInBox.find(id);
    // Only a bomb that went off in the cup breaks it: the neck is hidden and the broken look
    // shown. Either child may be absent.
    if (inBox != bombingGoIsInBox.end() && inBox->second && levelBoxObj) {
        if (engine::Transform* neck = levelBoxObj->transform().Find("Neck"))
            neck->gameObject().SetActive(false);
        if (engine::Transform* after = levelBoxObj->transform().Find("AfterBomb"))
            after->gameObject().SetActive(true);
    }
    // The fuse is spent, so both entries go; Clear then has no tween to look for under this id.
    bombingGoIsInBox.erase(id);
    bombingAndExplorerType.erase(id);
}
