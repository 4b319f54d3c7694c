#pragma once

#include <cstdint>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace tools::assetgen {

/// The PNG file (8-bit RGBA) of `image`.
std::vector<std::uint8_t> EncodePng(const Image& image);

/// Mono 16-bit PCM sound.
struct Pcm {
    int sampleRate = 44100;  ///< samples per second
    std::vector<std::int16_t> samples;
};

/// The WAV file (RIFF, PCM, mono, 16-bit) of `pcm`.
std::vector<std::uint8_t> EncodeWav(const Pcm& pcm);

}  // namespace tools::assetgen
