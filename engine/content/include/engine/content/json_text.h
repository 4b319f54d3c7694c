#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::content {

/// Deepest nesting of arrays and objects a content file may have: far more than any authored file
/// needs, and shallow enough that every reader of the tree stays well inside its stack.
inline constexpr int kMaxJsonDepth = 64;
/// Largest content file read, in bytes.
inline constexpr std::size_t kMaxJsonBytes = std::size_t{16} << 20;

/// The whole text of a content file; nothing when it cannot be read or is longer than kMaxJsonBytes,
/// with `problem` saying which ("cannot be read").
std::optional<std::string> ReadContentFile(const std::filesystem::path& file, std::string& problem);

/// Where a content file's JSON text went wrong and what was expected there.
struct JsonFault {
    std::string path = "$";  ///< the JSON path of the faulty value, "$.groups[0].x"
    std::string expected;    ///< "a number within the range of a double (line 9, column 9)"
};

/// Parses the JSON text of a content file: valid JSON, every number within the range of a double,
/// nested at most kMaxJsonDepth deep, at most kMaxJsonBytes long. On failure returns nothing and
/// fills `fault`.
std::optional<nlohmann::json> ParseJsonText(std::string_view text, JsonFault& fault);

}  // namespace engine::content
