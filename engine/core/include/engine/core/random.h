#pragma once

#include <cstdint>

namespace engine {

/// The game's one source of randomness: seeded, and the same sequence on every platform.
class Random {
  public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);
    /// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// Uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    std::uint64_t NextU64();

  private:
    std::uint64_t state_[4];
};

}  // namespace engine
