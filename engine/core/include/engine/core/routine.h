#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace engine {

/// A routine that runs on the main thread and pauses at waits. It starts eagerly: the
/// code up to its first wait runs inside the call that creates it. Hand it to
/// Component::StartCoroutine so it lives with its owner; dropping it ends it.
class Routine {
  public:
    struct promise_type {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() { std::terminate(); }
        // Frames come from blocks kept for reuse: routines begun during play take no heap memory
        // once as many have run at once before.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool done() const { return !handle_ || handle_.done(); }
    /// Keeps `count` frames ready of every size up to `largest` bytes that routines have used so far,
    /// so that as many of each begun at once take no heap memory.
    static void ReserveFrames(std::size_t count, std::size_t largest);
    /// Gives up ownership of the coroutine frame (to the engine's runner).
    Handle Release() { return std::exchange(handle_, {}); }

  private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

/// Resumes once the current frame has been drawn; one shared instance serves every routine.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

/// Resumes on the first frame at which `seconds` of game time have passed since the wait began.
struct WaitForSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

}  // namespace engine
