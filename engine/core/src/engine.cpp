/*
 * Drives the game frame by frame and owns its objects, routines, hooks and scenes. RunFrame is the
 * main path: it advances time, starts and updates components, resumes waiting routines, steps a
 * scene load and last frees what was destroyed. RefreshActive settles an object's active flag
 * after it is created, cloned or moved, which leads to Awake, OnEnable and OnDisable. Destroy only
 * marks and queues, so pointers stay valid until RunDestroys. Hooks may call back into the engine,
 * so loops that run them go by index, over a copy or over a swapped buffer.
 */
#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reset.h"

namespace engine {
namespace {

// Float game time and 1/60 s frames: a due time reached within this margin counts as reached.
constexpr double kTimeEpsilon = 1e-9;

std::unique_ptr<Engine>& Storage() {
    static std::unique_ptr<Engine> instance;
    return instance;
}

// Parents come before their children in the result.
void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (Transform* child : root.transform().children())
        CollectSubtree(child->gameObject(), out);
}

// Walks the live child lists, so visit must not re-parent anything.
template <class Visit>
void ForSubtree(GameObject& root, const Visit& visit) {
    visit(root);
    for (Transform* child : root.transform().children())
        ForSubtree(child->gameObject(), visit);
}

}  // namespace

// The pointer is set only after the constructor returns, so nothing the constructor runs may call
// Instance(). After a Shutdown the next call builds a fresh engine.
Engine& Engine::Instance() {
    auto& instance = Storage();
    if (!instance)
        instance.reset(new Engine());
    return *instance;
}

void Engine::ResetForTests() {
    Shutdown();
}
const ResetHook kResetEngine{ResetStage::Engine, &Engine::ResetForTests};

// Storage is emptied before the old engine is destroyed, so it never holds a half-destroyed one.
void Engine::Shutdown() {
    auto old = std::move(Storage());
    old.reset();
}

Engine::Engine()
    : active_(std::make_unique<Scene>("Main")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")),
      templates_(std::make_unique<Scene>("Templates")) {
    // templates_ is left out: RefreshActiveTree needs an activated scene, so objects there stay
    // inactive and their components get no Awake.
    active_->activated_ = true;
    persistent_->activated_ = true;
}

Engine::~Engine() {
    shuttingDown_ = true;
    // Coroutine frames go first, while the objects their locals may refer to still exist. The wait
    // lists only hold copies of these handles, so they are cleared without a second destroy.
    for (RoutineRecord& record : routines_)
        record.handle.destroy();
    routines_.clear();
    endOfFrameWaits_.clear();
    timedWaits_.clear();
    objects_.clear();
}

// ---- objects ----

GameObject* Engine::NewObject(std::string name, Scene* scene) {
    // The list holds owning pointers, so a GameObject keeps its address when the list grows.
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(std::move(name), scene)));
    return objects_.back().get();
}

GameObject* Engine::CreateGameObject(std::string name) {
    return CreateGameObject(std::move(name), *active_);
}

GameObject* Engine::CreateGameObject(std::string name, Scene& scene) {
    GameObject* object = NewObject(std::move(name), &scene);
    RefreshActive(*object);
    return object;
}

GameObject* Engine::CreateTemplateObject(std::string name) {
    return NewObject(std::move(name), templates_.get());
}

// Links the copy straight into the parent's children instead of re-parenting it, so no component
// wakes while the tree is half built. The caller must call RefreshActive on the returned root
// afterwards. Components are attached before the children are cloned, which puts a parent's
// components ahead of its children's in update order.
GameObject* Engine::CloneTree(const GameObject& original, Scene* scene, Transform* parent) {
    GameObject* copy = NewObject(original.name_, scene);
    copy->tag_ = original.tag_;
    copy->layer_ = original.layer_;
    copy->activeSelf_ = original.activeSelf_;
    Transform& t = copy->transform_;
    t.localPosition_ = original.transform_.localPosition_;
    t.localRotation_ = original.transform_.localRotation_;
    t.localScale_ = original.transform_.localScale_;
    if (parent) {
        t.parent_ = parent;
        parent->children_.push_back(&t);
    }
    for (const auto& component : original.components_) {
        if (component->IsMarkedForDestroy())
            continue;
        auto clone = component->Clone();
        // Set before Attach, so that the engine sees the right state when it is told of the
        // component.
        clone->enabled_ = component->enabled_;
        copy->Attach(std::move(clone));
    }
    for (const Transform* child : original.transform_.children_) {
        if (!child->owner_->IsMarkedForDestroy())
            CloneTree(*child->owner_, scene, &t);
    }
    return copy;
}

