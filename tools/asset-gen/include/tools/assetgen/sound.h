#pragma once

#include <cstdint>

#include "tools/assetgen/encode.h"

namespace tools::assetgen {

/// A small seeded noise source (xorshift), the same sequence on every run.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed != 0 ? seed : 1u) {}
    /// The next value, uniform in [-1, 1).
    double Next();

  private:
    std::uint32_t state_;
};

/// Highest sample magnitude the generated sounds reach, as a share of full scale.
inline constexpr double kSoundPeak = 0.89;

/// A short soft "tock" for button presses (about 60 ms).
Pcm MakeButtonClick();
/// A bomb blast (about 1 s): a noise burst under a falling low-pass filter and a low boom.
Pcm MakeBombBlast();

}  // namespace tools::assetgen
