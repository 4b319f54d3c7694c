#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine::content {

/// Deepest nesting of arrays and objects a content file may have: far more than any authored file
/// needs, and shallow enough that every reader of the tree stays well inside its stack.
inline constexpr int kMaxJsonDepth = 64;
/// Largest content file read, in bytes.
inline constexpr std::size_t kMaxJsonBytes = std::size_t{16} << 20;

/// The error of bad content: where is "`file`: `jsonPath`" ("level_3.json: $.groups[0].x"), what is
/// "expected `expected`" ("expected a number from 0.1 to 5").
Error ContentFault(std::string_view file, std::string_view jsonPath, std::string_view expected);

/// The whole text of a content file; an error naming the file when it cannot be read ("cannot be
/// read") or is longer than kMaxJsonBytes.
Result<std::string> ReadContentFile(const std::filesystem::path& file);

/// Parses the JSON text of the content file `file`: valid JSON, every number within the range of a
/// double, nested at most kMaxJsonDepth deep, at most kMaxJsonBytes long. On failure the error names
/// the file, the JSON path of the faulty value and what was expected there.
Result<nlohmann::json> ParseJsonText(std::string_view text, std::string_view file);

}  // namespace engine::content
