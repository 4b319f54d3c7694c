/*
 * Turns finished images into PNG bytes and sample data into WAV bytes, both in memory. PNG
 * encoding is left to stb, which hands its output to AppendBytes, while the WAV header and samples
 * are laid out by hand with Put and PutLe. The stb implementation is compiled into this
 * translation unit, without its stdio functions.
 */
#include "tools/assetgen/encode.h"

#include <string_view>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tools::assetgen {
namespace {

// The context is the output vector that EncodePng passes in. Appending keeps the result right
// however many pieces the data arrives in.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void Put(std::vector<std::uint8_t>& out, std::string_view tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}

// Shifting puts the lowest byte first whatever the host's byte order: 44100 in four bytes becomes
// 44 AC 00 00 in hex.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

// Expects four bytes per pixel in rows without padding. If stb delivers nothing the vector stays
// empty, which GenerateAll treats as a failure.
std::vector<std::uint8_t> EncodePng(const Image& image) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(AppendBytes, &out, image.width, image.height, 4, image.rgba.data(),
                           image.width * 4);
    return out;
}

std::vector<std::uint8_t> EncodeWav(const Pcm& pcm) {
    const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(pcm.sampleRate);
    std::vector<std::uint8_t> out;
    out.reserve(44 + std::size_t{dataBytes});  // a 32-bit sum could wrap and reserve too little
    Put(out, "RIFF");
    // The RIFF size excludes the 8 bytes of tag and size themselves, so the 44-byte header
    // contributes 36.
    PutLe(out, 36 + dataBytes, 4);
    Put(out, "WAVE");
    Put(out, "fmt ");
    PutLe(out, 16, 4);        // fmt chunk size
    PutLe(out, 1, 2);         // PCM
    PutLe(out, 1, 2);         // mono
    PutLe(out, rate, 4);      // sample rate
    PutLe(out, rate * 2, 4);  // byte rate
    PutLe(out, 2, 2);         // block align
    PutLe(out, 16, 2);        // bits per sample
    Put(out, "data");
    PutLe(out, dataBytes, 4);
    for (std::int16_t s : pcm.samples) {
        // The cast keeps the sample's bit pattern, so -2 is stored as FE FF.
        PutLe(out, static_cast<std::uint16_t>(s), 2);
    }
    return out;
}

}  // namespace tools::assetgen
