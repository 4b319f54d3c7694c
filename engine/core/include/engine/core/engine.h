#pragma once

#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"

namespace engine {

/// Points of the frame where modules hook in (see the frame order in Engine::RunFrame).
enum class FramePhase { Input, Scheduler, Tween, Render, EndOfFrame };

/// The physics world as the frame loop drives it: one call per fixed step.
class FixedStepper {
  public:
    virtual ~FixedStepper() = default;
    /// Advances by dt seconds and dispatches that step's contact and trigger events.
    virtual void FixedStep(float dt) = 0;
};

/// Owner of every game object and the frame loop.
///
/// A frame: input hooks; Start of new components; fixed physics steps; Update in creation
/// order; scheduler hooks and due timed waits; tween hooks; scene loading; render hooks;
/// end-of-frame hooks, end-of-frame waits, then deferred destroys. While the app is paused a
/// frame does nothing at all.
class Engine {
  public:
    /// Length of one physics step, seconds.
    static constexpr float kFixedDeltaTime = 0.02f;

    static Engine& Instance();
    /// Destroys every object and starts a fresh engine; for test fixtures only.
    static void ResetForTests();
    /// Destroys every object before the program exits, while the rest of it is still alive.
    static void Shutdown();
    ~Engine();

    // Time. Game time is 0 during the first frame and grows by each frame's duration.
    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    std::uint64_t frameCount() const { return frameCount_; }
    void SetMaxFixedStepsPerFrame(int steps) { maxFixedSteps_ = steps; }

    /// Runs one frame of `dt` seconds; while paused, does nothing and game time stands still.
    void RunFrame(float dt);

    // The app's pause: in the background or minimised it neither steps nor keeps time.
    /// True while the app is in the background.
    bool paused() const { return paused_; }
    /// Sends the app to the background (true) or brings it back (false). The platform calls it
    /// from its own events (window minimised, app backgrounded, page hidden); each change is told
    /// to the active and enabled components through OnApplicationPause, in creation order.
    void SetPaused(bool paused);

    // Objects.
    /// A new empty object at the root of the active scene.
    GameObject* CreateGameObject(std::string name = "GameObject");
    /// A new empty object at the root of `scene` (a scene being built, for loaders).
    GameObject* CreateGameObject(std::string name, Scene& scene);
    /// A deep copy of `original` and its subtree, components included, in the active scene
    /// (or under `parent`, keeping the copied local placement).
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    /// A deep copy at the root of `scene` (a scene being built, or the template scene).
    GameObject* Instantiate(const GameObject& original, Scene& scene);
    /// Marks at once, removes at the end of the frame (children go with their parent).
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    /// Keeps a root object alive across scene switches.
    void DontDestroyOnLoad(GameObject* object);
    /// A root object of the active or the persistent scene by name.
    GameObject* FindRoot(std::string_view name) const;
    std::vector<GameObject*> AllObjects() const;

    // Templates: object trees kept outside any running scene, never active in the hierarchy.
    GameObject* CreateTemplateObject(std::string name);
    Scene& templateScene() { return *templates_; }

    // Scenes.
    void RegisterScene(std::string name, SceneFactory factory);
    bool HasScene(const std::string& name) const { return sceneFactories_.count(name) > 0; }
    /// Builds and activates at once; false for an unknown scene or a failed build.
    bool LoadScene(const std::string& name);
    /// Builds over the coming frames; the returned state is polled by the caller.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    Scene* activeScene() const { return active_.get(); }

    // Routines.
    void StartCoroutine(Component& owner, Routine routine);
    std::size_t runningRoutines() const { return routines_.size(); }
    /// Makes room for `count` routines running and waiting at once, so that beginning them takes no
    /// heap memory for the engine's lists.
    void ReserveRoutines(std::size_t count);

    // Frame hooks, run in registration order within their phase.
    int AddHook(FramePhase phase, std::function<void()> hook);
    /// Runs `hook(paused)` on every pause change, after the components have been told; the id is
    /// removed by RemoveHook like a frame hook's.
    int AddPauseHook(std::function<void(bool paused)> hook);
    void RemoveHook(int id);
    void SetPhysics(FixedStepper* stepper) { physics_ = stepper; }

    TagLayerTable& tags() { return tags_; }
    Random& random() { return random_; }
    Clock& clock() { return clock_; }

