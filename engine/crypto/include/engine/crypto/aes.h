#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine::crypto {

/// Bytes in an AES-128 key, an IV and a cipher block.
inline constexpr std::size_t kAesBlockBytes = 16;

/// AES-128-CBC with PKCS#7 padding over raw bytes; `key` and `iv` must be 16 bytes each (else the
/// error codes BadKey, BadIv). LibraryFailure when OpenSSL refuses.
Result<std::string> EncryptAes128Cbc(std::string_view plaintext, std::string_view key, std::string_view iv);

/// The inverse of EncryptAes128Cbc: BadLength for a ciphertext that is not whole blocks,
/// BadPadding when the padding does not check out.
Result<std::string> DecryptAes128Cbc(std::string_view ciphertext, std::string_view key, std::string_view iv);

/// Encrypts the UTF-8 bytes of `text` and returns the ciphertext as standard Base64.
Result<std::string> EncryptToBase64(std::string_view text, std::string_view key, std::string_view iv);

/// Decodes Base64, decrypts and checks that the plaintext is valid UTF-8 text (else NotUtf8).
Result<std::string> DecryptFromBase64(std::string_view base64, std::string_view key, std::string_view iv);

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace engine::crypto
