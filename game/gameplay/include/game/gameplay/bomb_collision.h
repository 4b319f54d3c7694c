#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/gameplay/game_types.h"

namespace engine {
class Rigidbody;
}

/// A bomb: goes off when a ball, a bomb or the cup's rim hits it, or when it enters the cup's neck.
class BombCollision : public engine::ComponentOf<BombCollision> {
  public:
    BombCollision() = default;
    /// A clone finds its own object and body in Awake.
    BombCollision(const BombCollision& other);

    engine::BasicAction<engine::GameObject*> BombCall;
    engine::BasicAction<engine::GameObject*> BombInBoxCall;
    engine::BasicAction<engine::GameObject*, BombExplorerType> BombGoAndTypeCall;
    bool isBombing = false;
    engine::Handle<engine::GameObject> selfGo;
    bool isFreezePosZ = true;
    engine::Handle<engine::Rigidbody> selfRigidbody;

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// Sets the bomb off with this blast kind; every call records the kind, only the first starts it.
    void BombBomb(BombExplorerType explorerType);
    /// The cup's neck sensor reports the bomb.
    void BombInBox();
    /// The bomb has left the structure: it will blast as a sphere overlap.
    void BombStructureOut();
    void SetFreezePosZ(bool freeze);

  private:
    void Resolve();
};
