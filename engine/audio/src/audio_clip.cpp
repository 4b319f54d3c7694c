/*
 * Turns the bytes of a WAV file into an AudioClip and works out a clip's length. ReadWav walks the
 * file chunk by chunk: the fmt chunk sets the channel count and rate, the first data chunk after
 * it ends the walk with a clip, and other chunks are skipped. Malformed input comes back as an
 * error, so the constructor's assertion holds for clips made here.
 */
#include "engine/audio/audio_clip.h"

#include <cstring>

#include "engine/core/log.h"

namespace engine {
namespace {

// Assembled byte by byte, lowest first, so the result depends on neither the machine's byte order
// nor the pointer's alignment.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool Tag(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

constexpr std::uint16_t kFormatPcm = 1;

}  // namespace

AudioClip::AudioClip(int frequency, int channels, std::vector<std::int16_t> data)
    : frequency_(frequency), channels_(channels), data_(std::move(data)) {
    TX_ASSERT(frequency > 0 && channels > 0, "an audio clip needs a sample rate and at least one channel");
}

float AudioClip::length() const {
    return static_cast<float>(samples()) / static_cast<float>(frequency_);
}

Result<std::shared_ptr<AudioClip>> ReadWav(std::span<const std::uint8_t> bytes) {
    const auto fail = [](const char* what) { return Error{"", "", what}; };
    if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE")) {
        return fail("not a RIFF WAVE file");
    }
    int channels = 0;
    int frequency = 0;
    std::size_t at = 12;
    // Chunk sizes come from the file, so every one is checked against what is left.
    while (bytes.size() - at >= 8) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::size_t size = U32(chunk + 4);
        // Cannot wrap below zero, as the loop condition guarantees the 8 header bytes.
        const std::size_t left = bytes.size() - at - 8;
        if (size > left)
            return fail("a chunk runs past the end of the file");
        const std::uint8_t* body = chunk + 8;
        if (Tag(chunk, "fmt ")) {
            if (size < 16)
                return fail("the fmt chunk is too short");
            const std::uint16_t format = U16(body);
            channels = U16(body + 2);
            frequency = static_cast<int>(U32(body + 4));
            const std::uint16_t blockAlign = U16(body + 12);
            const std::uint16_t bits = U16(body + 14);
            if (format != kFormatPcm || bits != 16)
                return fail("not 16-bit PCM");
            // A rate too large for int turns negative and is refused here too. Stereo needs a
            // block size of 4.
            if (channels < 1 || frequency < 1 || blockAlign != channels * 2) {
                return fail("the fmt chunk has no valid channel count, rate and block size");
            }
        } else if (Tag(chunk, "data")) {
            // An accepted fmt chunk has at least one channel, so 0 means none was read; the
            // division below relies on this.
            if (channels == 0)
                return fail("the data chunk comes before the fmt chunk");
            // Rounds down to whole frames: 10 bytes of stereo give 2 frames, and the last 2 bytes
            // are dropped.
            const std::size_t frames = size / (static_cast<std::size_t>(channels) * 2);
            std::vector<std::int16_t> data(frames * static_cast<std::size_t>(channels));
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<std::int16_t>(U16(body + 2 * i));
            return std::make_shared<AudioClip>(frequency, channels, std::move(data));
        }
        at += 8 + size + (size & 1);  // chunks are padded to an even size
        // A last chunk of odd size may lack its padding byte, which puts `at` one past the end;
        // the loop's unsigned subtraction would then wrap.
        if (at > bytes.size())
            break;
    }
    return fail("no data chunk");
}

}  // namespace engine