// The copy joins its parent's scene, or the active scene without a parent. Awake and OnEnable run
// inside RefreshActive, so they have finished before the caller gets the pointer.
GameObject* Engine::Instantiate(const GameObject& original, Transform* parent) {
    Scene* scene = parent ? parent->gameObject().scene_ : active_.get();
    GameObject* copy = CloneTree(original, scene, parent);
    RefreshActive(*copy);
    return copy;
}

GameObject* Engine::Instantiate(const GameObject& original, Scene& scene) {
    GameObject* copy = CloneTree(original, &scene, nullptr);
    RefreshActive(*copy);
    return copy;
}

// Marks the whole subtree at once, so lookups such as FindRoot skip it from now on, and leaves the
// hooks and the freeing to RunDestroys. A repeated call finds the mark and does nothing.
void Engine::Destroy(GameObject* object) {
    if (!object || object->markedForDestroy_)
        return;
    ForSubtree(*object, [](GameObject& o) {
        o.markedForDestroy_ = true;
        for (auto& c : o.components_)
            c->markedForDestroy_ = true;
    });
    // Only the top object is queued; RunDestroys collects the rest of the subtree from it.
    destroyObjects_.push_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->markedForDestroy_)
        return;
    component->markedForDestroy_ = true;
    destroyComponents_.push_back(component);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object)
        return;
    // The whole tree moves, not just the object given, since a child shares its root's scene.
    GameObject& root = object->transform().root().gameObject();
    if (root.scene_ == templates_.get())
        return;
    root.SetSceneRecursive(persistent_.get());
    RefreshActive(root);
}

// Returns the first match in creation order. Inactive objects are found too; children, templates
// and objects marked for destruction are not.
GameObject* Engine::FindRoot(std::string_view name) const {
    for (const auto& o : objects_) {
        if (!o->markedForDestroy_ && !o->transform_.parent_ && o->name_ == name &&
            (o->scene_ == active_.get() || o->scene_ == persistent_.get())) {
            return o.get();
        }
    }
    return nullptr;
}

// A snapshot that also holds templates and objects already marked for destruction, so callers
// filter for themselves. Its pointers last until RunDestroys frees the objects.
std::vector<GameObject*> Engine::AllObjects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (const auto& o : objects_)
        out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (GameObject* o : Engine::Instance().AllObjects()) {
        if (o->scene() == this && !o->transform().parent() && !o->IsMarkedForDestroy())
            roots.push_back(o);
    }
    return roots;
}

// ---- activation ----

void Engine::RefreshActive(GameObject& object) {
    // Relies on the parent's stored flag being up to date, and does not climb further. A root
    // takes its scene's state instead.
    const Transform* parent = object.transform_.parent_;
    const bool parentActive =
        parent ? parent->owner_->activeInHierarchy_ : (object.scene_ && object.scene_->activated_);
    RefreshActiveTree(object, parentActive);
}

namespace {

// The children still to visit in the walks of RefreshActiveTree under way.
std::vector<Transform*>& ActiveWalk() {
    static std::vector<Transform*> walk;
    return walk;
}

}  // namespace

