#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine::gl {

// An RGBA picture, rows from the top, 8 bits a channel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The next mipmap level: half the size (at least 1), each texel the mean of the 2 x 2 texels
// under it (the last row or column repeated where a side is odd). Mips are made here rather than
// by glGenerateMipmap, whose first call costs a software rasteriser tens of milliseconds.
Picture HalfSize(const Picture& picture);
// The picture followed by every mipmap level below it, down to 1 x 1.
std::vector<Picture> MipChain(Picture picture);

// Reads a PNG file; false when it is missing or not a picture.
bool ReadPng(const std::filesystem::path& path, Picture& out);
// Writes a PNG file; false when it cannot be written.
bool WritePng(const std::filesystem::path& path, const Picture& picture);

}  // namespace engine::gl
