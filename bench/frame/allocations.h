#pragma once

#include <cstdint>

namespace bench {

// Heap allocations made through operator new by this program since it started, and their bytes.
std::uint64_t AllocationCount();
std::uint64_t AllocatedBytes();

// Allocations of a run of frames: the total, and how many frames made any.
class FrameAllocations {
  public:
    void BeginFrame() { before_ = AllocationCount(); }
    void EndFrame() {
        const std::uint64_t made = AllocationCount() - before_;
        total += made;
        framesAllocating += made > 0 ? 1 : 0;
    }
    std::uint64_t total = 0;
    std::uint64_t framesAllocating = 0;

  private:
    std::uint64_t before_ = 0;
};

}  // namespace bench