// Hooks run only where the flag changes, but the walk goes on into the children regardless, so a
// child whose own flag is out of date is still put right.
void Engine::RefreshActiveTree(GameObject& object, bool parentActive) {
    const bool active = parentActive && object.activeSelf_ && object.scene_ && object.scene_->activated_;
    if (active != object.activeInHierarchy_) {
        object.activeInHierarchy_ = active;
        NotifyActive(object, active);
    }
    // Hooks may re-parent; walk a copy, kept on a stack shared by every walk so that its memory is reused.
    std::vector<Transform*>& walk = ActiveWalk();
    // Positions rather than iterators, because nested walks append to the same vector and may move
    // its storage. With two children here the walk holds slots 0 and 1; a first child with three
    // of its own uses slots 2 to 4 and shrinks the vector back to 2 before the second is visited.
    const std::size_t begin = walk.size();
    walk.insert(walk.end(), object.transform_.children_.begin(), object.transform_.children_.end());
    const std::size_t end = walk.size();
    // The flag is read again for each child, as a hook may have switched this object off
    // meanwhile.
    for (std::size_t i = begin; i < end; ++i)
        RefreshActiveTree(*walk[i]->owner_, object.activeInHierarchy_);
    walk.resize(begin);
}

void Engine::NotifyActive(GameObject& object, bool active) {
    // The size is read each time because a hook may attach components. One already notified on
    // attaching is met again here, and its flags make the second call do nothing.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        NotifyComponent(*object.components_[i], active && object.activeInHierarchy_);
    }
}

// Awake runs once in a component's life, even if it is disabled. OnEnable and OnDisable alternate
// through enableNotified_, which is changed before the hook is called so that a nested call cannot
// repeat it.
void Engine::NotifyComponent(Component& c, bool active) {
    if (active) {
        if (!c.awoken_) {
            c.awoken_ = true;
            c.Awake();
        }
        // Checked after Awake, which may have disabled the component or deactivated its object.
        if (c.enabled_ && !c.enableNotified_ && c.owner_->activeInHierarchy_) {
            c.enableNotified_ = true;
            if (!c.started_)
                QueueStart(c);
            c.OnEnable();
        }
    } else if (c.enableNotified_) {
        c.enableNotified_ = false;
        c.OnDisable();
    }
}

// Listing comes before notifying, since QueueStart places the component by its updateIndex_.
void Engine::OnComponentAttached(Component& component) {
    if (component.owner_->scene_ != templates_.get())
        List(component);
    if (component.owner_->activeInHierarchy_)
        NotifyComponent(component, true);
}

void Engine::List(Component& component) {
    component.listed_ = true;
    component.updateIndex_ = components_.size();
    components_.push_back(&component);
}

// Leaves a null in the slot instead of erasing it, so loops under way keep their places and no
// other index shifts. After unlisting index 1 of four, the last two keep indices 2 and 3 until
// RunDestroys closes the gap and makes them 1 and 2.
void Engine::Unlist(Component& component) {
    if (!component.listed_)
        return;
    component.listed_ = false;
    if (component.updateIndex_ < components_.size() && components_[component.updateIndex_] == &component) {
        components_[component.updateIndex_] = nullptr;
        listsHaveGaps_ = true;
    }
}

void Engine::OnObjectSceneChanged(GameObject& object, Scene* previous) {
    const bool wasTemplate = previous == templates_.get();
    const bool isTemplate = object.scene_ == templates_.get();
    // Only crossing the border of the template scene matters, as components are listed everywhere
    // else.
    if (wasTemplate == isTemplate)
        return;
    for (auto& c : object.components_) {
        if (isTemplate)
            Unlist(*c);
        else if (!c->listed_)
            List(*c);
    }
}

// On an inactive object nothing happens yet; enabled_ is read when the object next becomes active.
void Engine::OnComponentEnabledChanged(Component& component) {
    if (!component.owner_->activeInHierarchy_)
        return;
    NotifyComponent(component, component.enabled_);
}

void Engine::OnComponentDestroyed(Component& component) {
    Unlist(component);
}

// ---- frame ----

void Engine::RunFrame(float dt) {
    // A paused app resumes where it stopped: nothing may catch up on the time it was away.
    if (paused_)
        return;
    // The first frame runs at the starting time, though its dt still counts for deltaTime_ and the
    // fixed steps.
    if (frameCount_ > 0)
        time_ += dt;
    deltaTime_ = dt;
    clock_.SetGameTime(time_);

    // The order below matters: Start comes before a component's first Update, routines resume
    // after the updates, and destruction is last so that objects destroyed during the frame can
    // still be reached until its end.
    RunHooks(FramePhase::Input);
    RunStarts();
    RunFixedSteps();
    RunUpdates();
    RunHooks(FramePhase::Scheduler);
    RunTimedWaits();
    RunHooks(FramePhase::Tween);
    StepSceneLoading();
    RunHooks(FramePhase::Render);
    RunHooks(FramePhase::EndOfFrame);
    RunEndOfFrameWaits();
    RunDestroys();
    // Counted last, so waits begun anywhere in this frame carry its number and cannot come due
    // within it.
    ++frameCount_;
}

