/*
 * Routes pointer input to UI objects by walking the graphics of the enabled root canvases. A hook
 * in the Input phase turns a Down event into a raycast, finds the nearest handler at or above the
 * hit object and remembers it in a shared state. The Up event goes to that remembered handler
 * wherever the pointer is by then, followed by a click if the release still leads to the same
 * handler. Click takes the same route by feeding in a scripted tap, after checking that the tap
 * would reach the widget.
 */
#include "engine/ui/event_system.h"

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/object_path.h"
#include "engine/ui/pointer.h"
#include "layout.h"

namespace engine {
namespace {

struct State {
    Handle<GameObject> pressed;  // the handler object that took the press being held
    glm::vec2 pressPosition{0.0f};
    bool pressOverUi = false;  // a press of this frame landed on a raycast target
    // The hook's closure holds the lasting strong reference, so this expires once the engine drops
    // the hook, and Install can then register a new one.
    std::weak_ptr<int> hookToken;
};

State& GetState() {
    static State state;
    return state;
}

// Visits an object's graphics before those of its children, and children in list order, so what is
// visited later lies in front. An inactive object ends the walk of its whole branch.
void VisitTree(const Transform& t, const UiFrame& frame,
               const std::function<void(Graphic&, const Rect&)>& visit) {
    const GameObject& object = t.gameObject();
    if (!object.activeInHierarchy())
        return;
    // By index: a visit may add components (removals wait for the end of the frame).
    const auto& components = object.components();
    std::optional<Rect> rect;
    for (std::size_t i = 0; i < components.size(); ++i) {
        auto* g = dynamic_cast<Graphic*>(components[i].get());
        if (!g || g->IsMarkedForDestroy() || !g->enabled())
            continue;
        // Worked out at the first live graphic and shared by the others on the object; objects
        // without graphics skip the work.
        if (!rect)
            rect = frame.ToCanvas();
        visit(*g, *rect);
    }
    for (const Transform* child : t.children())
        VisitTree(*child, ChildFrame(frame, *child), visit);
}

PointerHandler* AsHandler(Component& c) {
    if (c.IsMarkedForDestroy() || !c.isActiveAndEnabled())
        return nullptr;
    return dynamic_cast<PointerHandler*>(&c);
}

bool HasHandler(const GameObject& object) {
    for (const auto& c : object.components()) {
        if (AsHandler(*c))
            return true;
    }
    return false;
}

// The handlers the object had when the event came, each looked at again before its call: an earlier
// one may have destroyed or disabled it. Components only leave the list at the end of the frame.
template <class F>
void Send(GameObject& target, F call) {
    const std::size_t count = target.components().size();
    for (std::size_t i = 0; i < count; ++i) {
        if (PointerHandler* h = AsHandler(*target.components()[i]))
            call(*h);
    }
}

void Press(State& s, glm::vec2 position) {
    GameObject* hit = EventSystem::Raycast(position);
    // Kept once set, so a second press of the same frame that misses the UI does not clear it.
    s.pressOverUi = s.pressOverUi || hit != nullptr;
    // A press on a button's label hits the label's object; the search upwards then finds the
    // button.
    GameObject* handler = EventSystem::GetEventHandler(hit);
    s.pressed = handler;
    s.pressPosition = position;
    if (!handler)
        return;
    PointerEventData data{position, position, hit, handler};
    Send(*handler, [&](PointerHandler& h) { h.OnPointerDown(data); });
}

void Release(State& s, glm::vec2 position) {
    GameObject* pressed = s.pressed.get();
    // Cleared before any handler runs, so one release uses up the press whatever the handlers do.
    s.pressed = Handle<GameObject>();
    if (!pressed)
        return;
    GameObject* hit = EventSystem::Raycast(position);
    PointerEventData data{position, s.pressPosition, hit, pressed};
    // OnPointerUp may destroy the object; the handle is tested before the pointer is used for the
    // click.
    const Handle<GameObject> keep(pressed);
    Send(*pressed, [&](PointerHandler& h) { h.OnPointerUp(data); });
    // Dragging off the widget and back before letting go still clicks, as just the release point
    // counts.
    if (keep && EventSystem::GetEventHandler(hit) == pressed) {
        Send(*pressed, [&](PointerHandler& h) { h.OnPointerClick(data); });
    }
}

void RunInputPhase() {
    State& s = GetState();
    s.pressOverUi = false;
    // Taken in order, so a Down and an Up within one frame still make a full click.
    for (const PointerEvent& e : Input::pointerEvents()) {
        if (e.kind == PointerEvent::Kind::Down)
            Press(s, e.position);
        if (e.kind == PointerEvent::Kind::Up)
            Release(s, e.position);
    }
}

}  // namespace

void EventSystem::Install() {
    State& s = GetState();
    if (!s.hookToken.expired())
        return;
    // Input's hook must come first in the phase so that routing sees this frame's pointer.
    Input::Install();
    // A press held under an earlier hook must not be released under this one.
    s.pressed = Handle<GameObject>();
    auto token = std::make_shared<int>(0);
    s.hookToken = token;
    engine::engine().AddHook(FramePhase::Input, [token] {
        // After a reset or a new Install the stored token differs from the one captured here, so
        // an old hook stays idle and events are not routed twice.
        if (GetState().hookToken.lock() == token)
            RunInputPhase();
    });
}

void EventSystem::ForEachGraphic(const std::function<void(Graphic&, const Rect&)>& visit) {
    // One list kept for every frame's walk; a walk started inside a visit takes its own.
    static std::vector<Canvas*> kept;
    static bool walking = false;
    std::vector<Canvas*> nested;
    std::vector<Canvas*>& roots = walking ? nested : kept;
    const bool outer = !walking;
    walking = true;
    Canvas::RootCanvases(roots);
    for (Canvas* canvas : roots)
        VisitTree(canvas->transform(), RootFrame(), visit);
    if (outer)
        walking = false;
}

// The walk runs from back to front, so the last match is the topmost. If canvases with
// sortingOrder 0 and 10 both have a target at the point, the one with 10 wins.
GameObject* EventSystem::Raycast(glm::vec2 canvasPoint) {
    GameObject* top = nullptr;
    ForEachGraphic([&](Graphic& g, const Rect& rect) {
        if (g.raycastTarget() && rect.Contains(canvasPoint))
            top = &g.gameObject();
    });
    return top;
}

bool EventSystem::PressOverUI() {
    return GetState().pressOverUi;
}

// Starts at the object itself and passes over objects whose handlers are all disabled; a null
// object gives nullptr.
GameObject* EventSystem::GetEventHandler(GameObject* object) {
    for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
        if (HasHandler(t->gameObject()))
            return &t->gameObject();
    }
    return nullptr;
}

