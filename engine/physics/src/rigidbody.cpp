/*
 * Gives a rigid body two homes for its motion. While entry_ is set, velocity and sleep are read
 * from and written to the Bullet body; otherwise the component's own fields hold them until it
 * enters a world. Methods that touch the Bullet body fetch it through Entry, which flushes the
 * world first. Plain settings always stay in the component, and the world is notified of each
 * change.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>

#include "world_impl.h"

namespace engine {

using physics_detail::BodyEntry;
using physics_detail::CurrentWorld;
using physics_detail::ToBt;
using physics_detail::ToGlm;

// Motion, pending force, the sleep request and entry_ are left out on purpose: they keep their
// initial values, so the copy is not tied to the other body's place in the world.
Rigidbody::Rigidbody(const Rigidbody& other)
    : ComponentOf<Rigidbody>(other),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      useGravity_(other.useGravity_),
      isKinematic_(other.isKinematic_),
      constraints_(other.constraints_) {}

Rigidbody::~Rigidbody() {
    if (entry_)
        entry_->world->Remove(*this);
}

void Rigidbody::OnEnable() {
    // Without a world nothing happens here; a PhysicsWorld made later picks up enabled bodies in
    // its constructor.
    if (auto* world = CurrentWorld())
        world->Add(*this);
}

void Rigidbody::OnDisable() {
    if (entry_)
        entry_->world->Remove(*this);
}

BodyEntry* Rigidbody::Entry() const {
    if (entry_)
        entry_->world->Flush();
    // Read after the flush, and null when the body is in no world.
    return entry_;
}

void Rigidbody::Changed() {
    if (entry_)
        entry_->world->BodyChanged(*entry_, false);
}

void Rigidbody::mass(float kilograms) {
    // The floor keeps the mass above zero, because AddForce divides an impulse by it.
    mass_ = std::max(kilograms, 1.0e-6f);
    Changed();
}

void Rigidbody::drag(float perSecond) {
    drag_ = std::max(perSecond, 0.0f);
    Changed();
}

void Rigidbody::angularDrag(float perSecond) {
    angularDrag_ = std::max(perSecond, 0.0f);
    Changed();
}

void Rigidbody::useGravity(bool use) {
    useGravity_ = use;
    Changed();
}

void Rigidbody::isKinematic(bool kinematic) {
    // Switching kinds passes true to BodyChanged, unlike the other setters, so an unchanged value
    // stops here.
    if (isKinematic_ == kinematic)
        return;
    isKinematic_ = kinematic;
    if (entry_)
        entry_->world->BodyChanged(*entry_, true);
}

void Rigidbody::constraints(RigidbodyConstraints frozen) {
    constraints_ = frozen;
    Changed();
}

glm::vec3 Rigidbody::velocity() const {
    BodyEntry* e = Entry();
    return e ? ToGlm(e->world->Body(*e).getLinearVelocity()) : velocity_;
}

void Rigidbody::velocity(const glm::vec3& unitsPerSecond) {
    BodyEntry* e = Entry();
    if (!e) {
        velocity_ = unitsPerSecond;
        return;
    }
    if (isKinematic_)
        return;
    btRigidBody& rb = e->world->Body(*e);
    // The linear factor is zero on frozen axes: (3, 4, 5) with Z frozen becomes (3, 4, 0).
    rb.setLinearVelocity(ToBt(unitsPerSecond) * rb.getLinearFactor());
    // Bullet does not wake a sleeping body when its velocity is set, so it is activated
    // explicitly.
    rb.activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
    BodyEntry* e = Entry();
    return e ? ToGlm(e->world->Body(*e).getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::angularVelocity(const glm::vec3& radiansPerSecond) {
    BodyEntry* e = Entry();
    if (!e) {
        angularVelocity_ = radiansPerSecond;
        return;
    }
    if (isKinematic_)
        return;
    btRigidBody& rb = e->world->Body(*e);
    rb.setAngularVelocity(ToBt(radiansPerSecond) * rb.getAngularFactor());
    rb.activate(true);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (isKinematic_)
        return;
    BodyEntry* e = Entry();
    // A push made after Sleep cancels a sleep still waiting for the body to enter a world.
    sleepRequested_ = false;
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: {
            // An acceleration is multiplied by the mass so that the later division by mass cancels
            // out: 5 units/s^2 on 2 kg is stored as 10 N.
            const glm::vec3 f = mode == ForceMode::Force ? force : force * mass_;
            if (e) {
                e->world->AddForce(*e, f);
            } else {
                pendingForce_ += f;
            }
            break;
        }
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: {
            // An impulse of 6 on 2 kg changes the velocity by 3 at once; VelocityChange is used as
            // given.
            const glm::vec3 dv = mode == ForceMode::Impulse ? force / mass_ : force;
            if (e) {
                btRigidBody& rb = e->world->Body(*e);
                rb.setLinearVelocity(rb.getLinearVelocity() + ToBt(dv) * rb.getLinearFactor());
            } else {
                velocity_ += dv;
            }
            break;
        }
    }
    if (e)
        e->world->Body(*e).activate(true);
}

void Rigidbody::Sleep() {
    BodyEntry* e = Entry();
    if (!e) {
        sleepRequested_ = true;
        // Motion set earlier is dropped, so that the body does not enter the world asleep yet
        // carrying a velocity or force.
        velocity_ = glm::vec3(0.0f);
        angularVelocity_ = glm::vec3(0.0f);
        pendingForce_ = glm::vec3(0.0f);
        return;
    }
    btRigidBody& rb = e->world->Body(*e);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.setActivationState(ISLAND_SLEEPING);
    // Also discards force gathered for the next step.
    e->force = glm::vec3(0.0f);
}

void Rigidbody::WakeUp() {
    // Cleared even outside a world, so that an earlier Sleep is not applied on entry.
    sleepRequested_ = false;
    if (BodyEntry* e = Entry())
        e->world->Body(*e).activate(true);
}

bool Rigidbody::IsSleeping() const {
    BodyEntry* e = Entry();
    return e ? e->world->Body(*e).getActivationState() == ISLAND_SLEEPING : sleepRequested_;
}

}  // namespace engine
