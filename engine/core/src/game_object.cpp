/*
 * Holds an object's own state and tells the engine when its activity, components or scene change,
 * so that the engine can update its lists and run hooks.
 */
#include "engine/core/game_object.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

GameObject::GameObject(std::string name, Scene* scene)
    : name_(std::move(name)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    TX_ASSERT(layer >= 0 && layer < 32, "layer index out of range");
    layer_ = layer;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    Engine::Instance().RefreshActive(*this);
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Owner and list entry must be in place before the engine is told, as that may run Awake at
    // once.
    raw->owner_ = this;
    components_.push_back(std::move(component));
    Engine::Instance().OnComponentAttached(*raw);
    return raw;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    Scene* previous = std::exchange(scene_, scene);
    Engine::Instance().OnObjectSceneChanged(*this, previous);
    for (Transform* child : transform_.children())
        child->gameObject().SetSceneRecursive(scene);
}

void GameObject::OnParentChanged() {
    // A child takes its new parent's scene before its active state is worked out, since that state
    // depends on the scene.
    if (Transform* parent = transform_.parent(); parent && parent->gameObject().scene_ != scene_) {
        SetSceneRecursive(parent->gameObject().scene_);
    }
    Engine::Instance().RefreshActive(*this);
}

}  // namespace engine
