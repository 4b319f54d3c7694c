/*
 * Holds the state the whole game shares as statics: level templates, materials, sphere directions,
 * layer numbers, emoji sprites and the sound and vibration switches. Init fills most of it,
 * loading the store address and the materials at once and leaving four further steps to the frame
 * scheduler, with a callback at the end. InitEmojis is separate, because it needs a pool object
 * from its caller. The lookups by level number read LevelLibrary or the template list, where the
 * index is the level number itself and entry 0 is no playable level. ResetForTests puts the
 * statics back to their starting values.
 */
#include "game/gameplay/game_zone.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/platform/application.h"
#include "engine/render/material.h"
#include "engine/ui/image.h"
#include "game/gameplay/bomb_explorer_manager.h"
#include "game/gameplay/levels_prefabs.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/plexo_assets.h"
#include "game/runtime/resources_utils.h"
#include "game/runtime/string_utils.h"
#include "level_library.h"

std::array<glm::vec3, 32> GameZone::WholeCircleDirections{};
std::vector<engine::Handle<engine::GameObject>> GameZone::levelsPrefabsConfig;
int GameZone::CONFIG_LEVLE_MAX = 0;
std::shared_ptr<engine::Material> GameZone::Material_SphereCommon;
std::vector<std::shared_ptr<engine::Material>> GameZone::Materials_SphereComplete;
int GameZone::LENGTH_SphereCompleteMaterials = 0;
std::vector<std::string> GameZone::happyEmojisPool;
std::vector<std::string> GameZone::cryEmojisPool;
int GameZone::LAYER_Pin = 0;
int GameZone::LAYER_Sphere = 0;
int GameZone::LAYER_Bomb = 0;
std::string GameZone::APP_STORE_URL;
bool GameZone::SoundEnable = true;
bool GameZone::VibrateEnable = true;
std::string GameZone::DEFULT_PUSH_LOGO_PATH;
std::string GameZone::DEFULT_PUSH_ICON_PATH;

// With a scheduler, Init returns as soon as the steps are handed over. Code that needs the
// templates, directions or layer numbers has to wait for CompleteCall, not for the return.
void GameZone::Init(engine::Action CompleteCall) {
    // The level files are read and parsed beside the frames; the first step only builds the templates.
    LevelLibrary::ReadAhead();
    APP_STORE_URL = StringUtils::ConnectString(
        {"https://play.google.com/store/apps/details?id=", engine::platform::Application::identifier()});
    Material_SphereCommon =
        ResourcesUtils::GetInstance().Load<engine::Material>(PlexoAssets::Material_SphereCommon);
    LENGTH_SphereCompleteMaterials = static_cast<int>(PlexoAssets::Materials_SphereComplete.size());
    // Sized first because the loop writes by index. Assigning also drops the materials of an
    // earlier Init.
    Materials_SphereComplete.assign(static_cast<std::size_t>(LENGTH_SphereCompleteMaterials), nullptr);
    for (int i = 0; i < LENGTH_SphereCompleteMaterials; ++i) {
        Materials_SphereComplete[static_cast<std::size_t>(i)] =
            ResourcesUtils::GetInstance().Load<engine::Material>(
                PlexoAssets::Materials_SphereComplete[static_cast<std::size_t>(i)]);
    }
    // Indexes 0 to 3 are expected, and 3 falls to the default case. A new step needs its own case
    // and a higher count in both places that say 4 below.
    auto step = [](int index) {
        switch (index) {
            case 0:
                LoadLevelConfigs();
                break;
            case 1:
                InitDirections();
                break;
            case 2:
                InitLayer();
                break;
            default:
                BombExplorerManager::GetInstance();
                break;
        }
    };
    if (CoroutineUtils* scheduler = CoroutineUtils::Instance()) {
        scheduler->DelayFrameLoop(4, 2, step, CompleteCall);
        return;
    }
    // Without the scheduler (a scene set up by hand) the steps run at once.
    for (int i = 0; i < 4; ++i)
        step(i);
    CompleteCall();
}

void GameZone::LoadLevelConfigs() {
    std::shared_ptr<LevelsPrefabs> asset = LevelsPrefabs::Build();
    levelsPrefabsConfig = asset->levelPrefabs;
    // Entry 0 takes a place in the list without being a level to play, so 31 entries give a
    // highest level of 30. An empty list gives -1.
    CONFIG_LEVLE_MAX = static_cast<int>(levelsPrefabsConfig.size()) - 1;
}

