#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/runtime/assets_type.h"

/// Pools of idle balls and smoke puffs, handed out last in, first out.
class PoolUtils {
  public:
    using GameObjectRef = engine::Handle<engine::GameObject>;

    static PoolUtils& GetInstance();
    static void ResetForTests();

    /// Makes `poolObj` the hidden pool root and forgets every pool.
    void Init(GameObjectRef poolObj);
    /// An idle object of the kind (or a new clone of its template), switched on, not moved.
    engine::GameObject* GetGo(AssetsType type);
    /// Parks `go` as an idle object of the kind; its own active flag is left as it is.
    void RecycleGo(AssetsType type, GameObjectRef go);
    /// Parks clones of the kind's template until the pool holds at least `count` idle objects, so
    /// that play takes them without building any.
    void Prewarm(AssetsType type, int count);
    /// Registers an empty pool and its holder object under the pool root.
    std::vector<GameObjectRef>& CreatePool(AssetsType type);

    GameObjectRef poolsRootParent;
    std::map<AssetsType, std::vector<GameObjectRef>> pools;
    std::map<AssetsType, GameObjectRef> poolsParent;

  private:
    /// A new clone of the kind's template, or an empty object named after the kind without one.
    engine::GameObject* Build(AssetsType type);

    static std::unique_ptr<PoolUtils> _inst;
};
