#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/content/asset.h"
#include "engine/core/result.h"

namespace engine {

/// A sound loaded from a WAV file: 16-bit PCM samples, interleaved by channel.
class AudioClip : public content::Asset {
  public:
    /// `frequency` in sample frames per second; `data` interleaved by channel.
    AudioClip(int frequency, int channels, std::vector<std::int16_t> data);

    /// Seconds the clip lasts.
    float length() const;
    /// Sample frames per second.
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    /// Sample frames (one sample per channel each).
    int samples() const { return static_cast<int>(data_.size()) / channels_; }
    /// The samples, interleaved by channel.
    const std::vector<std::int16_t>& data() const { return data_; }

  private:
    int frequency_;
    int channels_;
    std::vector<std::int16_t> data_;
};

/// Reads a RIFF WAVE file of 16-bit PCM; an error says what is wrong with the bytes.
Result<std::shared_ptr<AudioClip>> ReadWav(std::span<const std::uint8_t> bytes);

}  // namespace engine
