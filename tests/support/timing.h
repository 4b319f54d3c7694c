#pragma once

namespace test_support {

/// How much slower sanitizer builds run; bounds that say "this never blocks a frame" scale by it,
/// so they still catch a request that blocks for seconds without failing on a loaded machine.
#ifdef TUMBRIX_SANITIZED
inline constexpr int kSlowdown = 8;
#else
inline constexpr int kSlowdown = 1;
#endif

}  // namespace test_support
