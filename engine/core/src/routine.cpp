#include "engine/core/routine.h"

#include <algorithm>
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

// Frames made so far by size class (none: a class routines have not used).
std::array<std::size_t, kFrameClasses>& MadeFrames() {
    static std::array<std::size_t, kFrameClasses> made{};
    return made;
}

// A frame of a size class, with room for it kept in the class's idle list, so that giving frames
// back does not grow the list.
void* MakeFrame(std::size_t sizeClass) {
    std::size_t& made = MadeFrames()[sizeClass];
    std::vector<void*>& idle = IdleFrames()[sizeClass];
    if (idle.capacity() < made + 1)
        idle.reserve(std::max<std::size_t>(2 * idle.capacity(), 16));
    void* frame = ::operator new(sizeClass* kFrameClass);
    ++made;
    return frame;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t sizeClass = (size + kFrameClass - 1) / kFrameClass;
    if (sizeClass >= kFrameClasses)
        return ::operator new(size);
    std::vector<void*>& idle = IdleFrames()[sizeClass];
    if (idle.empty())
        return MakeFrame(sizeClass);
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
    IdleFrames()[sizeClass].push_back(frame);  // within the room kept for every frame made
}

void Routine::ReserveFrames(std::size_t count, std::size_t largest) {
    for (std::size_t sizeClass = 0; sizeClass < kFrameClasses && sizeClass * kFrameClass <= largest;
         ++sizeClass) {
        if (MadeFrames()[sizeClass] == 0)
            continue;
        std::vector<void*>& idle = IdleFrames()[sizeClass];
        while (idle.size() < count)
            idle.push_back(MakeFrame(sizeClass));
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
