#include "engine/core/routine.h"

#include <array>
#include <new>
#include <vector>

#include "engine/core/engine.h"

namespace engine {
namespace {

// Frames by size class of 64 bytes, up to 2 KB; a larger frame goes to the heap as usual.
constexpr std::size_t kFrameClass = 64;
constexpr std::size_t kFrameClasses = 32;

std::array<std::vector<void*>, kFrameClasses>& IdleFrames() {
    // Never destroyed: routines held by statics may end during exit.
    static auto* idle = new std::array<std::vector<void*>, kFrameClasses>();
    return *idle;
}

// The size classes routines have used so far.
std::array<bool, kFrameClasses>& UsedClasses() {
    static std::array<bool, kFrameClasses> used{};
    return used;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t sizeClass = (size + kFrameClass - 1) / kFrameClass;
    if (sizeClass >= kFrameClasses)
        return ::operator new(size);
    UsedClasses()[sizeClass] = true;
    std::vector<void*>& idle = IdleFrames()[sizeClass];
    if (idle.empty())
        return ::operator new(sizeClass* kFrameClass);
    void* frame = idle.back();
    idle.pop_back();
    return frame;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t sizeClass = (size + kFrameClass - 1) / kFrameClass;
    if (sizeClass >= kFrameClasses) {
        ::operator delete(frame);
        return;
    }
    std::vector<void*>& idle = IdleFrames()[sizeClass];
    // Growing the list is the one thing that may fail here; the frame is then given back instead.
    try {
        idle.push_back(frame);
    } catch (const std::bad_alloc&) {
        ::operator delete(frame);
    }
}

void Routine::ReserveFrames(std::size_t count, std::size_t largest) {
    for (std::size_t sizeClass = 0; sizeClass < kFrameClasses && sizeClass * kFrameClass <= largest;
         ++sizeClass) {
        if (!UsedClasses()[sizeClass])
            continue;
        std::vector<void*>& idle = IdleFrames()[sizeClass];
        idle.reserve(count);
        while (idle.size() < count)
            idle.push_back(::operator new(sizeClass* kFrameClass));
    }
}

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
