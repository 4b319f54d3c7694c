/*
 * Keeps each collider's settings and tells the physics world when they change. Enabling a collider
 * adds it to the current world, and entry_ is its link to that world; while entry_ is null, the
 * setters only store their value. Each setter writes its field first and notifies afterwards, so
 * the world reads the new value.
 */
#include "engine/physics/collider.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "world_impl.h"

namespace engine {

using physics_detail::CurrentWorld;

Collider::Collider(const Collider& other)
    : Component(other), isTrigger_(other.isTrigger_), material_(other.material_), center_(other.center_) {}

Collider::~Collider() {
    if (entry_)
        entry_->world->Remove(*this);
}

void Collider::OnEnable() {
    if (auto* world = CurrentWorld())
        world->Add(*this);
}

void Collider::OnDisable() {
    if (entry_)
        entry_->world->Remove(*this);
}

void Collider::Changed() {
    if (entry_)
        entry_->world->ColliderChanged(*entry_, false);
}

void Collider::isTrigger(bool trigger) {
    // Setting the same value again must not restart contacts that already touch.
    if (isTrigger_ == trigger)
        return;
    isTrigger_ = trigger;
    // Contacts become trigger overlaps and the reverse: what touches now begins afresh.
    if (entry_)
        entry_->world->ColliderChanged(*entry_, true);
}

void Collider::material(const PhysicMaterial& material) {
    material_ = material;
    Changed();
}

void Collider::center(const glm::vec3& local) {
    center_ = local;
    Changed();
}

// Inside a world the answer is the body the world assigned, or null; outside one it comes from a
// search up the hierarchy.
Rigidbody* Collider::attachedRigidbody() const {
    if (entry_) {
        entry_->world->Flush();
        return entry_->body ? entry_->body->rigidbody : nullptr;
    }
    return gameObject().GetComponentInParent<Rigidbody>();
}

void SphereCollider::radius(float local) {
    radius_ = std::max(local, 0.0f);
    Changed();
}

void BoxCollider::size(const glm::vec3& local) {
    size_ = glm::max(local, glm::vec3(0.0f));
    Changed();
}

void CapsuleCollider::radius(float local) {
    radius_ = std::max(local, 0.0f);
    Changed();
}

void CapsuleCollider::height(float local) {
    height_ = std::max(local, 0.0f);
    Changed();
}

void CapsuleCollider::direction(int axis) {
    // Clamped to an axis index: 5 becomes 2 and -1 becomes 0.
    direction_ = std::clamp(axis, 0, 2);
    Changed();
}

void MeshCollider::SetMesh(std::vector<glm::vec3> points, std::vector<std::uint32_t> triangles) {
    // Both lists are replaced before the single notification, so the world is not told of new
    // points with old indices.
    points_ = std::move(points);
    triangles_ = std::move(triangles);
    Changed();
}

void MeshCollider::convex(bool hull) {
    convex_ = hull;
    Changed();
}

}  // namespace engine
