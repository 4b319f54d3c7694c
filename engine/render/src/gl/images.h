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

// Reads a PNG file; false when it is missing or not a picture.
bool ReadPng(const std::filesystem::path& path, Picture& out);
// Writes a PNG file; false when it cannot be written.
bool WritePng(const std::filesystem::path& path, const Picture& picture);

}  // namespace engine::gl
