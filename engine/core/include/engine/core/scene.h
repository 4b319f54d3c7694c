#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

/// A set of root objects that is loaded, activated and unloaded together.
class Scene {
  public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    /// Objects of an activated scene take part in the frame; a scene being loaded is not yet activated.
    bool activated() const { return activated_; }
    /// Root objects in creation order.
    std::vector<GameObject*> GetRootGameObjects() const;

  private:
    friend class Engine;
    friend class SceneManager;
    std::string name_;
    bool activated_ = false;
};

/// Builds a scene's objects a few at a time so that loading can spread over frames.
class SceneBuilder {
  public:
    virtual ~SceneBuilder() = default;
    /// Builds the next objects into scene; returns false when everything is built.
    virtual bool BuildStep(Scene& scene) = 0;
    /// Share of the work done, 0 to 1.
    virtual float Progress() const = 0;
};

/// The state of a background scene load, as a caller polls it.
struct AsyncOperation {
    /// 0 to 0.9 while loading, 0.9 while waiting for activation, 1 once done.
    float progress = 0.0f;
    /// While false the scene stays built but held back at 0.9.
    bool allowSceneActivation = true;
    bool isDone = false;
};

using SceneFactory = std::function<std::unique_ptr<SceneBuilder>()>;

}  // namespace engine