void Engine::SetPaused(bool paused) {
    if (paused == paused_)
        return;
    // Set before the handlers run, so they already see the new state.
    paused_ = paused;
    // Handlers may create or destroy components; tell the ones there were when it happened.
    std::vector<Handle<Component>> listeners;
    for (Component* c : components_) {
        if (c && !c->markedForDestroy_ && c->isActiveAndEnabled())
            listeners.emplace_back(c);
    }
    for (auto& handle : listeners) {
        // Looked up and tested again, as an earlier handler may have destroyed or disabled it.
        Component* c = handle.get();
        if (c && !c->markedForDestroy_ && c->isActiveAndEnabled())
            c->OnApplicationPause(paused);
    }
    // By index: a hook may add hooks (the deque keeps the running one in place) or remove them.
    for (std::size_t i = 0; i < pauseHooks_.size(); ++i) {
        if (!pauseHooks_[i].removed)
            pauseHooks_[i].fn(paused);
    }
    // RemoveHook only flags pause hooks; this is where they leave the deque.
    std::erase_if(pauseHooks_, [](const PauseHook& h) { return h.removed; });
}

void Engine::RunHooks(FramePhase phase) {
    // A count rather than a flag, so that with nested passes only the outermost erases hooks.
    ++runningHooks_;
    // The size is read each time, so a hook added during the pass for the same phase still runs in
    // it.
    for (std::size_t i = 0; i < hooks_.size(); ++i) {
        if (hooks_[i].phase != phase || hooks_[i].removed)
            continue;
        hooks_[i].fn();  // hooks it adds go to the back of the deque, leaving this one in place
    }
    // Removals during a pass only flag the hook, so no later hook loses its turn.
    if (--runningHooks_ == 0)
        std::erase_if(hooks_, [](const Hook& h) { return h.removed; });
}

// Hooks of both kinds draw their ids from one counter, so an id given to RemoveHook matches one
// hook at most.
int Engine::AddHook(FramePhase phase, std::function<void()> hook) {
    hooks_.push_back({nextHookId_, phase, std::move(hook)});
    return nextHookId_++;
}

int Engine::AddPauseHook(std::function<void(bool paused)> hook) {
    pauseHooks_.push_back({nextHookId_, std::move(hook)});
    return nextHookId_++;
}

void Engine::RemoveHook(int id) {
    for (Hook& h : hooks_) {
        if (h.id == id)
            h.removed = true;
    }
    for (PauseHook& h : pauseHooks_) {
        if (h.id == id)
            h.removed = true;
    }
    // Not during a pass: a hook may be removing itself, and erasing it would destroy the function
    // being run.
    if (runningHooks_ == 0)
        std::erase_if(hooks_, [](const Hook& h) { return h.removed; });
}

// Creation order; handles of components gone since they were queued sort last.
bool Engine::StartsBefore(const Handle<Component>& a, const Handle<Component>& b) {
    // Two dead handles compare equal, which keeps this a valid ordering for sort and upper_bound.
    const Component* x = a.get();
    const Component* y = b.get();
    return x && (!y || x->updateIndex_ < y->updateIndex_);
}

// Only a component that has become active and enabled waits for Start: one that never runs
// (a template's, an inactive screen's) costs the frame nothing.
void Engine::QueueStart(Component& component) {
    // One made before the pass under way, whose turn in it has not come, starts in that pass.
    if (startPass_ && component.listed_ && component.updateIndex_ < startPassEnd_ &&
        component.updateIndex_ > startingNow_[startPassAt_]->updateIndex_) {
        // Searches only behind the current place, so the turn under way is not disturbed. If the
        // pass holds update indices 2, 5 and 9 and is at 2, enabling the component with index 7
        // makes it 2, 5, 7, 9.
        const auto later = startingNow_.begin() + static_cast<std::ptrdiff_t>(startPassAt_ + 1);
        const Handle<Component> handle(&component);
        startingNow_.insert(std::upper_bound(later, startingNow_.end(), handle, StartsBefore), handle);
        return;
    }
    // Components made during the pass, or whose turn in it has passed, wait for the next frame.
    pendingStart_.emplace_back(&component);
}

