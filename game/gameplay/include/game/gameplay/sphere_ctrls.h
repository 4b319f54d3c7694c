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

    /// Grey, coloured or blown out.
    SphereState state = SphereState::Common;
    /// The ball's renderer.
    engine::Handle<engine::MeshRenderer> selfMeshRenderer;
    /// The ball's collider.
    engine::Handle<engine::SphereCollider> selfCollider;
    /// The ball's body.
    engine::Handle<engine::Rigidbody> selfRigidbody;
    /// The ball splits into four when it touches a spike.
    bool canSplit = false;
    /// Called with (is coloured, local position) when the ball splits on a spike.
    engine::BasicAction<bool, glm::vec3> SplitCall;
    /// The collider's trigger flag as last set.
    bool isTrigger = false;
    /// The body is held in the Z = 0 plane.
    bool isFreezePosZ = true;
    /// The ball has been counted in the cup.
    bool isInBox = false;
    /// The ball is finished: lost, removed in the neck, or split.
    bool isEnd = false;
    /// The ball has been blown out by a blast.
    bool beenAffectedByBomb = false;

    /// Finds the ball's renderer, collider and body.
    void Awake() override;
    /// A coloured ball colours a grey ball it touches; a ball that can split splits on a spike.
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// Prepares a ball taken from the pool.
    void ResetSphere(bool isCompleted, bool isCanSplit);
    /// Sets the collider's trigger flag when it differs.
    void SetTriggerVisible(bool triggerOn);
    /// Holds the body in its Z plane, or releases it.
    void SetFreezePosZ(bool freeze);
    /// Colours the ball with a random coloured material and re-reports its contacts.
    void SetComplete();
    /// Greys the ball.
    void SetCommon();
    /// SetComplete or SetCommon.
    void Set(bool isComplete);
    /// The ball is coloured.
    bool IsComplete() const { return state == SphereState::Complete; }
    /// The ball has been counted in the cup.
    bool IsInBox() const { return isInBox; }
    /// Sets isInBox.
    void SetInBox(bool inBox) { isInBox = inBox; }
    /// The ball is finished.
    bool IsEnd() const { return isEnd; }
    /// Sets isEnd.
    void SetIsEnd(bool end) { isEnd = end; }
    /// The ball's scene object.
    engine::GameObject* GetSelfGo() const { return &gameObject(); }
    /// Puts the body to sleep before the ball goes back to the pool.
    void Clear();
    /// Blows the ball out of the structure (once): force factor BOMB_OUT_FORCE / distance.
    void SetOutBeenAffectedByBomb(glm::vec3 forceDirection, float fromBombDistance);
    /// Pushes the ball: force factor BOMB_COMMON_FORCE / (distance + 1).
    void SetBeenAffectedByBomb(glm::vec3 forceDirection, float fromBombDistance);

    /// A brief swell of the drawn ball, so a change of colour reads as a pop.
    void PopPulse();

    /// How much bigger the drawn ball swells at the top of its pop.
    static constexpr float POP_SCALE = 1.35f;
    /// Seconds the pop takes to swell, and as long again to settle back.
    static constexpr float POP_HALF_TIME = 0.07f;

  private:
    void Resolve();
    void StopPulse();

    // The drawn ball's own scale, which a pulse returns to.
    glm::vec3 meshScale{0.0f};
};
