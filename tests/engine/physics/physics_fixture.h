/*
 * Sets up a fresh engine and physics world around each test and offers short helpers for building
 * scenes. Ball and Box create objects that carry a Recorder, Step advances the world, and Heard
 * and Body fetch components back for checking. Time passes only when a test calls Step, so objects
 * can be built and configured in full before the first step runs.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reset.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace physics_test {

using namespace engine;

/// Writes down every event its object hears, as the other side's name.
class Recorder : public ComponentOf<Recorder> {
  public:
    std::vector<std::string> contacts;          // Collision::gameObject names
    std::vector<std::string> contactColliders;  // Collision::collider object names
    std::vector<std::string> triggers;          // names of the other collider's object
    void OnCollisionEnter(const Collision& c) override {
        contacts.push_back(c.gameObject->name());
        contactColliders.push_back(c.collider->gameObject().name());
    }
    void OnTriggerEnter(Collider& other) override { triggers.push_back(other.gameObject().name()); }
};

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetProcessState();
        // Settings is called here and not in a constructor, so a derived fixture's override is
        // reached and may read its test parameter.
        world = std::make_unique<PhysicsWorld>(Settings());
        Engine::Instance().SetPhysics(world.get());
    }
    void TearDown() override {
        // The engine holds only a raw pointer to the world, so the reset comes first, while that
        // pointer still refers to a live object.
        engine::ResetProcessState();
        world.reset();
    }
    virtual PhysicsSettings Settings() const { return {}; }

    /// A dynamic ball with a recorder.
    GameObject* Ball(const std::string& name, glm::vec3 position, float radius = 0.07f) {
        GameObject* ball = Engine::Instance().CreateGameObject(name);
        ball->transform().SetLocalPosition(position);
        ball->AddComponent<SphereCollider>()->radius(radius);
        ball->AddComponent<Rigidbody>();
        ball->AddComponent<Recorder>();
        return ball;
    }
    /// A static box with a recorder.
    GameObject* Box(const std::string& name, glm::vec3 position, glm::vec3 size, bool trigger = false) {
        GameObject* box = Engine::Instance().CreateGameObject(name);
        box->transform().SetLocalPosition(position);
        auto* collider = box->AddComponent<BoxCollider>();
        collider->size(size);
        collider->isTrigger(trigger);
        box->AddComponent<Recorder>();
        return box;
    }
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i)
            world->FixedStep(Engine::kFixedDeltaTime);
    }
    // Both accessors dereference without a null check: a Box has a Recorder but no Rigidbody
    // unless the test adds one.
    static Recorder& Heard(GameObject* object) { return *object->GetComponent<Recorder>(); }
    static Rigidbody& Body(GameObject* object) { return *object->GetComponent<Rigidbody>(); }

    std::unique_ptr<PhysicsWorld> world;
};

}  // namespace physics_test
