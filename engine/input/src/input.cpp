#include "engine/input/input.h"

#include <deque>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/reset.h"

namespace engine {
namespace {

// Scripted events act as one more pointer, so a finger on the window cannot mix into them.
constexpr int kScriptPointer = -2;

struct Scripted {
    PointerEvent event;
    bool withNext = false;  // the next event lands in the same frame
};

struct State {
    std::shared_ptr<PointerBackend> backend;
    Letterbox letterbox;
    std::deque<Scripted> script;
    std::optional<int> primary;  // pointer id that owns the primary pointer while held
    glm::vec2 position{0.0f};
    bool down = false;
    bool up = false;
    std::vector<PointerEvent> events;
    std::vector<RawPointerEvent> raw;
    std::weak_ptr<int> hookToken;
};

State& GetState() {
    static State state;
    return state;
}

void Apply(State& s, int pointerId, PointerEvent::Kind kind, glm::vec2 position) {
    const bool owns = s.primary && *s.primary == pointerId;
    switch (kind) {
        case PointerEvent::Kind::Down:
            if (s.primary)
                return;
            s.primary = pointerId;
            s.down = true;
            break;
        case PointerEvent::Kind::Up:
            if (!owns)
                return;
            s.primary.reset();
            s.up = true;
            break;
        case PointerEvent::Kind::Move:
            // A hovering mouse still moves the pointer; fingers only count while they own it.
            if (!owns && (s.primary || pointerId != RawPointerEvent::kMouse))
                return;
            break;
    }
    s.position = position;
    s.events.push_back({kind, position});
}

void RunInputPhase() {
    State& s = GetState();
    s.events.clear();
    s.down = false;
    s.up = false;
    if (s.backend) {
        s.raw.clear();
        s.backend->Poll(s.raw);
        for (const RawPointerEvent& e : s.raw) {
            Apply(s, e.pointerId, e.kind, s.letterbox.WindowToCanvas(e.windowPixel));
        }
    }
    for (bool more = !s.script.empty(); more;) {
        const Scripted e = s.script.front();
        s.script.pop_front();
        Apply(s, kScriptPointer, e.event.kind, e.event.position);
        more = e.withNext && !s.script.empty();
    }
}

void Queue(PointerEvent::Kind kind, glm::vec2 canvasPoint, bool withNext = false) {
    Input::Install();
    GetState().script.push_back({{kind, canvasPoint}, withNext});
}

}  // namespace

bool Input::GetMouseButtonDown(int button) {
    return button == 0 && GetState().down;
}

bool Input::GetMouseButtonUp(int button) {
    return button == 0 && GetState().up;
}

bool Input::GetMouseButton(int button) {
    return button == 0 && GetState().primary.has_value();
}

glm::vec2 Input::mousePosition() {
    return GetState().position;
}

const std::vector<PointerEvent>& Input::pointerEvents() {
    return GetState().events;
}

void Input::SetBackend(std::shared_ptr<PointerBackend> backend) {
    Install();
    GetState().backend = std::move(backend);
}

void Input::SetLetterbox(const Letterbox& letterbox) {
    GetState().letterbox = letterbox;
}

const Letterbox& Input::letterbox() {
    return GetState().letterbox;
}

void Input::Install() {
    State& s = GetState();
    if (!s.hookToken.expired())
        return;
    // A fresh engine starts with no pointer held; the token dies with the engine's hook.
    s.primary.reset();
    s.events.clear();
    s.down = false;
    s.up = false;
    auto token = std::make_shared<int>(0);
    s.hookToken = token;
    // A hook left behind by a reset state sees a different token and does nothing.
    engine::engine().AddHook(FramePhase::Input, [token] {
        if (GetState().hookToken.lock() == token)
            RunInputPhase();
    });
}

void Input::ResetForTests() {
    GetState() = State{};
}
const ResetHook kResetInput{ResetStage::Services, &Input::ResetForTests};

void ScriptedInput::Press(glm::vec2 canvasPoint) {
    Queue(PointerEvent::Kind::Down, canvasPoint);
}

void ScriptedInput::Release(glm::vec2 canvasPoint) {
    Queue(PointerEvent::Kind::Up, canvasPoint);
}

void ScriptedInput::Tap(glm::vec2 canvasPoint) {
    Press(canvasPoint);
    Release(canvasPoint);
}

void ScriptedInput::TapInOneFrame(glm::vec2 canvasPoint) {
    Queue(PointerEvent::Kind::Down, canvasPoint, true);
    Queue(PointerEvent::Kind::Up, canvasPoint);
}

std::size_t ScriptedInput::pending() {
    return GetState().script.size();
}

}  // namespace engine
