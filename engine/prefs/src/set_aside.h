#pragma once

#include <filesystem>
#include <optional>

namespace engine {

/// Renames `file` (and any SQLite journal beside it) to "<file>.bad-YYYYMMDD-HHMMSS", the engine
/// clock's local time, adding "-1", "-2", ... when that name is taken. The new path, or nullopt
/// when the file could not be moved.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file);

}  // namespace engine
