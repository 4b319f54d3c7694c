#include "engine/core/routine.h"

#include "engine/core/engine.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        Routine dropped(std::move(*this));
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (!handle_)
        return;
    Engine::Instance().ForgetRoutine(handle_.address());
    handle_.destroy();
}

void WaitForEndOfFrame::await_suspend(std::coroutine_handle<> handle) const {
    Engine::Instance().AddEndOfFrameWait(handle);
}

void WaitForSeconds::await_suspend(std::coroutine_handle<> handle) const {
    Engine::Instance().AddTimedWait(handle, seconds);
}

}  // namespace engine
