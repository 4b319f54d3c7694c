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
/// A pin starting to slide (about 0.2 s): a short upward swish.
Pcm MakePinPull();
/// A grey ball turning coloured (about 0.1 s): a soft rising pop.
Pcm MakeColourPop();
/// A ball passing the cup's neck (about 0.15 s): a glassy clink.
Pcm MakeCupClink();
/// A ball lost (about 0.35 s): a low thud.
Pcm MakeBallLost();
/// A win (about 1.3 s): a short rising jingle.
Pcm MakeWinJingle();
/// A loss (about 1.1 s): a short falling sting.
Pcm MakeLoseSting();
/// Background music: a seamless loop of eight bars (20 s) at 22,050 samples a second.
Pcm MakeMusicLoop();

}  // namespace tools::assetgen