void Engine::RunStarts() {
    if (pendingStart_.empty())
        return;
    // Leaves pendingStart_ empty to gather the next frame's components while this pass runs.
    startingNow_.swap(pendingStart_);
    std::sort(startingNow_.begin(), startingNow_.end(), StartsBefore);
    startPass_ = true;
    // Components made by a Start get an index at or past this mark, which is how QueueStart tells
    // them apart.
    startPassEnd_ = components_.size();
    for (startPassAt_ = 0; startPassAt_ < startingNow_.size(); ++startPassAt_) {
        Component* c = startingNow_[startPassAt_].get();
        // One disabled again before its turn is queued anew when it is next enabled.
        if (!c || c->markedForDestroy_ || c->started_ || !c->isActiveAndEnabled())
            continue;
        // Set before Start, so switching off and on inside it does not queue the component again.
        // It also drops the second entry of one that was toggled before the pass.
        c->started_ = true;
        c->Start();
    }
    startPass_ = false;
    startingNow_.clear();
}

// Unused time carries over to the next frame. With a step of 0.02 s, a 0.05 s frame would run two
// steps and keep 0.01 s. The margin can leave the remainder a hair below zero, which the next
// frame absorbs.
void Engine::RunFixedSteps() {
    fixedAccumulator_ += deltaTime_;
    int steps = 0;
    while (fixedAccumulator_ + kTimeEpsilon >= kFixedDeltaTime && steps < maxFixedSteps_) {
        if (physics_)
            physics_->FixedStep(kFixedDeltaTime);
        fixedAccumulator_ -= kFixedDeltaTime;
        ++steps;
    }
    // A frame far longer than the step cap drops the backlog instead of spiralling.
    if (fixedAccumulator_ >= kFixedDeltaTime)
        fixedAccumulator_ = 0.0;
}

void Engine::RunUpdates() {
    // Read the size each time: components created during Update join next frame, after Start.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // Null once its component has been unlisted, until RunDestroys closes the gap.
        Component* c = components_[i];
        if (c && c->started_ && !c->markedForDestroy_ && c->isActiveAndEnabled())
            c->Update();
    }
}

// ---- routines ----

void Engine::StartCoroutine(Component& owner, Routine routine) {
    if (routine.done())
        return;
    // Release hands the coroutine frame to the engine, which must destroy it. The owner is kept by
    // id, so Resume can tell when it is gone.
    routines_.push_back({owner.id(), routine.Release()});
}

// The lists that swap with the wait lists need the same room, since each buffer takes its turn as
// the one being filled.
void Engine::ReserveRoutines(std::size_t count) {
    routines_.reserve(count);
    endOfFrameWaits_.reserve(count);
    resumingNow_.reserve(count);
    timedWaits_.reserve(count);
    dueCheckNow_.reserve(count);
    notDueYet_.reserve(count);
}

// A short list searched from its end: the routines resumed most are the ones begun last.
Engine::RoutineRecord* Engine::FindRoutine(void* address) {
    for (std::size_t i = routines_.size(); i-- > 0;) {
        if (routines_[i].handle.address() == address)
            return &routines_[i];
    }
    return nullptr;
}

// Fills the hole with the last record, so order is not kept and the reference then names another
// routine or none. Any waits on the handle must be gone by now, as the frame is destroyed.
void Engine::DropRoutine(RoutineRecord& record) {
    record.handle.destroy();
    record = routines_.back();
    routines_.pop_back();
}

void Engine::AddEndOfFrameWait(std::coroutine_handle<> handle) {
    endOfFrameWaits_.push_back(handle);
}

