/*
 * Wraps WorldImpl behind the public world class, so that users of the header need no Bullet types.
 * Construction gathers the components that are already enabled; after that, components join and
 * leave through their own OnEnable and OnDisable. The remaining methods forward to the
 * implementation.
 */
#include "engine/physics/physics_world.h"

#include "engine/core/game_object.h"
#include "world_impl.h"

namespace engine {

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings)
    : impl_(std::make_unique<physics_detail::WorldImpl>(*this, settings)) {
    // Components enabled before the world existed join it now.
    for (GameObject* object : engine().AllObjects()) {
        // An object about to be destroyed is passed over even if it is still active.
        if (!object->activeInHierarchy() || object->IsMarkedForDestroy())
            continue;
        for (const auto& component : object->components()) {
            if (!component->isActiveAndEnabled())
                continue;
            // Bodies and colliders enter in object order, then component order, so a collider may
            // be added before the body it belongs to.
            if (auto* body = dynamic_cast<Rigidbody*>(component.get()))
                impl_->Add(*body);
            if (auto* collider = dynamic_cast<Collider*>(component.get()))
                impl_->Add(*collider);
        }
    }
}

// Defined here because unique_ptr needs the complete WorldImpl to delete it, and the header only
// declares that class.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::current() {
    physics_detail::WorldImpl* world = physics_detail::CurrentWorld();
    return world ? &world->owner() : nullptr;
}

void PhysicsWorld::FixedStep(float dt) {
    impl_->Step(dt);
}

const PhysicsSettings& PhysicsWorld::settings() const {
    return impl_->settings();
}

glm::vec3 PhysicsWorld::gravity() const {
    return impl_->gravity();
}

void PhysicsWorld::gravity(const glm::vec3& unitsPerSecondSquared) {
    impl_->gravity(unitsPerSecondSquared);
}

std::uint64_t PhysicsWorld::stepCount() const {
    return impl_->stepCount();
}

int PhysicsWorld::dynamicBodyCount() const {
    return impl_->dynamicBodyCount();
}

int PhysicsWorld::awakeBodyCount() const {
    return impl_->awakeBodyCount();
}

}  // namespace engine
