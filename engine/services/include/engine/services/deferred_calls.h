#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "engine/core/object.h"

namespace engine {
class Component;
}

namespace engine::services {

/// Calls put off to a later frame of the main thread, the way an outside SDK answers.
/// A call never runs in the frame it was posted in. Destroying the owner drops what is pending.
class DeferredCalls {
  public:
    /// No calls pending.
    DeferredCalls();
    /// Drops what is pending.
    ~DeferredCalls();
    DeferredCalls(const DeferredCalls&) = delete;
    DeferredCalls& operator=(const DeferredCalls&) = delete;

    /// Runs `call` in the Update phase `frames` frames from now (at least one).
    void AfterFrames(int frames, std::function<void()> call);
    /// Runs `call` on the first later frame at which `seconds` of game time have passed.
    void AfterSeconds(double seconds, std::function<void()> call);
    /// Drops every pending call.
    void Clear();
    /// Calls waiting to run.
    std::size_t pending() const;

    /// The queue, shared with the component that runs it.
    struct State;

  private:
    void Post(int frames, double seconds, std::function<void()> call);
    std::shared_ptr<State> state_;
    Handle<Component> pump_;
};

}  // namespace engine::services
