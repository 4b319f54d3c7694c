/*
 * Keeps idle game objects for reuse, one list per AssetsType, beside the asset path tables and the
 * ResourcesUtils singleton. GetGo takes an object from its list, or Build makes one from the
 * prefab path in assetsDic. RecycleGo puts an object back in the list and under a holder, which
 * sits under the inactive root given to Init. Init has to come first, because it empties the lists
 * and a holder gets its parent only when CreatePool makes it.
 */
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "game/runtime/debuger.h"
#include "game/runtime/plexo_assets.h"
#include "game/runtime/pool_utils.h"
#include "game/runtime/resources_utils.h"

// Also names the pool holders and the empty objects Build falls back to; a type without a case
// gives "Unknown".
std::string_view AssetsTypeName(AssetsType type) {
    switch (type) {
        case AssetsType::GameObject_Sphere:
            return "GameObject_Sphere";
        case AssetsType::GameObject_BombSmoke:
            return "GameObject_BombSmoke";
    }
    return "Unknown";
}

const std::array<std::string, 5> PlexoAssets::Materials_SphereComplete = {
    "Material/Sphere/1", "Material/Sphere/2", "Material/Sphere/3", "Material/Sphere/4", "Material/Sphere/5"};

const std::map<AssetsType, std::string> PlexoAssets::assetsDic = {
    {AssetsType::GameObject_Sphere, "Prefab/Sphere"},
    {AssetsType::GameObject_BombSmoke, "Prefab/BombSmoke"},
};

std::unique_ptr<ResourcesUtils> ResourcesUtils::instance;

ResourcesUtils& ResourcesUtils::GetInstance() {
    if (!instance)
        instance.reset(new ResourcesUtils());
    return *instance;
}

void ResourcesUtils::ResetForTests() {
    instance.reset();
}
// After this reset the next GetInstance builds a new object, so a reference taken earlier must not
// be kept across it.
const engine::ResetHook kResetResourcesUtils{engine::ResetStage::Game, &ResourcesUtils::ResetForTests};

std::unique_ptr<PoolUtils> PoolUtils::_inst;

PoolUtils& PoolUtils::GetInstance() {
    if (!_inst)
        _inst.reset(new PoolUtils());
    return *_inst;
}

void PoolUtils::ResetForTests() {
    _inst.reset();
}
const engine::ResetHook kResetPoolUtils{engine::ResetStage::Game, &PoolUtils::ResetForTests};

void PoolUtils::Init(GameObjectRef poolObj) {
    poolsRootParent = poolObj;
    // Objects parented below an inactive root stay hidden, which is what hides recycled objects
    // that are still active themselves.
    if (auto* root = poolObj.get())
        root->SetActive(false);
    pools.clear();
    poolsParent.clear();
}

std::vector<PoolUtils::GameObjectRef>& PoolUtils::CreatePool(AssetsType type) {
    auto& list = pools[type];
    list.clear();
    engine::GameObject* holder = engine::engine().CreateGameObject(std::string(AssetsTypeName(type)));
    if (auto* root = poolsRootParent.get())
        holder->transform().SetParent(&root->transform(), false);
    holder->transform().SetLocalPosition(glm::vec3(0.0f));
    holder->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    holder->transform().SetLocalScale(glm::vec3(1.0f));
    poolsParent[type] = holder;
    return list;
}

// The newest idle object goes out first. Its parent is left alone, so a recycled object is still
// under its holder until the caller moves it.
engine::GameObject* PoolUtils::GetGo(AssetsType type) {
    auto it = pools.find(type);
    std::vector<GameObjectRef>& pool = it != pools.end() ? it->second : CreatePool(type);
    engine::GameObject* go = nullptr;
    // Entries whose object died outside the pool are skipped rather than handed out.
    while (!go && !pool.empty()) {
        go = pool.back().get();
        pool.pop_back();
    }
    if (!go)
        go = Build(type);
    if (!go->activeSelf())
        go->SetActive(true);
    return go;
}

void PoolUtils::Prewarm(AssetsType type, int count) {
    auto it = pools.find(type);
    std::vector<GameObjectRef>& pool = it != pools.end() ? it->second : CreatePool(type);
    // Dead entries go first so that the size below counts only usable objects.
    std::erase_if(pool, [](const GameObjectRef& go) { return !go; });
    // Only the shortfall is built: with count 5 and 2 idle objects, idle runs 2, 3, 4 and three
    // are made.
    for (auto idle = static_cast<int>(pool.size()); idle < count; ++idle) {
        engine::GameObject* go = Build(type);
        go->SetActive(false);
        RecycleGo(type, go);
    }
}

// A type without a path and a prefab that fails to load end the same way: an error is logged and
// an empty named object is returned.
engine::GameObject* PoolUtils::Build(AssetsType type) {
    if (auto path = PlexoAssets::assetsDic.find(type); path != PlexoAssets::assetsDic.end()) {
        if (auto prefab = ResourcesUtils::GetInstance().Load<engine::content::Prefab>(path->second))
            return engine::engine().Instantiate(*prefab->root());
    }
    Debuger::Error({"type: 【", AssetsTypeName(type), "】 Do not have prefab"});
    return engine::engine().CreateGameObject(std::string(AssetsTypeName(type)));
}

void PoolUtils::RecycleGo(AssetsType type, GameObjectRef go) {
    auto it = pools.find(type);
    std::vector<GameObjectRef>& pool = it != pools.end() ? it->second : CreatePool(type);
    // A dead handle adds nothing, though the pool for its type exists by now.
    engine::GameObject* object = go.get();
    if (!object)
        return;
    if (auto holder = poolsParent.find(type); holder != poolsParent.end() && holder->second) {
        object->transform().SetParent(&holder->second->transform(), true);
    }
    pool.push_back(go);
}