// Keeps the frame number so that even a wait of 0 seconds begun in frame 10 resumes in frame 11 at
// the earliest.
void Engine::AddTimedWait(std::coroutine_handle<> handle, float seconds) {
    timedWaits_.push_back({handle, time_ + static_cast<double>(seconds), frameCount_});
}

// Does not search the buffers of a wait pass under way, so it belongs outside those passes, as in
// RunDestroys.
void Engine::ForgetRoutine(void* address) {
    std::erase_if(endOfFrameWaits_, [address](auto h) { return h.address() == address; });
    std::erase_if(timedWaits_, [address](const TimedWait& w) { return w.handle.address() == address; });
}

void Engine::KillRoutinesOf(ObjectId owner) {
    for (std::size_t i = 0; i < routines_.size();) {
        if (routines_[i].owner == owner) {
            // The index stays put after a drop, because another record has moved into this slot.
            ForgetRoutine(routines_[i].handle.address());
            DropRoutine(routines_[i]);
        } else {
            ++i;
        }
    }
}

void Engine::Resume(std::coroutine_handle<> handle) {
    void* address = handle.address();
    // A handle without a record has no known owner and is simply resumed. One whose owner is gone
    // is destroyed instead of run.
    if (RoutineRecord* record = FindRoutine(address)) {
        if (!detail::ObjectRegistry::Get().Find(record->owner)) {
            DropRoutine(*record);
            return;
        }
    }
    handle.resume();
    // Looked up again: the routine may have begun or ended others.
    if (RoutineRecord* record = FindRoutine(address); record && record->handle.done())
        DropRoutine(*record);
}

void Engine::RunTimedWaits() {
    // The buffers swap rather than move so that their capacity stays for the next frame.
    dueCheckNow_.swap(timedWaits_);
    // By index: a routine resumed here may reserve room in these lists.
    for (std::size_t i = 0; i < dueCheckNow_.size(); ++i) {
        // Copied, since the resumed routine may reserve room and move the list's storage.
        const TimedWait w = dueCheckNow_[i];
        // The margin lets a wait due at 1.0 resume when time_ has reached only 0.9999999999.
        if (w.frame < frameCount_ && time_ + kTimeEpsilon >= w.due) {
            Resume(w.handle);
        } else {
            notDueYet_.push_back(w);
        }
    }
    dueCheckNow_.clear();
    // Waits begun during this pass come after the ones still pending.
    notDueYet_.insert(notDueYet_.end(), timedWaits_.begin(), timedWaits_.end());
    // If A was due and waits again while B is still pending, the list ends up as B, then A.
    timedWaits_.swap(notDueYet_);
    notDueYet_.clear();
}

void Engine::RunEndOfFrameWaits() {
    // A routine that waits for the end of frame again lands in the emptied list and resumes next
    // frame, not in this loop.
    resumingNow_.swap(endOfFrameWaits_);
    // By index: a routine resumed here may reserve room in these lists.
    for (std::size_t i = 0; i < resumingNow_.size(); ++i)
        Resume(resumingNow_[i]);
    resumingNow_.clear();
}

// ---- scenes ----

void Engine::RegisterScene(std::string name, SceneFactory factory) {
    sceneFactories_[std::move(name)] = std::move(factory);
}

// Runs all build steps within this call. The new scene is not activated until ActivateScene, so
// what is built into it stays asleep until it is complete. The active scene is left alone when the
// name is unknown or the factory gives no builder.
bool Engine::LoadScene(const std::string& name) {
    auto it = sceneFactories_.find(name);
    if (it == sceneFactories_.end())
        return false;
    auto builder = it->second();
    if (!builder)
        return false;
    auto scene = std::make_unique<Scene>(name);
    while (builder->BuildStep(*scene)) {
    }
    ActivateScene(std::move(scene));
    return true;
}

// Builds nothing yet; StepSceneLoading does the work from the next time it runs. Returns null when
// the scene cannot be loaded, so callers must check.
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name) {
    auto operation = std::make_shared<AsyncOperation>();
    auto it = sceneFactories_.find(name);
    auto builder = it == sceneFactories_.end() ? nullptr : it->second();
    if (!builder) {
        log::Error("scene '" + name + "' cannot be loaded");
        return nullptr;
    }
    loading_ = std::make_unique<LoadingScene>();
    loading_->scene = std::make_unique<Scene>(name);
    loading_->builder = std::move(builder);
    loading_->operation = operation;
    return operation;
}

