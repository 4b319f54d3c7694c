#pragma once

#include <string>
#include <string_view>

namespace engine::services {

/// A salted PBKDF2-HMAC-SHA256 hash of `password` with `iterations` rounds, in the form
/// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>"; the form keeps its own round count.
std::string HashPassword(std::string_view password, int iterations);

/// Whether `password` matches a hash made by HashPassword (compared in constant time).
bool VerifyPassword(std::string_view password, std::string_view stored);

}  // namespace engine::services
