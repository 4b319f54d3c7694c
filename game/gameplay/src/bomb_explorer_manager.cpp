/*
 * Turns one explosion into smoke, sound, a camera shake and forces on what stands nearby.
 * StartExplore takes one of two routes: a fan of rays, where pins shield the balls behind them, or
 * a sphere overlap, which ignores pins. Bombs that are reached get their own fuse lit instead of
 * exploding within the call. Smoke objects are borrowed from the pool and tracked in UsingGos
 * until their delay returns them or Clear hides them.
 */
#include "game/gameplay/bomb_explorer_manager.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/gameplay/bomb_collision.h"
#include "game/gameplay/feedback.h"
#include "game/gameplay/game_zone.h"
#include "game/gameplay/sensors.h"
#include "game/gameplay/sphere_ctrls.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/plexo_assets.h"
#include "game/runtime/pool_utils.h"
#include "game/runtime/sound_manager.h"

std::unique_ptr<BombExplorerManager> BombExplorerManager::_inst;
// Query buffers shared by every blast, to avoid allocating per ray. Each query overwrites them,
// and just the first raycastHitsLength or sphereCollidersLength entries belong to the latest one.
std::array<engine::RaycastHit, BombExplorerManager::MAX_RAYCAST_GOS> BombExplorerManager::raycastHits{};
int BombExplorerManager::raycastHitsLength = 0;
std::array<engine::Collider*, BombExplorerManager::MAX_RAYCAST_GOS> BombExplorerManager::sphereColliders{};
int BombExplorerManager::sphereCollidersLength = 0;

BombExplorerManager& BombExplorerManager::GetInstance() {
    if (!_inst)
        _inst = std::make_unique<BombExplorerManager>();
    return *_inst;
}

void BombExplorerManager::ResetForTests() {
    _inst.reset();
    raycastHits = {};
    raycastHitsLength = 0;
    sphereColliders = {};
    sphereCollidersLength = 0;
}
const engine::ResetHook kResetBombExplorerManager{engine::ResetStage::Game,
                                                  &BombExplorerManager::ResetForTests};

namespace {

std::uint32_t LayerMask(std::initializer_list<int> layers) {
    std::uint32_t mask = 0;
    for (int layer : layers) {
        // Skips numbers outside 0 to 31, for which the shift would be undefined. Layers 8 and 10
        // give 0x500.
        if (layer >= 0 && layer < 32)
            mask |= 1u << layer;
    }
    return mask;
}

}  // namespace

void BombExplorerManager::StartExplore(glm::vec3 bombPosition, BombExplorerType explorerType) {
    BombSmoke(bombPosition);
    if (explorerType == BombExplorerType::SphereCast) {
        SphereCastExplore(bombPosition);
        return;
    }
    for (const glm::vec3& direction : GameZone::WholeCircleDirections)
        OneDirectionExplore(bombPosition, direction);
}

void BombExplorerManager::BombSmoke(glm::vec3 bombPosition) {
    engine::GameObject* smoke = PoolUtils::GetInstance().GetGo(AssetsType::GameObject_BombSmoke);
    if (!smoke)
        return;
    // Detached first, so that the position, rotation and scale set next are world values.
    smoke->transform().SetParent(nullptr, true);
    smoke->transform().SetPosition(bombPosition);
    smoke->transform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    smoke->transform().SetLocalScale(glm::vec3(1.0f));
    engine::Handle<engine::GameObject> ref(smoke);
    UsingGos.push_back(ref);
    SoundManager::GetInstance().PlaySound(PlexoAssets::SOUND_Bomb);
    if (engine::Camera* camera = engine::Camera::main())
        CameraShake::Shake(*camera);
    if (CoroutineUtils* scheduler = CoroutineUtils::Instance()) {
        // Captures a handle, not the manager or a raw pointer: either may be gone after three
        // seconds. When Clear has already emptied UsingGos, the search finds nothing and the smoke
        // still goes back to the pool.
        scheduler->Delay(3.0f, [ref] {
            if (_inst) {
                auto& gos = _inst->UsingGos;
                if (auto it = std::find(gos.begin(), gos.end(), ref); it != gos.end())
                    gos.erase(it);
            }
            if (engine::GameObject* go = ref.get()) {
                go->SetActive(false);
                PoolUtils::GetInstance().RecycleGo(AssetsType::GameObject_BombSmoke, ref);
            }
        });
    }
}

