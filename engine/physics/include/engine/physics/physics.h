#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/camera.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

/// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction {
    UseGlobal,  ///< as Physics::queriesHitTriggers says
    Ignore,     ///< never
    Collide,    ///< always
};

/// One collider hit by a ray.
struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;  ///< the rigid body's object when the collider belongs to one
    Rigidbody* rigidbody = nullptr;    ///< the body the collider belongs to, if any
    float distance = 0.0f;             ///< from the ray's origin, world units
    glm::vec3 point{0.0f};             ///< where the ray enters the collider, world units
    glm::vec3 normal{0.0f};            ///< surface normal at the point
    /// The transform of gameObject.
    Transform* transform() const;
};

/// Queries and settings of the current physics world (the most recently created PhysicsWorld that is
/// still alive). Queries see colliders at their placement of the last fixed step, plus colliders added
/// or changed since; SyncTransforms brings moved transforms in first. A ray does not hit a collider
/// that contains its origin. Without a world the queries find nothing.
class Physics {
  public:
    /// Every layer but "Ignore Raycast" (layer 2).
    static constexpr std::uint32_t DefaultRaycastLayers = ~(1u << 2);
    static constexpr std::uint32_t AllLayers = ~0u;
    /// Stands for an unlimited ray length (rays stop at 10,000 units).
    static constexpr float Infinity = 1.0e30f;

    /// The closest hit within maxDistance on the layers of layerMask.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        std::uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider hit, nearest first, written into buffer; hits beyond capacity are dropped.
    /// Returns the number written.
    static int RaycastNonAlloc(const Ray& ray, RaycastHit* buffer, int capacity, float maxDistance = Infinity,
                               std::uint32_t layerMask = DefaultRaycastLayers,
                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider touching or inside the sphere, in the order they entered the world, written into
    /// buffer; colliders beyond capacity are dropped. Returns the number written.
    static int OverlapSphereNonAlloc(const glm::vec3& center, float radius, Collider** buffer, int capacity,
                                     std::uint32_t layerMask = AllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    /// Stops (or restores) contacts between two layers; triggers between them stop as well.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    /// True when the two layers ignore each other.
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    /// World gravity, units/s^2.
    static glm::vec3 gravity();
    static void gravity(const glm::vec3& unitsPerSecondSquared);
    /// What QueryTriggerInteraction::UseGlobal means; true by default.
    static bool queriesHitTriggers();
    static void queriesHitTriggers(bool hit);
    /// Moves colliders whose transforms changed since the last step, so queries see them.
    static void SyncTransforms();
    /// Makes room for `bodies` rigid bodies and `colliders` colliders more than the world holds now,
    /// for the touching pairs of them all and the hits of a query among them, so that adding them
    /// during play takes no heap memory for the world's own records.
    static void Reserve(int bodies, int colliders);
};

}  // namespace engine
