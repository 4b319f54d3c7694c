#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

/// Stops the run as a finding when an invariant of the code under test breaks.
#define FUZZ_CHECK(condition)                                            \
    do {                                                                 \
        if (!(condition)) {                                              \
            std::fprintf(stderr, "fuzz check failed: %s\n", #condition); \
            std::abort();                                                \
        }                                                                \
    } while (false)

namespace fuzz {

/// The input as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// A folder of this process under the temporary directory, removed at exit.
class ScratchDir {
  public:
    ScratchDir()
        : path_(std::filesystem::temp_directory_path() / ("tumbrix-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

/// Writes the input to the file `name` of this process's scratch folder, for readers that take a file.
inline std::filesystem::path AsFile(const std::uint8_t* data, std::size_t size, const std::string& name) {
    static const ScratchDir dir;
    const auto file = dir.path() / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

}  // namespace fuzz
