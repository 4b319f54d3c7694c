/*
 * Replaces the global operator new and delete so that allocations can be counted while an
 * AllocationCount is open. Each form of new passes its size and return address to Note, which
 * walks the stack, decides whether the program or the GL driver asked, and updates that side's
 * counter. The counters and kept stacks are process-wide globals, which is why only one count can
 * be open at a time.
 */
#include "support/allocation_count.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string_view>

namespace test_support {
namespace {

// Stacks deeper than 32 frames are cut off, and only the first four of each kind are kept for
// CountedStacks.
constexpr int kDepth = 32;
constexpr int kKept = 4;

struct Stack {
    std::array<void*, kDepth> frames{};
    int depth = 0;
    int from = 0;  // the frame of operator new's caller
    std::size_t bytes = 0;
};

struct Kind {
    std::atomic<long> count{0};
    std::array<Stack, kKept> kept;
};

std::atomic<bool> gCounting{false};
std::atomic<std::size_t> gProgramBytes{0};
Kind gProgram;
Kind gDriver;
// Set while this thread is inside Note, so an allocation made by the stack walk itself neither
// recurses nor gets counted. Other threads are unaffected.
thread_local bool tInside = false;

struct Frame {
    std::string_view file;    // the library's or program's file name
    std::string_view symbol;  // mangled, when the file exports it
};

// Reduces a path to its file name: "/usr/lib/libGL.so.1" becomes "libGL.so.1". The views point
// into the dynamic loader's own strings, so nothing is allocated. An address that can't be
// resolved gives an empty frame.
Frame Resolve(void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    const std::string_view path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return {slash == std::string_view::npos ? path : path.substr(slash + 1),
            info.dli_sname ? std::string_view(info.dli_sname) : std::string_view()};
}

// The C and C++ runtimes, and the standard library's templates wherever they were instantiated: a
// library's call into std::string may bind to the program's copy of it.
bool IsRuntime(const Frame& frame) {
    for (std::string_view prefix : {"libstdc++", "libc.so", "libgcc_s", "libm.so", "ld-linux"})
        if (frame.file.starts_with(prefix))
            return true;
    // These are mangled prefixes for names in std and for members of std::allocator. A frame
    // without an exported symbol has an empty name and matches none of them.
    for (std::string_view prefix : {"_ZNSt", "_ZNKSt", "_ZSt", "_ZNSa", "_ZNKSa"})
        if (frame.symbol.starts_with(prefix))
            return true;
    return false;
}

// Mesa's GL front ends, its gallium drivers and the LLVM that compiles their shaders.
bool IsDriver(std::string_view file) {
    for (std::string_view prefix :
         {"libLLVM", "libgallium", "libGLX", "libGL.", "libEGL", "libglapi", "libGLdispatch", "libGLESv2"})
        if (file.starts_with(prefix))
            return true;
    return file.ends_with("_dri.so");
}

// The first frame outside the runtimes decides. For a stack running from libstdc++ to libgallium
// to the program, that is libgallium, so the driver is charged. An unresolved frame, or a stack of
// runtime frames only, counts as the program's.
bool MadeByDriver(const Stack& s) {
    for (int f = s.from; f < s.depth; ++f) {
        const Frame frame = Resolve(s.frames[static_cast<std::size_t>(f)]);
        if (!IsRuntime(frame))
            return IsDriver(frame.file);
    }
    return false;
}

void Note(std::size_t bytes, void* caller) {
    if (!gCounting.load(std::memory_order_relaxed) || tInside)
        return;
    tInside = true;
    Stack s;
    s.depth = backtrace(s.frames.data(), kDepth);
    s.bytes = bytes;
    // Falls back to skipping only Note's own frame. Finding the caller's address instead skips
    // however many allocation helpers lie above it, whether or not they were inlined.
    s.from = 1;
    for (int f = 0; f < s.depth; ++f) {
        if (s.frames[static_cast<std::size_t>(f)] == caller) {
            s.from = f;
            break;
        }
    }
    const bool driver = MadeByDriver(s);
    Kind& kind = driver ? gDriver : gProgram;
    if (!driver)
        gProgramBytes.fetch_add(bytes, std::memory_order_relaxed);
    // fetch_add returns the previous count, so the first four allocations get slots 0 to 3 and no
    // two threads share one. The fifth sees 4 and is only counted.
    if (const long n = kind.count.fetch_add(1); n < kKept)
        kind.kept[static_cast<std::size_t>(n)] = s;
    tInside = false;
}

void Describe(std::ostringstream& out, const Kind& kind, const char* whose) {
    const long n = std::min<long>(kind.count.load(), kKept);
    for (long i = 0; i < n; ++i) {
        const Stack& s = kind.kept[static_cast<std::size_t>(i)];
        out << whose << " allocation of " << s.bytes << " bytes:\n";
        // The names come in a single malloc block, hence the one free below. If that fails, the
        // frames print as "?".
        char** names = backtrace_symbols(s.frames.data(), s.depth);
        for (int f = s.from; f < s.depth; ++f)
            out << "  " << (names ? names[f] : "?") << "\n";
        std::free(names);
    }
}

}  // namespace

AllocationCount::AllocationCount() {
    // The stack walker loads its unwinder on first use; that must not land in a count.
    static const bool unwinderLoaded = [] {
        std::array<void*, 4> frames{};
        return backtrace(frames.data(), 4) > 0;
    }();
    static_cast<void>(unwinderLoaded);
    // Everything is zeroed before counting opens. Older stacks stay in memory, but a zero count
    // keeps Describe from printing them.
    gProgram.count = 0;
    gDriver.count = 0;
    gProgramBytes = 0;
    gCounting = true;
}

AllocationCount::~AllocationCount() {
    gCounting = false;
}

AllocationTally AllocationCount::Take() {
    // Counting closes before the totals are read, so whatever the caller allocates afterwards is
    // left out.
    gCounting = false;
    return {gProgram.count.load(), gProgramBytes.load(), gDriver.count.load()};
}

// Call it after Take: building the text allocates too, and an open count would record that.
std::string CountedStacks() {
    std::ostringstream out;
    Describe(out, gProgram, "program");
    Describe(out, gDriver, "GL driver");
    return out.str();
}

}  // namespace test_support

