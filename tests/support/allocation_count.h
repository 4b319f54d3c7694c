#pragma once

// Counts the heap allocations made through operator new while a count is open, and tells the GL
// driver's own (the software rasteriser and its shader compiler) from the program's by the call
// stack. A program that uses it compiles tests/support/allocation_count.cpp, which replaces the
// global operator new.

#include <cstddef>
#include <string>

namespace test_support {

/// Allocations of one count.
struct AllocationTally {
    /// Made by the program: its own code and the libraries it calls, the GL driver aside.
    long program = 0;
    std::size_t programBytes = 0;
    /// Made by the GL driver itself: its first caller outside the C and C++ runtimes lies in the
    /// driver's or its shader compiler's libraries.
    long driver = 0;

    AllocationTally& operator+=(const AllocationTally& other) {
        program += other.program;
        programBytes += other.programBytes;
        driver += other.driver;
        return *this;
    }
};

/// Counts the allocations of every thread from its construction until Take (or its end); one
/// count at a time. The first few allocations of each kind keep their call stacks.
class AllocationCount {
  public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    /// Stops counting and returns what was counted.
    AllocationTally Take();
};

/// The call stacks kept by the last count, symbolised, the program's first, then the driver's.
std::string CountedStacks();

}  // namespace test_support
