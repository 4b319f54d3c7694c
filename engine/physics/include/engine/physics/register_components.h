#pragma once

namespace engine {

/// Registers Rigidbody, SphereCollider, BoxCollider, CapsuleCollider and MeshCollider for content files.
///
/// Rigidbody: mass, drag, angularDrag, useGravity, isKinematic, constraints (a list of names:
/// "None", "FreezePositionX", "FreezePositionY", "FreezePositionZ", "FreezeRotationX", "FreezeRotationY",
/// "FreezeRotationZ", "FreezePosition", "FreezeRotation", "FreezeAll").
/// Every collider: isTrigger, center, friction (sets both frictions), dynamicFriction, staticFriction,
/// bounciness. SphereCollider: radius. BoxCollider: size. CapsuleCollider: radius, height, direction
/// ("X", "Y" or "Z"). MeshCollider: convex, points (flat x, y, z list), triangles (flat index list).
void RegisterPhysicsComponents();

}  // namespace engine
