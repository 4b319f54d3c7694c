/*
 * Forwards static physics calls to whichever world is current, looking it up afresh on every call.
 * Queries without a world find nothing, and getters then answer with a default. Setters for
 * gravity, layers and trigger queries log a warning instead, because the values live in the world
 * and there is nowhere to keep them.
 */
#include "engine/physics/physics.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "world_impl.h"

namespace engine {

using physics_detail::CurrentWorld;
using physics_detail::WorldImpl;

namespace {

// Ignore and Collide override the world's flag for one query; UseGlobal leaves the switch and
// falls back to that flag.
bool HitsTriggers(const WorldImpl& world, QueryTriggerInteraction triggers) {
    switch (triggers) {
        case QueryTriggerInteraction::Ignore:
            return false;
        case QueryTriggerInteraction::Collide:
            return true;
        case QueryTriggerInteraction::UseGlobal:
            break;
    }
    return world.queriesHitTriggers;
}

// For setters only: a lost setting deserves a warning, while a query without a world is an
// ordinary miss.
WorldImpl* WorldOrWarn() {
    WorldImpl* world = CurrentWorld();
    if (!world)
        log::Warn("physics setting changed with no physics world; it has no effect");
    return world;
}

}  // namespace

Transform* RaycastHit::transform() const {
    return gameObject ? &gameObject->transform() : nullptr;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    WorldImpl* world = CurrentWorld();
    // The null test must come first, since HitsTriggers dereferences the world. Without a world,
    // hit is left untouched.
    return world && world->Raycast(ray, hit, maxDistance, layerMask, HitsTriggers(*world, triggers));
}

int Physics::RaycastNonAlloc(const Ray& ray, RaycastHit* buffer, int capacity, float maxDistance,
                             std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    WorldImpl* world = CurrentWorld();
    return world ? world->RaycastAll(ray, buffer, capacity, maxDistance, layerMask,
                                     HitsTriggers(*world, triggers))
                 : 0;
}

int Physics::OverlapSphereNonAlloc(const glm::vec3& center, float radius, Collider** buffer, int capacity,
                                   std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    WorldImpl* world = CurrentWorld();
    return world ? world->OverlapSphere(center, radius, buffer, capacity, layerMask,
                                        HitsTriggers(*world, triggers))
                 : 0;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (WorldImpl* world = WorldOrWarn())
        world->IgnoreLayerCollision(layerA, layerB, ignore);
}

// The world stores which layers collide, so the answer is negated. With no world it is false,
// meaning that no pair is ignored.
bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    WorldImpl* world = CurrentWorld();
    return world && !world->LayersCollide(layerA, layerB);
}

glm::vec3 Physics::gravity() {
    WorldImpl* world = CurrentWorld();
    // With no world this is the default of PhysicsSettings, (0, -9.81, 0).
    return world ? world->gravity() : PhysicsSettings{}.gravity;
}

void Physics::gravity(const glm::vec3& unitsPerSecondSquared) {
    if (WorldImpl* world = WorldOrWarn())
        world->gravity(unitsPerSecondSquared);
}

bool Physics::queriesHitTriggers() {
    WorldImpl* world = CurrentWorld();
    // True when there is no world.
    return !world || world->queriesHitTriggers;
}

void Physics::queriesHitTriggers(bool hit) {
    if (WorldImpl* world = WorldOrWarn())
        world->queriesHitTriggers = hit;
}

void Physics::SyncTransforms() {
    if (WorldImpl* world = CurrentWorld())
        world->SyncTransforms();
}

void Physics::Reserve(int bodies, int colliders) {
    // Negative counts are raised to 0 before the cast; -1 would otherwise turn into the largest
    // std::size_t and ask for an impossible amount of memory.
    if (WorldImpl* world = CurrentWorld())
        world->Reserve(static_cast<std::size_t>(std::max(bodies, 0)),
                       static_cast<std::size_t>(std::max(colliders, 0)));
}

}  // namespace engine
