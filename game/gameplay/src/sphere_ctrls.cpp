/*
 * Runs a ball through its states: common, complete once a complete ball touches it, and failure
 * when a bomb throws it out. Collisions spread the colour or split the ball, and ResetSphere
 * returns it to a fresh start. The renderer, collider and rigidbody are looked up once by Resolve
 * and checked before each use, so a ball lacking one still keeps its state. The setters return
 * early when nothing changes, so the cached flags must stay in step with the body and collider.
 */
#include "game/gameplay/sphere_ctrls.h"

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "game/gameplay/game_zone.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/sound_manager.h"

// Copies only the state and the setup flags. The component handles, SplitCall and the progress
// flags are left at their defaults, so the copy looks up its own parts in Resolve.
SphereCtrls::SphereCtrls(const SphereCtrls& other)
    : ComponentOf(other),
      state(other.state),
      canSplit(other.canSplit),
      isTrigger(other.isTrigger),
      isFreezePosZ(other.isFreezePosZ) {}

void SphereCtrls::Awake() {
    Resolve();
}

void SphereCtrls::Resolve() {
    if (!selfMeshRenderer) {
        auto renderers = gameObject().GetComponentsInChildren<engine::MeshRenderer>(true);
        if (!renderers.empty())
            selfMeshRenderer = renderers.front();
    }
    if (!selfCollider)
        selfCollider = gameObject().GetComponent<engine::SphereCollider>();
    if (!selfRigidbody)
        selfRigidbody = gameObject().GetComponent<engine::Rigidbody>();
}

void SphereCtrls::OnCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject;
    if (!other)
        return;
    // Only the complete ball of a pair acts, so the colour passes one way and two complete balls
    // do nothing to each other.
    if (state == SphereState::Complete && other->CompareTag(GameZone::TAG_Sphere)) {
        SphereCtrls* ball = other->GetComponent<SphereCtrls>();
        if (ball && !ball->IsComplete()) {
            SoundManager::GetInstance().PlayVibration();
            SoundManager::GetInstance().PlayColourPop();
            ball->SetComplete();
            ball->PopPulse();
        }
    }
    if (canSplit && other->CompareTag(GameZone::TAG_Thron) && !isEnd) {
        // The callback gets the position while the ball is still active; isEnd then keeps a
        // further contact from splitting it twice.
        if (SplitCall)
            SplitCall(state == SphereState::Complete, transform().localPosition());
        gameObject().SetActive(false);
        isEnd = true;
    }
}

void SphereCtrls::ResetSphere(bool isCompleted, bool isCanSplit) {
    // A reset may come before Awake, and the steps below need the handles.
    Resolve();
    isInBox = false;
    isEnd = false;
    beenAffectedByBomb = false;
    canSplit = isCanSplit;
    SplitCall = {};
    SetTriggerVisible(false);
    SetFreezePosZ(true);
    // Ends a pulse left from the last use, which would otherwise leave the mesh swollen.
    StopPulse();
    if (auto* body = selfRigidbody.get())
        body->WakeUp();
    if (isCompleted) {
        SetComplete();
    } else {
        SetCommon();
    }
}

void SphereCtrls::PopPulse() {
    engine::MeshRenderer* renderer = selfMeshRenderer.get();
    if (!renderer)
        return;
    engine::Transform& mesh = renderer->transform();
    // Any running pulse must end before the scale is read. Otherwise a mesh caught at 1.2 times
    // its size would have that recorded as its resting scale, and would grow with each pop.
    StopPulse();
    meshScale = mesh.localScale();
    // Only the drawn ball swells; its collider keeps its size.
    engine::tween::Scale(mesh, meshScale * POP_SCALE, POP_HALF_TIME)
        .SetLoops(2, engine::tween::LoopType::Yoyo)
        .SetLink(gameObject());
}

void SphereCtrls::StopPulse() {
    engine::MeshRenderer* renderer = selfMeshRenderer.get();
    // A zero meshScale means no pulse has recorded a scale yet; restoring it would shrink the mesh
    // to nothing.
    if (!renderer || meshScale == glm::vec3(0.0f))
        return;
    engine::tween::Kill(renderer->transform());
    renderer->transform().SetLocalScale(meshScale);
}

