/*
 * Lights a bomb's fuse at most once and tells its listeners through three calls; it neither times
 * the fuse nor applies the blast. Contact, the cup and leaving the structure each enter by their
 * own method. The blast type is reported before the firing, so it is known when the fuse starts.
 */
#include "game/gameplay/bomb_collision.h"

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"
#include "game/gameplay/game_zone.h"

BombCollision::BombCollision(const BombCollision& other)
    : ComponentOf(other), isBombing(other.isBombing), isFreezePosZ(other.isFreezePosZ) {}

void BombCollision::Awake() {
    Resolve();
}

void BombCollision::Resolve() {
    if (!selfGo)
        selfGo = &gameObject();
    if (!selfRigidbody)
        selfRigidbody = gameObject().GetComponent<engine::Rigidbody>();
}

void BombCollision::OnCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject;
    if (!other || isBombing)
        return;
    if (other->CompareTag(GameZone::TAG_Bomb) || other->CompareTag(GameZone::TAG_Sphere) ||
        other->CompareTag(GameZone::TAG_BoxNeck)) {
        BombBomb(BombExplorerType::Raycast);
    }
}

void BombCollision::BombBomb(BombExplorerType explorerType) {
    Resolve();
    // Sent even while the fuse burns, so a bomb lit by contact as Raycast can still become
    // SphereCast in the cup.
    BombGoAndTypeCall(selfGo.get(), explorerType);
    if (isBombing)
        return;
    isBombing = true;
    BombCall(selfGo.get());
}

void BombCollision::BombInBox() {
    BombBomb(BombExplorerType::SphereCast);
    // Must follow BombBomb: the listener's entry is made in BombCall, and this call marks it.
    BombInBoxCall(selfGo.get());
}

void BombCollision::BombStructureOut() {
    Resolve();
    BombGoAndTypeCall(selfGo.get(), BombExplorerType::SphereCast);
    SetFreezePosZ(false);
}

void BombCollision::SetFreezePosZ(bool freeze) {
    if (isFreezePosZ == freeze)
        return;
    isFreezePosZ = freeze;
    Resolve();
    if (auto* body = selfRigidbody.get()) {
        body->constraints(freeze ? engine::RigidbodyConstraints::FreezePositionZ
                                 : engine::RigidbodyConstraints::None);
    }
}
