#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/input/letterbox.h"

namespace engine {

/// A change of the primary pointer: pressed, released or moved, at a canvas point.
struct PointerEvent {
    enum class Kind { Down, Up, Move };
    /// What changed.
    Kind kind = Kind::Move;
    /// Canvas units, origin bottom-left, y up.
    glm::vec2 position{0.0f};
};

/// What a platform reports about one pointer: the mouse, or one finger.
struct RawPointerEvent {
    /// The mouse reports kMouse; each finger its own id while it touches.
    static constexpr int kMouse = -1;
    /// kMouse, or the finger's id.
    int pointerId = kMouse;
    /// What changed.
    PointerEvent::Kind kind = PointerEvent::Kind::Move;
    /// Window pixels, origin top-left, y down.
    glm::vec2 windowPixel{0.0f};
};

/// The platform side of pointer input (the window's events); polled once per frame.
class PointerBackend {
  public:
    virtual ~PointerBackend() = default;
    /// Appends the pointer events that arrived since the last poll, oldest first.
    virtual void Poll(std::vector<RawPointerEvent>& out) = 0;
};

/// The primary pointer as the game reads it during a frame: the mouse or the first finger as one,
/// further fingers ignored. Updated in the frame's Input phase.
class Input {
  public:
    /// True in the frame the primary pointer went down; only button 0 exists.
    static bool GetMouseButtonDown(int button);
    /// True in the frame the primary pointer was released; only button 0 exists.
    static bool GetMouseButtonUp(int button);
    /// True while the primary pointer is held; only button 0 exists.
    static bool GetMouseButton(int button);
    /// Last known position of the primary pointer, canvas units.
    static glm::vec2 mousePosition();
    /// This frame's changes of the primary pointer, in the order they happened.
    static const std::vector<PointerEvent>& pointerEvents();

    /// Takes pointer events from `backend` (the window), from the next frame on.
    static void SetBackend(std::shared_ptr<PointerBackend> backend);
    /// Maps the backend's window pixels to canvas units.
    static void SetLetterbox(const Letterbox& letterbox);
    /// The mapping in use (the reference size until a window sets one).
    static const Letterbox& letterbox();

    /// Makes sure the current engine runs the input phase; modules that read input call it.
    static void Install();
    /// Forgets every pointer, backend and queued script event; for test fixtures.
    static void ResetForTests();
};

/// Pointer events fed by a script (headless runs, tests): one event is applied per frame, in
/// the Input phase, so a press and its release land in two frames like a real tap, unless they
/// were queued to land in one.
class ScriptedInput {
  public:
    /// Queues a press at `canvasPoint`.
    static void Press(glm::vec2 canvasPoint);
    /// Queues a release at `canvasPoint`.
    static void Release(glm::vec2 canvasPoint);
    /// Queues a press and a release at `canvasPoint`.
    static void Tap(glm::vec2 canvasPoint);
    /// Queues a press and its release at `canvasPoint` to be applied in one frame, as a click
    /// quicker than a frame reaches the game from a window.
    static void TapInOneFrame(glm::vec2 canvasPoint);
    /// Events queued and not applied yet.
    static std::size_t pending();
};

}  // namespace engine
