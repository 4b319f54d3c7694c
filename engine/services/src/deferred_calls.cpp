#include "engine/services/deferred_calls.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/engine.h"

namespace engine::services {

struct DeferredCalls::State {
    struct Call {
        std::uint64_t dueFrame;
        double dueTime;
        std::uint64_t order;
        std::function<void()> fn;
    };
    std::vector<Call> calls;
    std::vector<Call> spare;  // the last run's list of due calls, kept for its memory
    std::uint64_t nextOrder = 0;
    // The frame whose Input phase ran last; between frames it is one behind frameCount().
    std::uint64_t frameBegun = UINT64_MAX;

    void RunDue(std::uint64_t frame, double now) {
        std::vector<Call> due;
        due.swap(spare);
        std::erase_if(calls, [&](Call& c) {
            if (c.dueFrame > frame || c.dueTime > now)
                return false;
            due.push_back(std::move(c));
            return true;
        });
        std::sort(due.begin(), due.end(), [](const Call& a, const Call& b) { return a.order < b.order; });
        for (Call& c : due)
            c.fn();
        due.clear();
        spare.swap(due);
    }
};

namespace {

// Drives one DeferredCalls from the frame loop. It lives on its own object that survives
// scene switches; an engine reset takes it away and the next post makes a new one.
class CallPump : public ComponentOf<CallPump> {
  public:
    explicit CallPump(std::weak_ptr<DeferredCalls::State> state) : state_(std::move(state)) {}
    void Update() override {
        auto state = state_.lock();
        if (!state) {
            engine().Destroy(&gameObject());
            return;
        }
        state->RunDue(engine().frameCount(), engine().time());
    }

  private:
    std::weak_ptr<DeferredCalls::State> state_;
};

}  // namespace

DeferredCalls::DeferredCalls() : state_(std::make_shared<State>()) {}

DeferredCalls::~DeferredCalls() = default;

void DeferredCalls::AfterFrames(int frames, std::function<void()> call) {
    Post(std::max(frames, 1), 0.0, std::move(call));
}

void DeferredCalls::AfterSeconds(double seconds, std::function<void()> call) {
    Post(1, std::max(seconds, 0.0), std::move(call));
}

void DeferredCalls::Clear() {
    state_->calls.clear();
}

std::size_t DeferredCalls::pending() const {
    return state_->calls.size();
}

void DeferredCalls::Post(int frames, double seconds, std::function<void()> call) {
    Engine& e = engine();
    if (!pump_) {
        GameObject* holder = e.CreateGameObject("DeferredCalls");
        e.DontDestroyOnLoad(holder);
        pump_ = holder->AddComponent<CallPump>(state_);
        // Never removed: an engine reset drops it, and removing by id after a reset could hit another
        // hook. Once the calls are gone it does nothing.
        e.AddHook(FramePhase::Input, [weak = std::weak_ptr<State>(state_)] {
            if (auto state = weak.lock())
                state->frameBegun = engine().frameCount();
        });
    }
    // Posted between frames, the next frame to run is frameCount() itself and already counts as later.
    const std::uint64_t now = e.frameCount();
    const std::uint64_t due = state_->frameBegun == now ? now + static_cast<std::uint64_t>(frames)
                                                        : now + static_cast<std::uint64_t>(frames) - 1;
    state_->calls.push_back({due, e.time() + seconds, state_->nextOrder++, std::move(call)});
}

}  // namespace engine::services
