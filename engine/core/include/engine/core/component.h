#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <memory>
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Rigidbody;

/// What a contact-begin event tells each side about the other.
struct Collision {
    GameObject* gameObject = nullptr;  ///< the other object (the rigid body's object when it has one)
    Collider* collider = nullptr;      ///< the other collider
    Rigidbody* rigidbody = nullptr;    ///< the other rigid body, if any
    glm::vec3 point{0.0f};             ///< a contact point in world units
};

/// Behaviour attached to a game object. Hooks run on the main thread in the frame order.
class Component : public Object {
  public:
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// Runs a routine that lives as long as this component.
    void StartCoroutine(Routine routine);

    /// A copy for Instantiate; components made with ComponentOf<T> get it from their copy constructor.
    virtual std::unique_ptr<Component> Clone() const = 0;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnDestroy() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    /// The app went to the background (true) or came back (false); see Engine::SetPaused.
    virtual void OnApplicationPause(bool) {}

  protected:
    Component() = default;
    Component(const Component&) : Object() {}

  private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable has run since the last OnDisable
    bool listed_ = false;          // in the engine's creation-order list
    std::size_t updateIndex_ = 0;  // position in the engine's creation-order list
};

/// CRTP base that supplies Clone through the component's copy constructor.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
  public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace engine