// Handlers are not called from here: the tap goes through ScriptedInput. The checks run in order
// and the first that fails gives the reason.
Result<void> EventSystem::Click(GameObject& widget) {
    const auto refused = [](std::string why) { return Error{"", "", std::move(why)}; };
    const std::string path = ObjectPath(widget);
    if (!widget.activeInHierarchy())
        return refused(path + " is not shown");
    const auto rect = CanvasRect(widget);
    if (!rect)
        return refused(path + " is not on a canvas");
    GameObject* handler = GetEventHandler(&widget);
    if (!handler)
        return refused(path + " takes no presses (no enabled button or handler on it or above it)");
    const glm::vec2 centre = rect->center();
    if (!Rect{glm::vec2(0.0f), Canvas::kReferenceResolution}.Contains(centre))
        return refused(path + " has its centre off the screen");
    GameObject* hit = Raycast(centre);
    if (!hit)
        return refused(path + " has no raycast target at its centre");
    // Handlers are compared, not hit objects, so a button's own label over its centre does not
    // count as cover.
    if (GetEventHandler(hit) != handler)
        return refused(path + " is covered at its centre by " + ObjectPath(*hit));
    Install();
    ScriptedInput::Tap(centre);
    return {};
}

void EventSystem::ResetForTests() {
    GetState() = State{};
}
const ResetHook kResetEventSystem{ResetStage::Services, &EventSystem::ResetForTests};

}  // namespace engine