namespace {

void* Allocate(std::size_t bytes, void* caller) {
    test_support::Note(bytes, caller);
    // Zero bytes become one, because malloc(0) may return null, which would be mistaken for
    // running out of memory.
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t bytes, std::align_val_t align, void* caller) {
    test_support::Note(bytes, caller);
    const auto a = static_cast<std::size_t>(align);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc traditionally requires:
    // 20 bytes at alignment 16 give 35 / 16 * 16 = 32.
    if (void* p = std::aligned_alloc(a, (bytes + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t bytes) {
    // The return address is taken here, in the operator itself, so that it names the code that
    // used new and not this operator.
    return Allocate(bytes, __builtin_return_address(0));
}
void* operator new[](std::size_t bytes) {
    return Allocate(bytes, __builtin_return_address(0));
}
void* operator new(std::size_t bytes, std::align_val_t align) {
    return AllocateAligned(bytes, align, __builtin_return_address(0));
}
void* operator new[](std::size_t bytes, std::align_val_t align) {
    return AllocateAligned(bytes, align, __builtin_return_address(0));
}
// The nothrow forms pass malloc's null on to the caller instead of throwing.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    test_support::Note(bytes, __builtin_return_address(0));
    return std::malloc(bytes ? bytes : 1);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    test_support::Note(bytes, __builtin_return_address(0));
    return std::malloc(bytes ? bytes : 1);
}
// Memory from both malloc and aligned_alloc is released with free, so all the delete forms are
// alike. Releases don't change a count.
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
