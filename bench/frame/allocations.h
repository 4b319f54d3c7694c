#pragma once

#include <cstdint>
#include <optional>

#include "support/allocation_count.h"

namespace bench {

// Heap allocations of a run of frames through operator new: the program's (the total, and how many
// frames made any) and the GL driver's own.
class FrameAllocations {
  public:
    void BeginFrame() { count_.emplace(); }
    // Adds the frame's allocations unless `counted` is false.
    void EndFrame(bool counted = true) {
        const test_support::AllocationTally made = count_->Take();
        count_.reset();
        if (!counted)
            return;
        total += static_cast<std::uint64_t>(made.program);
        driver += static_cast<std::uint64_t>(made.driver);
        framesAllocating += made.program > 0 ? 1 : 0;
    }
    std::uint64_t total = 0;
    std::uint64_t framesAllocating = 0;
    std::uint64_t driver = 0;

  private:
    std::optional<test_support::AllocationCount> count_;
};

}  // namespace bench
