#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Compact JSON written straight into a caller's string, so that a string kept with its capacity
/// takes records without touching the heap. The text is byte for byte what nlohmann's compact dump
/// writes for the same values.
namespace engine::json {

/// What a text that is not UTF-8 gives.
enum class BadUtf8 {
    Refuse,   ///< nothing is written and the call answers false
    Replace,  ///< each broken sequence becomes U+FFFD, as the dump's replace mode does
};

/// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, the rest of
/// the UTF-8 as it is. False, with `out` as it was, when `text` is not UTF-8 and `bad` refuses it.
bool AppendString(std::string& out, std::string_view text, BadUtf8 bad = BadUtf8::Refuse);
/// Appends `"key":`; false as AppendString.
bool AppendKey(std::string& out, std::string_view key, BadUtf8 bad = BadUtf8::Refuse);
/// Appends a decimal integer.
void AppendInt(std::string& out, std::int64_t value);

}  // namespace engine::json