// Writes arc q into the slots from q * DIRECTION_PRECISION on. The index is not checked, so
// SPLIT_CIRCLE_COUNT times DIRECTION_PRECISION must not exceed the 32 slots of the array.
void GameZone::InitDirections() {
    for (int q = 0; q < SPLIT_CIRCLE_COUNT; ++q) {
        const auto& [from, to] = DIRECTION_Start[static_cast<std::size_t>(q)];
        for (int k = 0; k < DIRECTION_PRECISION; ++k) {
            // t stops short of 1, so an arc does not store its own end point, which would repeat
            // the start of an arc that begins there. With a precision of 8, k = 4 gives t = 0.5,
            // an angle of 45 degrees and equal shares of from and to.
            const float t = static_cast<float>(k) / static_cast<float>(DIRECTION_PRECISION);
            // Slerp between two perpendicular unit vectors.
            const float angle = glm::half_pi<float>() * t;
            const glm::vec3 v = from * std::cos(angle) + to * std::sin(angle);
            WholeCircleDirections[static_cast<std::size_t>(q * DIRECTION_PRECISION + k)] = glm::normalize(v);
        }
    }
}

// These are cached copies. BuildPin and BuildBomb ask for their layers by name, so building a
// level does not depend on this step having run.
void GameZone::InitLayer() {
    const auto& tags = engine::engine().tags();
    LAYER_Pin = tags.NameToLayer(LAYER_NAME_Pin);
    LAYER_Sphere = tags.NameToLayer(LAYER_NAME_Sphere);
    LAYER_Bomb = tags.NameToLayer(LAYER_NAME_Bomb);
}

// The result refers into the library's table and is not to be kept past a change of that table.
// The fallback needs the table to hold at least entry 0.
const LevelConfig& GameZone::GetConfig(int _level) {
    const auto& table = LevelLibrary::Table();
    // Callers pass 1..CONFIG_LEVLE_MAX; anything else gets the placeholder rather than a fault.
    if (_level < 0 || static_cast<std::size_t>(_level) >= table.size())
        return table.front();
    return table[static_cast<std::size_t>(_level)];
}

// Unlike GetConfig, a number outside the list gives null here, and so does each number before
// LoadLevelConfigs has filled the list.
engine::GameObject* GameZone::GetConfigPrefab(int _level) {
    if (_level < 0 || static_cast<std::size_t>(_level) >= levelsPrefabsConfig.size())
        return nullptr;
    return levelsPrefabsConfig[static_cast<std::size_t>(_level)].get();
}

namespace {

// A null pool object or an absent child gives an empty list, which GetEmojis later turns into an
// empty string.
std::vector<std::string> SpritesUnder(engine::GameObject* poolObj, std::string_view child) {
    std::vector<std::string> sprites;
    if (!poolObj)
        return sprites;
    engine::Transform* holder = poolObj->transform().Find(child);
    if (!holder)
        return sprites;
    for (engine::Image* image : holder->gameObject().GetComponentsInChildren<engine::Image>(true)) {
        sprites.push_back(image->sprite());
    }
    return sprites;
}

}  // namespace

void GameZone::InitEmojis(engine::GameObject* poolObj) {
    happyEmojisPool = SpritesUnder(poolObj, "win");
    cryEmojisPool = SpritesUnder(poolObj, "lose");
}

std::string GameZone::GetEmojis(bool isWin) {
    const auto& pool = isWin ? happyEmojisPool : cryEmojisPool;
    if (pool.empty())
        return {};
    // The index relies on Range leaving out its upper bound: five sprites need a result from 0 to
    // 4.
    return pool[static_cast<std::size_t>(engine::engine().random().Range(0, static_cast<int>(pool.size())))];
}

const std::vector<SolutionStep>& GameZone::GetSolution(int _level) {
    // Static, so that the reference returned for an unknown level stays valid after the call.
    static const std::vector<SolutionStep> none;
    const auto& solutions = LevelLibrary::Solutions();
    if (_level < 0 || static_cast<std::size_t>(_level) >= solutions.size())
        return none;
    return solutions[static_cast<std::size_t>(_level)];
}

// Resets this class's statics alone. What LevelLibrary holds is dropped through SetLevelsFolder.
void GameZone::ResetForTests() {
    WholeCircleDirections = {};
    levelsPrefabsConfig.clear();
    CONFIG_LEVLE_MAX = 0;
    Material_SphereCommon.reset();
    Materials_SphereComplete.clear();
    LENGTH_SphereCompleteMaterials = 0;
    happyEmojisPool.clear();
    cryEmojisPool.clear();
    LAYER_Pin = LAYER_Sphere = LAYER_Bomb = 0;
    APP_STORE_URL.clear();
    SoundEnable = VibrateEnable = true;
    DEFULT_PUSH_LOGO_PATH.clear();
    DEFULT_PUSH_ICON_PATH.clear();
}
const engine::ResetHook kResetGameZone{engine::ResetStage::Game, &GameZone::ResetForTests};
