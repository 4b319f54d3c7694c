#pragma once

#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine::crypto {

/// HMAC-SHA-256 of `data` under `key`: 32 raw bytes.
Result<std::string> HmacSha256(std::string_view key, std::string_view data);

/// Lower-case hexadecimal of raw bytes.
std::string ToHex(std::string_view bytes);

}  // namespace engine::crypto