void BombExplorerManager::OneDirectionExplore(glm::vec3 startPosition, glm::vec3 direction) {
    const engine::Ray ray{startPosition, direction};
    const std::uint32_t mask = LayerMask({GameZone::LAYER_Sphere, GameZone::LAYER_Pin, GameZone::LAYER_Bomb});
    raycastHitsLength = engine::Physics::RaycastNonAlloc(ray, raycastHits.data(), MAX_RAYCAST_GOS,
                                                         GameZone::BOMB_RADIUS, mask);
    if (raycastHitsLength <= 0)
        return;
    // Negative means no pin on this ray. The nearest pin is found in a pass of its own, so the
    // second loop doesn't depend on the order of the hits.
    float pinDistance = -1.0f;
    for (int i = 0; i < raycastHitsLength; ++i) {
        const engine::RaycastHit& hit = raycastHits[static_cast<std::size_t>(i)];
        if (hit.gameObject && hit.gameObject->CompareTag(GameZone::TAG_Pin)) {
            pinDistance = pinDistance < 0.0f ? hit.distance : std::min(pinDistance, hit.distance);
        }
    }
    for (int i = 0; i < raycastHitsLength; ++i) {
        const engine::RaycastHit& hit = raycastHits[static_cast<std::size_t>(i)];
        engine::GameObject* go = hit.gameObject;
        if (!go)
            continue;
        if (go->CompareTag(GameZone::TAG_Sphere)) {
            SphereCtrls* ball = go->GetComponent<SphereCtrls>();
            if (!ball)
                continue;
            // With the nearest pin at 2.0, a ball at 1.5 is blown out of the structure, while one
            // at 2.5 is behind the pin and just gets the weaker push. A ball at exactly 2.0 counts
            // as shielded.
            if (pinDistance < 0.0f || hit.distance < pinDistance) {
                ball->SetOutBeenAffectedByBomb(direction, hit.distance);
            } else {
                ball->SetBeenAffectedByBomb(direction, hit.distance);
            }
        } else if (go->CompareTag(GameZone::TAG_Bomb)) {
            if (BombCollision* bomb = go->GetComponent<BombCollision>())
                bomb->BombBomb(BombExplorerType::Raycast);
        }
    }
}

void BombExplorerManager::SphereCastExplore(glm::vec3 centerPos) {
    // Pins are left out of the mask, so they shield nothing here.
    const std::uint32_t mask = LayerMask({GameZone::LAYER_Sphere, GameZone::LAYER_Bomb});
    sphereCollidersLength = engine::Physics::OverlapSphereNonAlloc(
        centerPos, GameZone::BOMB_SPHERE_RADIUS, sphereColliders.data(), MAX_RAYCAST_GOS, mask);
    for (int i = 0; i < sphereCollidersLength; ++i) {
        engine::Collider* collider = sphereColliders[static_cast<std::size_t>(i)];
        if (!collider)
            continue;
        engine::GameObject& go = SensedObject(*collider);
        if (go.CompareTag(GameZone::TAG_Sphere)) {
            if (SphereCtrls* ball = go.GetComponent<SphereCtrls>()) {
                const glm::vec3 offset = go.transform().position() - centerPos;
                const float length = glm::length(offset);
                // A ball exactly at the centre has no direction to normalise; it is thrown
                // straight up instead of dividing by zero.
                const glm::vec3 direction = length > 0.0f ? offset / length : glm::vec3(0, 1, 0);
                // The fixed distance of 1 gives each ball in the sphere the same force factor,
                // BOMB_OUT_FORCE, however far out it lies.
                ball->SetOutBeenAffectedByBomb(direction, 1.0f);
            }
        } else if (go.CompareTag(GameZone::TAG_Bomb)) {
            if (BombCollision* bomb = go.GetComponent<BombCollision>())
                bomb->BombBomb(BombExplorerType::Raycast);
        }
    }
}

// Hides running smoke at once when a level is reset. Returning it to the pool is left to the
// pending delay, so nothing is recycled twice.
void BombExplorerManager::Clear() {
    for (const auto& go : UsingGos) {
        if (go)
            go->SetActive(false);
    }
    UsingGos.clear();
}
