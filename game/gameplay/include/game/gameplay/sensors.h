#pragma once

#include "engine/core/action.h"
#include "engine/core/component.h"

/// The cup's neck sensor: reports balls that pass it and sets off bombs that enter it.
class BoxNeckCollision : public engine::ComponentOf<BoxNeckCollision> {
  public:
    /// Called with true for a coloured ball, false for a grey or blown-out one.
    engine::BasicAction<bool> SphereIn;
    /// Reacts to what entered the volume.
    void OnTriggerEnter(engine::Collider& other) override;
};

/// The floor sensor below the play area: catches everything that falls out.
class SphereEndCollision : public engine::ComponentOf<SphereEndCollision> {
  public:
    /// Called with whether the ball had been counted in the cup.
    engine::BasicAction<bool> SphereEnd;
    /// Reacts to what entered the volume.
    void OnTriggerEnter(engine::Collider& other) override;
};

/// Where balls and bombs leave the structure: they are released from the Z = 0 plane.
class StructureOutCollision : public engine::ComponentOf<StructureOutCollision> {
  public:
    /// Reacts to what entered the volume.
    void OnTriggerEnter(engine::Collider& other) override;
};

namespace engine {
class GameObject;
}

/// The object a trigger's other collider stands for: its rigid body's object when it has one.
engine::GameObject& SensedObject(engine::Collider& other);