void SphereCtrls::SetTriggerVisible(bool triggerOn) {
    if (isTrigger == triggerOn)
        return;
    isTrigger = triggerOn;
    if (auto* collider = selfCollider.get())
        collider->isTrigger(triggerOn);
}

void SphereCtrls::SetFreezePosZ(bool freeze) {
    if (isFreezePosZ == freeze)
        return;
    isFreezePosZ = freeze;
    auto* body = selfRigidbody.get();
    if (freeze) {
        // The ball is put back on z = 0 before the constraint holds it, or it would be frozen at
        // whatever depth it had drifted to.
        glm::vec3 p = transform().localPosition();
        p.z = 0.0f;
        transform().SetLocalPosition(p);
        if (body)
            body->constraints(engine::RigidbodyConstraints::FreezePositionZ);
    } else if (body) {
        body->constraints(engine::RigidbodyConstraints::None);
    }
}

void SphereCtrls::SetComplete() {
    if (state == SphereState::Complete)
        return;
    state = SphereState::Complete;
    // With no materials loaded the ball still becomes complete and merely keeps its look.
    if (auto* renderer = selfMeshRenderer.get(); renderer && GameZone::LENGTH_SphereCompleteMaterials > 0) {
        const int r = engine::engine().random().Range(0, GameZone::LENGTH_SphereCompleteMaterials);
        renderer->SetSharedMaterial(GameZone::Materials_SphereComplete[static_cast<std::size_t>(r)]);
    }
    // Re-enabling the collider reports its present contacts again, so the colour reaches balls it already
    // touches.
    if (auto* collider = selfCollider.get()) {
        collider->SetEnabled(false);
        collider->SetEnabled(true);
    }
}

void SphereCtrls::SetCommon() {
    if (state == SphereState::Common)
        return;
    state = SphereState::Common;
    // The collider is not toggled here as it is in SetComplete, since a common ball passes nothing
    // on to its contacts.
    if (auto* renderer = selfMeshRenderer.get())
        renderer->SetSharedMaterial(GameZone::Material_SphereCommon);
}

void SphereCtrls::Set(bool isComplete) {
    if (isComplete) {
        SetComplete();
    } else {
        SetCommon();
    }
}

void SphereCtrls::Clear() {
    if (auto* body = selfRigidbody.get())
        body->Sleep();
}

void SphereCtrls::SetOutBeenAffectedByBomb(glm::vec3 forceDirection, float fromBombDistance) {
    // One throw per reset: later blasts neither add force nor schedule the trigger again.
    if (beenAffectedByBomb)
        return;
    state = SphereState::Failure;
    beenAffectedByBomb = true;
    // The z constraint has to go first, or the push along z below would have no effect.
    SetFreezePosZ(false);
    auto& random = engine::engine().random();
    const float z = -random.Range(1.0f, 2.0f);
    // Lifts a level or downward push by 1 to 2: -0.5 with a draw of 1.5 becomes 1.0, while -3
    // still points down.
    if (forceDirection.y <= 0.0f)
        forceDirection.y += random.Range(1.0f, 2.0f);
    // A ball at the bomb's very centre still gets a finite push.
    const float distance = std::max(fromBombDistance, 0.01f);
    if (auto* body = selfRigidbody.get()) {
        // Force falls with distance: 0.5 away gives twice BOMB_OUT_FORCE, and the floor of 0.01
        // caps the factor at 100.
        body->AddForce(glm::vec3(forceDirection.x, forceDirection.y, z) *
                       (1.0f / distance * GameZone::BOMB_OUT_FORCE));
    }
    // The ball may be destroyed before the delayed call runs, so it is held by a handle that is
    // checked then, not by a raw pointer.
    engine::Handle<SphereCtrls> self(this);
    if (CoroutineUtils* scheduler = CoroutineUtils::Instance()) {
        scheduler->DelayFrame(1, [self] {
            if (SphereCtrls* ball = self.get())
                ball->SetTriggerVisible(true);
        });
    }
}

void SphereCtrls::SetBeenAffectedByBomb(glm::vec3 forceDirection, float fromBombDistance) {
    if (auto* body = selfRigidbody.get()) {
        // Adding 1 keeps the factor finite without a floor: full force at distance 0, half at 1, a
        // quarter at 3. The state and the z constraint stay as they are.
        body->AddForce(forceDirection * (1.0f / (fromBombDistance + 1.0f) * GameZone::BOMB_COMMON_FORCE));
    }
}
