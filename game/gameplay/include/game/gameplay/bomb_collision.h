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

    /// Called once when the bomb starts going off.
    engine::BasicAction<engine::GameObject*> BombCall;
    /// Called when the bomb enters the cup's neck.
    engine::BasicAction<engine::GameObject*> BombInBoxCall;
    /// Called with every blast kind the bomb is given.
    engine::BasicAction<engine::GameObject*, BombExplorerType> BombGoAndTypeCall;
    /// The bomb has started going off.
    bool isBombing = false;
    /// The bomb's own object.
    engine::Handle<engine::GameObject> selfGo;
    /// The body is held in the Z = 0 plane.
    bool isFreezePosZ = true;
    /// The bomb's body.
    engine::Handle<engine::Rigidbody> selfRigidbody;

    /// Finds the bomb's object and body.
    void Awake() override;
    /// A ball, a bomb or the cup's rim sets the bomb off.
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// Sets the bomb off with this blast kind; every call records the kind, only the first starts it.
    void BombBomb(BombExplorerType explorerType);
    /// The cup's neck sensor reports the bomb.
    void BombInBox();
    /// The bomb has left the structure: it will blast as a sphere overlap.
    void BombStructureOut();
    /// Holds the body in its Z plane, or releases it.
    void SetFreezePosZ(bool freeze);

  private:
    void Resolve();
};