void Engine::StepSceneLoading() {
    if (!loading_)
        return;
    LoadingScene& l = *loading_;
    // One build step per frame. Building fills the first 0.9 of the progress, so a builder half
    // done reports 0.45, and the last 0.1 comes with activation.
    if (!l.built) {
        l.built = !l.builder->BuildStep(*l.scene);
        l.operation->progress = l.built ? 0.9f : std::min(0.9f, 0.9f * l.builder->Progress());
    }
    if (l.built && l.operation->allowSceneActivation) {
        // Taken out before loading_ is reset, which also ends the use of l. Resetting comes before
        // activation so that a load begun by an Awake is not wiped afterwards.
        auto operation = l.operation;
        auto scene = std::move(l.scene);
        loading_.reset();
        ActivateScene(std::move(scene));
        operation->progress = 1.0f;
        operation->isDone = true;
    }
}

void Engine::ActivateScene(std::unique_ptr<Scene> scene) {
    for (GameObject* root : active_->GetRootGameObjects())
        Destroy(root);
    // Kept alive because the old objects still point to this scene until RunDestroys frees them.
    retiredScenes_.push_back(std::move(active_));
    // Switched before the refresh, so that objects created by an Awake go into the new scene.
    active_ = std::move(scene);
    active_->activated_ = true;
    for (GameObject* root : active_->GetRootGameObjects())
        RefreshActive(*root);
}

// ---- destroy ----

void Engine::RunDestroys() {
    const bool destroyed = !destroyObjects_.empty() || !destroyComponents_.empty();
    // Repeats because OnDisable and OnDestroy may destroy more; that is handled in the same frame.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        destroyingComponentsNow_.swap(destroyComponents_);
        for (Component* c : destroyingComponentsNow_) {
            if (c->owner_->markedForDestroy_)
                continue;  // goes with its object
            if (c->enableNotified_) {
                c->enableNotified_ = false;
                c->OnDisable();
            }
            c->OnDestroy();
            // After OnDestroy, so routines started there are ended too.
            KillRoutinesOf(c->id());
            // Must come before the erase below, which frees the component.
            OnComponentDestroyed(*c);
            auto& list = c->owner_->components_;
            std::erase_if(list, [c](const auto& p) { return p.get() == c; });
        }
        destroyingComponentsNow_.clear();

        destroyingNow_.swap(destroyObjects_);
        for (GameObject* root : destroyingNow_) {
            // The parent may live on and must not keep a pointer to a freed child. It also keeps a
            // child queued before its parent from being collected a second time.
            root->transform_.DetachFromParent();
            subtree_.clear();
            CollectSubtree(*root, subtree_);
            // The whole subtree is disabled before the first OnDestroy runs.
            for (GameObject* o : subtree_) {
                for (auto& c : o->components_) {
                    if (c->enableNotified_) {
                        c->enableNotified_ = false;
                        c->OnDisable();
                    }
                }
            }
            for (GameObject* o : subtree_) {
                // By index, since OnDestroy may attach components and move the list.
                for (std::size_t i = 0; i < o->components_.size(); ++i) {
                    Component& c = *o->components_[i];
                    c.OnDestroy();
                    KillRoutinesOf(c.id());
                    OnComponentDestroyed(c);
                }
            }
        }
        destroyingNow_.clear();
    }
    subtree_.clear();
    // Freed only once both queues are empty, because queued components and subtree_ point into
    // these objects.
    if (destroyed)
        std::erase_if(objects_, [](const auto& o) { return o->markedForDestroy_; });
    // Closes the gaps in order, so the update order of the remaining components does not change.
    if (listsHaveGaps_) {
        std::erase_if(components_, [](Component* c) { return c == nullptr; });
        for (std::size_t i = 0; i < components_.size(); ++i)
            components_[i]->updateIndex_ = i;
        listsHaveGaps_ = false;
    }
    // Last, as the objects freed above pointed to these scenes.
    retiredScenes_.clear();
}

}  // namespace engine
