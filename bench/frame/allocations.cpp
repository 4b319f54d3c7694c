// Every operator new of the benchmark program goes through these, so that a case can report the
// allocations of its frames.

#include "allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Both counters are initialised at compile time, so allocations made by static constructors before
// main are counted correctly. Relaxed order is enough because they are plain sums that guard no
// other data.
std::atomic<std::uint64_t> gCount{0};
std::atomic<std::uint64_t> gBytes{0};

void* Allocate(std::size_t bytes) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(bytes, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like running out of memory, while operator new
    // has to give a real pointer. One byte is asked for instead, though the counter still adds 0.
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t bytes, std::align_val_t align) {
    gCount.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(bytes, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at 64 become 128. The counter above keeps the 100 asked for.
    if (void* p = std::aligned_alloc(a, (bytes + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

}  // namespace

namespace bench {

std::uint64_t AllocationCount() {
    return gCount.load(std::memory_order_relaxed);
}

std::uint64_t AllocatedBytes() {
    return gBytes.load(std::memory_order_relaxed);
}

}  // namespace bench

void* operator new(std::size_t bytes) {
    return Allocate(bytes);
}
// Calls Allocate directly and not the single-object operator, so an array allocation is counted
// once.
void* operator new[](std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new(std::size_t bytes, std::align_val_t align) {
    return AllocateAligned(bytes, align);
}
void* operator new[](std::size_t bytes, std::align_val_t align) {
    return AllocateAligned(bytes, align);
}
// Cannot share Allocate, which throws; here a failure has to come back as null. The attempt is
// counted either way.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    gCount.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(bytes, std::memory_order_relaxed);
    return std::malloc(bytes ? bytes : 1);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    gCount.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(bytes, std::memory_order_relaxed);
    return std::malloc(bytes ? bytes : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// Memory from aligned_alloc is released with plain free, so the aligned forms need neither the
// size nor the alignment.
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
