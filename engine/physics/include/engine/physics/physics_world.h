#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/engine.h"

namespace engine {

namespace physics_detail {
class WorldImpl;
}

/// How the world simulates; the defaults are tuned for piles of small balls (radius 0.05 to 0.25).
struct PhysicsSettings {
    /// Units/s^2.
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    /// Solver passes per fixed step of 0.02 s; each pass advances 0.02 / substeps seconds. Kinematic
    /// moves happen in the first pass, and events are gathered after the last.
    int substeps = 1;
    /// Sweeps fast bodies so that small balls cannot pass through thin walls.
    bool continuousCollision = true;
    /// A body is swept only in a pass where it would move more than this many times its thinnest
    /// half-size; a slower one cannot skip a wall and is left to the ordinary contacts.
    float continuousMotion = 1.0f;
    /// A sweep stops at static and kinematic colliders, and at a dynamic body only when the two close
    /// faster than this (units/s): a ball falling into a pile stops at its surface instead of sinking into
    /// it, while balls falling together do not clamp one another and jam. -infinity: every dynamic body.
    float continuousClosingSpeed = 2.7f;
    /// A body slower than both thresholds for sleepTime seconds may sleep (units/s, radians/s, s) ...
    float sleepLinearThreshold = 0.8f;
    float sleepAngularThreshold = 5.0f;
    float sleepTime = 0.3f;
    /// ... unless its velocity averaged over the last 0.18 s, or its velocity now against that
    /// mean, is above sleepDrift (units/s):
    /// a ball that starts to roll down a gentle slope or off a cap is slow for a while but keeps going
    /// one way, while a ball settling in a pile only jitters. 0 turns the check off.
    float sleepDrift = 0.05f;
    /// Damping, 1/s, of the spin about the X and Y axes of bodies held in a Z plane with free rotation:
    /// contacts in the plane feed that spin and nothing else takes it away.
    float planarSpinDamping = 10.0f;
    /// Shapes closer than this get a contact before they touch, so resting bodies keep their contacts
    /// instead of losing and regaining them every step (world units).
    float contactMargin = 0.005f;
    /// Contacts are kept until the shapes are this far apart, world units.
    float contactBreakingThreshold = 0.01f;
    /// Extra room around each shape for broadphase pairs, world units.
    float broadphaseMargin = 0.01f;
    /// A contact event begins when the shapes come closer than contactBeginGap and ends once they are
    /// more than contactEndGap apart, world units (resting shapes settle at a gap of about zero).
    float contactBeginGap = 0.001f;
    float contactEndGap = 0.002f;
    /// Constraint solver iterations per pass; fewer let deep piles sink and jitter. On kept ball contacts
    /// 12 hold a pile shallower than 20 did on contacts made afresh every step.
    int solverIterations = 12;
    /// Two balls' contact keeps its impulse from one step to the next, so that the solver starts where it
    /// stopped (Bullet makes it afresh every step): a pile then rests shallower in fewer iterations. Two
    /// balls that would pass into each other within a step get their contact while still apart.
    bool keepSphereContacts = true;
    /// A step in which every body sleeps and nothing moved, changed or was pushed is skipped: Bullet
    /// would only turn over its broadphase's bookkeeping.
    bool skipIdleSteps = true;
};

/// The Bullet world that simulates every enabled collider and rigid body of active objects.
/// Install it with engine().SetPhysics(&world); the engine calls FixedStep once per fixed step.
/// After each step the contact-begin and trigger-enter events of that step are dispatched, ordered by
/// the pair of colliders (the one that entered the world first leads). Each side's collider object
/// receives OnCollisionEnter / OnTriggerEnter on every component (disabled ones too, so that a
/// handler can enable itself), and so does the object of the rigid body it belongs to when that is
/// another object. Collision::gameObject is the other side's rigid body object when it has one.
/// A side whose object a handler deactivated hears nothing more. Events between two triggers, or a
/// trigger and any collider, need a rigid body on one side; contacts need a dynamic (non-kinematic)
/// body on one side. Bullet keeps some settings in process-wide globals; each world sets them again
/// before it steps. When a dynamic body enters a world that holds none, the world starts afresh: the
/// broadphase is reset and every object re-enters in the order it first entered, so that what follows
/// plays out bit for bit as in a new world, however long the world has run.
class PhysicsWorld final : public FixedStepper {
  public:
    /// Takes in the colliders and bodies of active objects that already exist.
    explicit PhysicsWorld(const PhysicsSettings& settings = {});
    /// Detaches every component; uninstall it from the engine first (SetPhysics(nullptr)).
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The most recently created world that is still alive, or nullptr.
    static PhysicsWorld* current();

    /// Steps by dt seconds, writes bodies back to their transforms, then dispatches the step's events.
    void FixedStep(float dt) override;

    /// The settings the world was made with.
    const PhysicsSettings& settings() const;
    /// Units/s^2.
    glm::vec3 gravity() const;
    void gravity(const glm::vec3& unitsPerSecondSquared);
    /// Fixed steps taken so far.
    std::uint64_t stepCount() const;
    /// Dynamic bodies in the world, and how many of them are awake.
    int dynamicBodyCount() const;
    int awakeBodyCount() const;

  private:
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace engine
