/*
 * Loads and saves pictures as PNG through stb, and shrinks them on the CPU into mipmap chains. A
 * chain grows by halving its own last level until both sides are 1. Reading, halving and writing
 * share one layout: four bytes a texel, rows packed without padding, so rgba must hold width *
 * height * 4 bytes.
 */
#include "gl/images.h"

// Kept static to this file: other parts of the program carry their own copies of stb.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstring>

namespace engine::gl {

Picture HalfSize(const Picture& picture) {
    Picture half{std::max(1, picture.width / 2), std::max(1, picture.height / 2), {}};
    half.rgba.resize(static_cast<std::size_t>(half.width) * half.height * 4);
    // Clamping matters for a side of 1: there 2 * x + 1 is 1 and falls back to 0. Both sides must
    // be at least 1, or the clamp itself gives -1.
    const auto at = [&picture](int x, int y, int c) -> unsigned {
        x = std::min(x, picture.width - 1);
        y = std::min(y, picture.height - 1);
        return picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4 + c];
    };
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            for (int c = 0; c < 4; ++c) {
                const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                     at(2 * x + 1, 2 * y + 1, c);
                // Adding 2 rounds to nearest: bytes 0, 0, 1, 1 sum to 2 and give 1, not 0.
                half.rgba[(static_cast<std::size_t>(y) * half.width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + 2) / 4);
            }
    return half;
}

std::vector<Picture> MipChain(Picture picture) {
    std::vector<Picture> levels;
    levels.push_back(std::move(picture));
    // For example 5 x 3 is followed by 2 x 1, then 1 x 1.
    while (levels.back().width > 1 || levels.back().height > 1)
        levels.push_back(HalfSize(levels.back()));
    return levels;
}

bool ReadPng(const std::filesystem::path& path, Picture& out) {
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb deliver RGBA whatever the file holds; on failure `out` is left
    // untouched.
    stbi_uc* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    if (!data)
        return false;
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

bool WritePng(const std::filesystem::path& path, const Picture& picture) {
    return stbi_write_png(path.string().c_str(), picture.width, picture.height, 4, picture.rgba.data(),
                          picture.width * 4) != 0;
}

}  // namespace engine::gl
