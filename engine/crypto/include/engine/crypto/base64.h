#pragma once

#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine::crypto {

/// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding, no line breaks).
std::string Base64Encode(std::string_view bytes);

/// The bytes of a standard padded Base64 text; BadBase64 for any other character, a length that
/// is not a multiple of 4, or padding anywhere but at the end.
Result<std::string> Base64Decode(std::string_view text);

}  // namespace engine::crypto
