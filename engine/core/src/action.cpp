#include "engine/core/action.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace engine {
namespace {

struct IdleStates {
    std::mutex lock;
    std::vector<void*> blocks;
    std::size_t made = 0;  // blocks made so far; the idle list always has room for all of them
};

IdleStates& Idle() {
    // Never destroyed: actions held by statics may go during exit.
    static auto* idle = new IdleStates();
    return *idle;
}

// A new block, with room kept for it in the idle list; called with the lock held.
void* MakeBlock(IdleStates& idle) {
    if (idle.blocks.capacity() < idle.made + 1)
        idle.blocks.reserve(std::max<std::size_t>(2 * idle.blocks.capacity(), 64));
    void* block = ::operator new(detail::kActionBlock);
    ++idle.made;
    return block;
}

}  // namespace

void* detail::AllocateActionState(std::size_t bytes) {
    if (bytes > kActionBlock)
        return ::operator new(bytes);
    IdleStates& idle = Idle();
    const std::lock_guard<std::mutex> hold(idle.lock);
    if (idle.blocks.empty())
        return MakeBlock(idle);
    void* block = idle.blocks.back();
    idle.blocks.pop_back();
    return block;
}

void detail::FreeActionState(void* state, std::size_t bytes) noexcept {
    if (bytes > kActionBlock) {
        ::operator delete(state);
        return;
    }
    IdleStates& idle = Idle();
    const std::lock_guard<std::mutex> hold(idle.lock);
    idle.blocks.push_back(state);  // within the capacity kept for every block made
}

void ReserveActions(std::size_t count) {
    IdleStates& idle = Idle();
    const std::lock_guard<std::mutex> hold(idle.lock);
    while (idle.blocks.size() < count)
        idle.blocks.push_back(MakeBlock(idle));
}

}  // namespace engine
