#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/component.h"

namespace engine {

namespace physics_detail {
struct ColliderEntry;
class WorldImpl;
}  // namespace physics_detail

class Rigidbody;

/// Surface properties of a collider. Two touching colliders combine each value as the average of
/// the two (0.5 and 0.1 give 0.3). The solver has one friction coefficient: dynamicFriction.
struct PhysicMaterial {
    float dynamicFriction = 0.6f;  ///< sliding friction coefficient, 0 and up
    float staticFriction = 0.6f;   ///< kept for content; the solver uses dynamicFriction
    float bounciness = 0.0f;       ///< restitution, 0 (no bounce) to 1
};

/// A shape that takes part in physics. Without a rigid body in its ancestry it is static (kinematic
/// from the first time its transform moves); otherwise it belongs to the nearest rigid body above it.
/// Shapes are in the object's local frame and scaled by its transform's world scale.
class Collider : public Component {
  public:
    /// The concrete shape type.
    enum class Kind { Sphere, Box, Capsule, Mesh };
    ~Collider() override;
    Collider& operator=(const Collider&) = delete;

    /// Which shape this is.
    virtual Kind kind() const = 0;
    /// A trigger reports overlaps and never pushes anything; may be switched at run time.
    bool isTrigger() const { return isTrigger_; }
    void isTrigger(bool trigger);
    /// Friction and bounciness of the surface.
    const PhysicMaterial& material() const { return material_; }
    void material(const PhysicMaterial& material);
    /// Centre of the shape in the object's local frame.
    const glm::vec3& center() const { return center_; }
    void center(const glm::vec3& local);
    /// The rigid body this collider belongs to, or nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    Collider() = default;
    Collider(const Collider& other);
    /// Tells the world that the shape changed.
    void Changed();

  private:
    friend class physics_detail::WorldImpl;
    bool isTrigger_ = false;
    PhysicMaterial material_;
    glm::vec3 center_{0.0f};
    physics_detail::ColliderEntry* entry_ = nullptr;
};

/// A sphere; its radius scales with the largest axis of the world scale.
class SphereCollider : public ComponentOf<SphereCollider, Collider> {
  public:
    Kind kind() const override { return Kind::Sphere; }
    /// Radius in the object's local units.
    float radius() const { return radius_; }
    void radius(float local);

  private:
    float radius_ = 0.5f;
};

/// A box; its size scales with the world scale per axis.
class BoxCollider : public ComponentOf<BoxCollider, Collider> {
  public:
    Kind kind() const override { return Kind::Box; }
    /// Full edge lengths in the object's local units.
    const glm::vec3& size() const { return size_; }
    void size(const glm::vec3& local);

  private:
    glm::vec3 size_{1.0f};
};

/// A capsule along one local axis; height is the full length, caps included.
class CapsuleCollider : public ComponentOf<CapsuleCollider, Collider> {
  public:
    Kind kind() const override { return Kind::Capsule; }
    /// Radius in the object's local units.
    float radius() const { return radius_; }
    void radius(float local);
    /// Full length along the axis, caps included, local units.
    float height() const { return height_; }
    void height(float local);
    /// The capsule's axis: 0 = X, 1 = Y, 2 = Z.
    int direction() const { return direction_; }
    void direction(int axis);

  private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

/// A mesh in the object's local frame: the convex hull of its points (rounded outward by 0.002 units),
/// or its triangles. A triangle mesh collides only as a surface and only as a static or kinematic
/// shape; on a dynamic body the convex hull is used instead.
class MeshCollider : public ComponentOf<MeshCollider, Collider> {
  public:
    Kind kind() const override { return Kind::Mesh; }
    /// Points, and three indices per triangle (ignored for a convex hull).
    void SetMesh(std::vector<glm::vec3> points, std::vector<std::uint32_t> triangles);
    /// The points, local units.
    const std::vector<glm::vec3>& points() const { return points_; }
    /// Three point indices per triangle.
    const std::vector<std::uint32_t>& triangles() const { return triangles_; }
    /// True for the convex hull of the points, false for the triangles.
    bool convex() const { return convex_; }
    void convex(bool hull);

  private:
    std::vector<glm::vec3> points_;
    std::vector<std::uint32_t> triangles_;
    bool convex_ = true;
};

}  // namespace engine
