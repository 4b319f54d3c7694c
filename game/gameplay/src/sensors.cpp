/*
 * Turns trigger contacts into ball and bomb outcomes at three places: the box neck, the end zone
 * and the edge of the structure. Each handler finds the object behind the collider, branches on
 * its tag and updates the flags on the ball. Those flags, isInBox and isEnd, carry over from one
 * sensor to the next, so a ball is counted once at each stage.
 */
#include "game/gameplay/sensors.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/gameplay/bomb_collision.h"
#include "game/gameplay/feedback.h"
#include "game/gameplay/game_zone.h"
#include "game/gameplay/sphere_ctrls.h"
#include "game/runtime/plexo_assets.h"
#include "game/runtime/sound_manager.h"

// Prefers the object that owns the rigidbody, because the collider may sit on a child without the
// tag or the ball component.
engine::GameObject& SensedObject(engine::Collider& other) {
    if (engine::Rigidbody* body = other.attachedRigidbody())
        return body->gameObject();
    return other.gameObject();
}

void BoxNeckCollision::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& go = SensedObject(other);
    if (go.CompareTag(GameZone::TAG_Sphere)) {
        SphereCtrls* ball = go.GetComponent<SphereCtrls>();
        // A ball already counted in the box is ignored when it crosses the neck again.
        if (!ball || ball->isInBox)
            return;
        if (ball->IsComplete()) {
            SoundManager::GetInstance().PlayVibration();
            SoundManager::GetInstance().PlaySound(PlexoAssets::SOUND_CupClink);
            ball->isInBox = true;
            // The flag is set before the call, so whatever SphereIn runs already sees the ball as
            // in the box.
            SphereIn(true);
        } else {
            // A grey ball entering twice in one step is lost once.
            if (ball->isEnd)
                return;
            go.SetActive(false);
            ball->isEnd = true;
            SoundManager::GetInstance().PlaySound(PlexoAssets::SOUND_BallLost);
            if (auto* neck = gameObject().GetComponent<engine::BoxCollider>())
                NeckFlash::Show(gameObject(), neck->size().x);
            SphereIn(false);
        }
    } else if (go.CompareTag(GameZone::TAG_Bomb)) {
        if (BombCollision* bomb = go.GetComponent<BombCollision>())
            bomb->BombInBox();
    }
}

void SphereEndCollision::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& go = SensedObject(other);
    if (go.CompareTag(GameZone::TAG_Bomb)) {
        go.SetActive(false);
    } else if (go.CompareTag(GameZone::TAG_Sphere)) {
        SphereCtrls* ball = go.GetComponent<SphereCtrls>();
        // A grey ball lost at the neck already has isEnd set, so it is not reported a second time
        // here.
        if (!ball || ball->isEnd)
            return;
        go.SetActive(false);
        ball->isEnd = true;
        // A ball that went through the neck ends silently; the loss sound is for one that never
        // got in.
        if (!ball->isInBox)
            SoundManager::GetInstance().PlaySound(PlexoAssets::SOUND_BallLost);
        SphereEnd(ball->isInBox);
    }
}

void StructureOutCollision::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& go = SensedObject(other);
    if (go.CompareTag(GameZone::TAG_Sphere)) {
        // Outside the structure the ball may leave the z = 0 plane it was held in.
        if (SphereCtrls* ball = go.GetComponent<SphereCtrls>())
            ball->SetFreezePosZ(false);
    } else if (go.CompareTag(GameZone::TAG_Bomb)) {
        if (BombCollision* bomb = go.GetComponent<BombCollision>())
            bomb->BombStructureOut();
    }
}
