#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

namespace physics_detail {
struct BodyEntry;
class WorldImpl;
}  // namespace physics_detail

/// Axes of a rigid body held fixed by the solver; any combination of the bits.
enum class RigidbodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

/// Union of constraint bits.
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
/// Intersection of constraint bits.
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
/// True when every bit of `bits` is set in `set`.
constexpr bool HasAll(RigidbodyConstraints set, RigidbodyConstraints bits) {
    return (set & bits) == bits;
}

/// How AddForce applies its vector.
enum class ForceMode {
    Force,           ///< newtons over the next fixed step: velocity change F * dt / m
    Acceleration,    ///< units/s^2 over the next fixed step, mass ignored: velocity change a * dt
    Impulse,         ///< newton-seconds at once: velocity change J / m
    VelocityChange,  ///< units/s at once, mass ignored
};

/// A body moved by the physics world. Its colliders are the ones on its object and on descendants
/// that have no nearer rigid body. The centre of mass is the object's origin. The body writes its
/// placement to the transform after every step; moving the transform from outside teleports it.
/// While the component is disabled or its object inactive the body is out of the world (its colliders
/// are static meanwhile); it comes back at rest.
class Rigidbody : public ComponentOf<Rigidbody> {
  public:
    Rigidbody() = default;
    /// Copies the settings (for Instantiate); velocities and sleep start afresh.
    Rigidbody(const Rigidbody& other);
    Rigidbody& operator=(const Rigidbody&) = delete;
    ~Rigidbody() override;

    /// Mass, kilograms (above zero).
    float mass() const { return mass_; }
    void mass(float kilograms);
    /// Linear drag, 1/s: each step the velocity is divided by (1 + drag * dt).
    float drag() const { return drag_; }
    void drag(float perSecond);
    /// Angular drag, 1/s, applied like drag to the angular velocity.
    float angularDrag() const { return angularDrag_; }
    void angularDrag(float perSecond);
    /// Whether the world's gravity accelerates the body.
    bool useGravity() const { return useGravity_; }
    void useGravity(bool use);
    /// A kinematic body follows its transform and pushes the dynamic bodies it moves into.
    bool isKinematic() const { return isKinematic_; }
    void isKinematic(bool kinematic);
    /// Frozen axes of position and rotation, in world axes.
    RigidbodyConstraints constraints() const { return constraints_; }
    void constraints(RigidbodyConstraints frozen);

    /// Linear velocity, units/s.
    glm::vec3 velocity() const;
    /// Sets the linear velocity (frozen axes stay at zero) and wakes the body.
    void velocity(const glm::vec3& unitsPerSecond);
    /// Angular velocity, radians/s about world axes.
    glm::vec3 angularVelocity() const;
    /// Sets the angular velocity (frozen axes stay at zero) and wakes the body.
    void angularVelocity(const glm::vec3& radiansPerSecond);
    /// Applies a force or velocity change through the body's origin and wakes it; ignored while kinematic.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);

    /// Stops the body until something wakes it: a contact with an awake body, a force, a new velocity.
    void Sleep();
    /// Lets a sleeping body move again.
    void WakeUp();
    /// True while the body sleeps (it does not move and costs almost nothing).
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class physics_detail::WorldImpl;
    void Changed();
    physics_detail::BodyEntry* Entry() const;

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    // Held until the body enters a world.
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 pendingForce_{0.0f};
    bool sleepRequested_ = false;
    physics_detail::BodyEntry* entry_ = nullptr;
};

}  // namespace engine
