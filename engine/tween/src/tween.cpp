#include "engine/tween/tween.h"

#include <cmath>
#include <functional>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/render/material.h"
#include "engine/ui/graphic.h"

namespace engine::tween {
namespace detail {

struct TweenState {
    const void* target = nullptr;
    ObjectId owner;               // the game object of a transform or component target
    Handle<GameObject> link;      // an object whose life it shares, if any
    std::function<bool()> alive;  // the target still exists
    // A target kept by shared ownership (a material) is watched here rather than by `alive`, so that
    // the function needs no memory of its own.
    std::weak_ptr<const void> shared;
    bool watchesShared = false;
    // Sets the value at eased progress p; a transform's tween keeps its ends here rather than in
    // the function, so that the function needs no memory of its own.
    std::function<void(const TweenState&, float)> apply;
    glm::vec4 from{0.0f};
    glm::vec4 to{0.0f};
    double startTime = 0.0;
    float duration = 0.0f;
    Ease ease = kDefaultEase;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Action onComplete;
    bool killed = false;
};

}  // namespace detail

namespace {

using detail::TweenState;

// Game time sums float frame durations; a tween whose end is this close counts as ended.
constexpr double kEndEpsilon = 1e-6;

// Tweens start by the hundred when balls pour; their states come from blocks kept for reuse.
template <class T>
struct Recycling {
    using value_type = T;
    Recycling() = default;
    template <class U>
    Recycling(const Recycling<U>&) {}
    static std::vector<void*>& Idle() {
        // Never destroyed: tween states held by statics may go during exit.
        static auto* idle = new std::vector<void*>();
        return *idle;
    }
    T* allocate(std::size_t n) {
        if (n != 1 || Idle().empty())
            return static_cast<T*>(::operator new(n * sizeof(T)));
        void* block = Idle().back();
        Idle().pop_back();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t n) {
        if (n == 1)
            Idle().push_back(p);
        else
            ::operator delete(p);
    }
    friend bool operator==(const Recycling&, const Recycling&) { return true; }
};

struct State {
    std::vector<std::shared_ptr<TweenState>> tweens;
    std::weak_ptr<int> hookToken;
};

State& GetState() {
    static State state;
    return state;
}

// The end value exactly at the end, whatever the rounding of from + (to - from); eases that
// overshoot pass 1 on the way.
template <class V>
V Lerp(const V& from, const V& to, float p) {
    return p == 1.0f ? to : from + (to - from) * p;
}

// Returns true when the tween has played its last loop.
bool Advance(TweenState& t, double now) {
    const double elapsed = now - t.startTime;
    const bool endless = t.loops < 0;
    const double total = endless ? 0.0 : static_cast<double>(t.duration) * t.loops;
    if (t.duration <= 0.0f || (!endless && elapsed + kEndEpsilon >= total)) {
        // A tween of no length, even an endless one, ends at once on its end value.
        const int lastLeg = std::max(t.loops, 1) - 1;
        const bool endsForward = t.loopType == LoopType::Restart || lastLeg % 2 == 0;
        t.apply(t, endsForward ? 1.0f : 0.0f);
        return true;
    }
    const double legs = elapsed / t.duration;
    const double leg = std::floor(legs);
    const float local = static_cast<float>(legs - leg);
    const bool forward = t.loopType == LoopType::Restart || static_cast<long long>(leg) % 2 == 0;
    t.apply(t, Evaluate(t.ease, forward ? local : 1.0f - local));
    return false;
}

void RunTweenPhase() {
    State& s = GetState();
    const double now = engine::engine().time();
    // Completions may start tweens; those join this pass and show their start values.
    for (std::size_t i = 0; i < s.tweens.size(); ++i) {
        const std::shared_ptr<TweenState> t = s.tweens[i];
        if (t->killed)
            continue;
        if (!t->alive() || (t->watchesShared && t->shared.expired()) ||
            (t->link.id() != ObjectId{} && !t->link)) {
            t->killed = true;
            continue;
        }
        if (Advance(*t, now)) {
            t->killed = true;
            Action complete = std::move(t->onComplete);
            t->onComplete = Action();
            complete();
        }
    }
    std::erase_if(s.tweens, [](const std::shared_ptr<TweenState>& t) { return t->killed; });
}

void Install() {
    State& s = GetState();
    if (!s.hookToken.expired())
        return;
    s.tweens.clear();  // tweens of an engine that is gone
    auto token = std::make_shared<int>(0);
    s.hookToken = token;
    engine::engine().AddHook(FramePhase::Tween, [token] {
        if (GetState().hookToken.lock() == token)
            RunTweenPhase();
    });
}

Tweener Start(const void* target, ObjectId owner, std::function<bool()> alive,
              std::function<void(const TweenState&, float)> apply, float duration, glm::vec4 from = {},
              glm::vec4 to = {}) {
    Install();
    auto t = std::allocate_shared<TweenState>(Recycling<TweenState>());
    t->target = target;
    t->owner = owner;
    t->alive = std::move(alive);
    t->apply = std::move(apply);
    t->from = from;
    t->to = to;
    t->startTime = engine::engine().time();
    t->duration = duration;
    GetState().tweens.push_back(t);
    return Tweener(t);
}

// A transform's values as a tween keeps them, and back.
glm::vec4 Kept(float v) {
    return glm::vec4(v, 0.0f, 0.0f, 0.0f);
}
glm::vec4 Kept(glm::vec3 v) {
    return glm::vec4(v, 0.0f);
}
template <class V>
V Unkept(glm::vec4 v) {
    if constexpr (std::is_same_v<V, float>)
        return v.x;
    else
        return glm::vec3(v);
}

template <class V, class Get, class Set>
Tweener TransformTween(Transform& target, V to, float duration, Get get, Set set) {
    const Handle<GameObject> object(&target.gameObject());
    return Start(
        &target, object.id(), [object] { return static_cast<bool>(object); },
        [set](const TweenState& t, float p) {
            auto* o = static_cast<GameObject*>(engine::detail::ObjectRegistry::Get().Find(t.owner));
            if (o)
                set(o->transform(), Lerp(Unkept<V>(t.from), Unkept<V>(t.to), p));
        },
        duration, Kept(get(target)), Kept(to));
}

int KillWhere(const std::function<bool(const TweenState&)>& match) {
    int killed = 0;
    for (const auto& t : GetState().tweens) {
        if (!t->killed && match(*t)) {
            t->killed = true;
            ++killed;
        }
    }
    return killed;
}

}  // namespace

Tweener& Tweener::SetEase(Ease ease) {
    if (auto s = state_.lock())
        s->ease = ease;
    return *this;
}

Tweener& Tweener::SetLoops(int loops, LoopType type) {
    if (auto s = state_.lock()) {
        s->loops = loops < 0 ? -1 : std::max(loops, 1);
        s->loopType = type;
    }
    return *this;
}

Tweener& Tweener::OnComplete(Action action) {
    if (auto s = state_.lock())
        s->onComplete = std::move(action);
    return *this;
}

Tweener& Tweener::SetLink(GameObject& object) {
    if (auto s = state_.lock())
        s->link = Handle<GameObject>(&object);
    return *this;
}

void Tweener::Kill() {
    if (auto s = state_.lock())
        s->killed = true;
}

bool Tweener::IsActive() const {
    auto s = state_.lock();
    return s && !s->killed;
}

Tweener LocalMove(Transform& target, glm::vec3 to, float duration) {
    return TransformTween(
        target, to, duration, [](const Transform& t) { return t.localPosition(); },
        [](Transform& t, glm::vec3 v) { t.SetLocalPosition(v); });
}

Tweener LocalMoveX(Transform& target, float to, float duration) {
    return TransformTween(
        target, to, duration, [](const Transform& t) { return t.localPosition().x; },
        [](Transform& t, float x) {
            glm::vec3 p = t.localPosition();
            p.x = x;
            t.SetLocalPosition(p);
        });
}

Tweener LocalMoveY(Transform& target, float to, float duration) {
    return TransformTween(
        target, to, duration, [](const Transform& t) { return t.localPosition().y; },
        [](Transform& t, float y) {
            glm::vec3 p = t.localPosition();
            p.y = y;
            t.SetLocalPosition(p);
        });
}

Tweener Scale(Transform& target, glm::vec3 to, float duration) {
    return TransformTween(
        target, to, duration, [](const Transform& t) { return t.localScale(); },
        [](Transform& t, glm::vec3 v) { t.SetLocalScale(v); });
}

Tweener Scale(Transform& target, float to, float duration) {
    return Scale(target, glm::vec3(to), duration);
}

Tweener Color(Graphic& target, glm::vec4 to, float duration) {
    const Handle<Graphic> graphic(&target);
    const glm::vec4 from = target.color();
    return Start(
        &target, target.gameObject().id(), [graphic] { return static_cast<bool>(graphic); },
        [graphic, from, to](const TweenState&, float p) {
            if (Graphic* g = graphic.get())
                g->SetColor(Lerp(from, to, p));
        },
        duration);
}

Tweener Fade(Graphic& target, float alpha, float duration) {
    const Handle<Graphic> graphic(&target);
    const float from = target.color().a;
    return Start(
        &target, target.gameObject().id(), [graphic] { return static_cast<bool>(graphic); },
        [graphic, from, alpha](const TweenState&, float p) {
            if (Graphic* g = graphic.get()) {
                glm::vec4 c = g->color();
                c.a = Lerp(from, alpha, p);
                g->SetColor(c);
            }
        },
        duration);
}

Tweener Color(const std::shared_ptr<Material>& target, glm::vec4 to, float duration) {
    if (!target)
        return Tweener();
    Tweener tweener = Start(
        target.get(), ObjectId{}, [] { return true; },
        [](const TweenState& t, float p) {
            const_cast<Material*>(static_cast<const Material*>(t.target))->SetColor(Lerp(t.from, t.to, p));
        },
        duration, target->color(), to);
    TweenState& state = *GetState().tweens.back();
    state.shared = target;
    state.watchesShared = true;
    return tweener;
}

int Kill(const Transform& target) {
    return KillWhere([&](const TweenState& t) { return t.target == &target; });
}

int Kill(const Graphic& target) {
    return KillWhere([&](const TweenState& t) { return t.target == &target; });
}

int Kill(const Material& target) {
    return KillWhere([&](const TweenState& t) { return t.target == &target; });
}

int Kill(const GameObject& object) {
    return KillWhere([id = object.id()](const TweenState& t) { return t.owner == id || t.link.id() == id; });
}

int ActiveTweens() {
    int active = 0;
    for (const auto& t : GetState().tweens)
        active += t->killed ? 0 : 1;
    return active;
}

void Reserve(std::size_t count) {
    State& s = GetState();
    s.tweens.reserve(count);
    // States made and dropped at once leave their blocks for the tweens to come.
    std::vector<std::shared_ptr<TweenState>> made;
    made.reserve(count);
    while (made.size() + s.tweens.size() < count)
        made.push_back(std::allocate_shared<TweenState>(Recycling<TweenState>()));
}

void ResetForTests() {
    GetState() = State{};
}
const ResetHook kReset{ResetStage::Services, &ResetForTests};

}  // namespace engine::tween
