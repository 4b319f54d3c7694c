#pragma once

#include <glm/glm.hpp>

#include "engine/core/action.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/gameplay/game_types.h"

namespace engine {
class MeshRenderer;
class SphereCollider;
class Rigidbody;
}  // namespace engine

/// A ball: its colour state, colour spreading on contact, splitting on spikes and blast reactions.
class SphereCtrls : public engine::ComponentOf<SphereCtrls> {
  public:
    SphereCtrls() = default;
    /// A clone finds its own renderer, collider and body in Awake.
    SphereCtrls(const SphereCtrls& other);

    SphereState state = SphereState::Common;
    engine::Handle<engine::MeshRenderer> selfMeshRenderer;
    engine::Handle<engine::SphereCollider> selfCollider;
    engine::Handle<engine::Rigidbody> selfRigidbody;
    bool canSplit = false;
    /// Called with (is coloured, local position) when the ball splits on a spike.
    engine::BasicAction<bool, glm::vec3> SplitCall;
    bool isTrigger = false;
    bool isFreezePosZ = true;
    bool isInBox = false;
    bool isEnd = false;
    bool beenAffectedByBomb = false;

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// Prepares a ball taken from the pool.
    void ResetSphere(bool isCompleted, bool isCanSplit);
    void SetTriggerVisible(bool triggerOn);
    void SetFreezePosZ(bool freeze);
    void SetComplete();
    void SetCommon();
    void Set(bool isComplete);
    bool IsComplete() const { return state == SphereState::Complete; }
    bool IsInBox() const { return isInBox; }
    void SetInBox(bool inBox) { isInBox = inBox; }
    bool IsEnd() const { return isEnd; }
    void SetIsEnd(bool end) { isEnd = end; }
    engine::GameObject* GetSelfGo() const { return &gameObject(); }
    /// Puts the body to sleep before the ball goes back to the pool.
    void Clear();
    /// Blows the ball out of the structure (once): force factor BOMB_OUT_FORCE / distance.
    void SetOutBeenAffectedByBomb(glm::vec3 forceDirection, float fromBombDistance);
    /// Pushes the ball: force factor BOMB_COMMON_FORCE / (distance + 1).
    void SetBeenAffectedByBomb(glm::vec3 forceDirection, float fromBombDistance);

  private:
    void Resolve();
};
