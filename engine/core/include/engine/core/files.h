#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace engine {

/// Writes `bytes` to `file` whole or not at all: into a temporary file in the same folder, flushed
/// to the disk, then renamed over `file`. On failure `file` is as it was; the error says why.
std::error_code WriteFileWhole(const std::filesystem::path& file, std::string_view bytes);

/// Renames `file` to "<file>.bad-YYYYMMDD-HHMMSS", the engine clock's local time, adding "-1",
/// "-2", ... when that name is taken. Each file named `file` + one of `companions` ("-wal") moves
/// along to the new name + the same ending, or is removed when it cannot be moved: it belongs to the
/// bad file. The new path, or nullopt when `file` could not be moved.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file,
                                              std::span<const char* const> companions = {});

}  // namespace engine