    // Used by the object model itself.
    void RefreshActive(GameObject& object);
    void OnComponentAttached(Component& component);
    void OnComponentDestroyed(Component& component);
    void OnComponentEnabledChanged(Component& component);
    /// An object moved from `previous` to its present scene (re-parented across scenes).
    void OnObjectSceneChanged(GameObject& object, Scene* previous);
    void AddEndOfFrameWait(std::coroutine_handle<> handle);
    void AddTimedWait(std::coroutine_handle<> handle, float seconds);
    void ForgetRoutine(void* address);

  private:
    Engine();
    struct Hook {
        int id;
        FramePhase phase;
        std::function<void()> fn;
        bool removed = false;
    };
    struct TimedWait {
        std::coroutine_handle<> handle;
        double due;
        std::uint64_t frame;  // the frame it began in; a wait never ends in that frame
    };
    struct LoadingScene {
        std::unique_ptr<Scene> scene;
        std::unique_ptr<SceneBuilder> builder;
        std::shared_ptr<AsyncOperation> operation;
        bool built = false;
    };

    GameObject* NewObject(std::string name, Scene* scene);
    GameObject* CloneTree(const GameObject& original, Scene* scene, Transform* parent);
    void RefreshActiveTree(GameObject& object, bool parentActive);
    void NotifyActive(GameObject& object, bool active);
    void NotifyComponent(Component& component, bool active);
    void RunHooks(FramePhase phase);
    void RunStarts();
    void QueueStart(Component& component);
    static bool StartsBefore(const Handle<Component>& a, const Handle<Component>& b);
    void RunFixedSteps();
    void RunUpdates();
    void RunTimedWaits();
    void RunEndOfFrameWaits();
    void StepSceneLoading();
    void ActivateScene(std::unique_ptr<Scene> scene);
    void RunDestroys();
    void List(Component& component);
    void Unlist(Component& component);
    void Resume(std::coroutine_handle<> handle);
    void KillRoutinesOf(ObjectId owner);
    struct RoutineRecord;
    RoutineRecord* FindRoutine(void* address);
    void DropRoutine(RoutineRecord& record);

    double time_ = 0.0;
    float deltaTime_ = 0.0f;
    std::uint64_t frameCount_ = 0;
    double fixedAccumulator_ = 0.0;
    int maxFixedSteps_ = 5;
    bool paused_ = false;
    bool shuttingDown_ = false;

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> templates_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    // Template objects never take part in a frame, so their components stay off these lists.
    std::vector<Component*> components_;           // creation order; nullptr once destroyed
    std::vector<Handle<Component>> pendingStart_;  // became active and enabled, not started yet
    std::vector<Handle<Component>> startingNow_;   // the pass of RunStarts under way
    bool startPass_ = false;
    std::size_t startPassAt_ = 0;   // the entry of startingNow_ being started
    std::size_t startPassEnd_ = 0;  // components_.size() when the pass began
    bool listsHaveGaps_ = false;    // components_ holds nullptrs to compact
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::vector<GameObject*> destroyingNow_;
    std::vector<Component*> destroyingComponentsNow_;
    std::vector<GameObject*> subtree_;

    std::map<std::string, SceneFactory> sceneFactories_;
    std::unique_ptr<LoadingScene> loading_;
    std::vector<std::unique_ptr<Scene>> retiredScenes_;  // kept until their objects are gone

    // A deque keeps each hook in place while a running hook adds others.
    std::deque<Hook> hooks_;
    struct PauseHook {
        int id;
        std::function<void(bool)> fn;
        bool removed = false;
    };
    std::deque<PauseHook> pauseHooks_;
    int nextHookId_ = 1;
    int runningHooks_ = 0;  // nesting depth of RunHooks
    FixedStepper* physics_ = nullptr;

    struct RoutineRecord {
        ObjectId owner;
        Routine::Handle handle;
    };
    std::vector<RoutineRecord> routines_;  // a few dozen at most: a list beats a map's node per routine
    std::vector<std::coroutine_handle<>> endOfFrameWaits_;
    std::vector<std::coroutine_handle<>> resumingNow_;
    std::vector<TimedWait> timedWaits_;
    std::vector<TimedWait> dueCheckNow_;
    std::vector<TimedWait> notDueYet_;

    TagLayerTable tags_;
    Random random_;
    Clock clock_;
};

/// Shorthands for the one engine.
inline Engine& engine() {
    return Engine::Instance();
}

}  // namespace engine
