#pragma once

#include <optional>
#include <string>
#include <string_view>

/// AES-128-CBC with PKCS#7 and Base64 over UTF-8 text, with the key and IV shared with the maker's
/// servers. Failures give no text rather than a wrong one.
class AESHelper {
  public:
    /// The key text (maker.aes_key of the deployment settings); empty when not configured.
    static const std::string& PublicKey();
    /// The IV text (maker.aes_iv), used for every message; empty when not configured.
    static const std::string& Iv();
    /// True when both the key and the IV are configured.
    static bool IsConfigured();

    /// Encrypt(str, PublicKey()).
    static std::optional<std::string> Encrypt(std::string_view str);
    /// The Base64 ciphertext of `str` under the key text `key` and Iv(); none when either is unusable.
    static std::optional<std::string> Encrypt(std::string_view str, std::string_view key);
    /// Decrypt(str, PublicKey()).
    static std::optional<std::string> Decrypt(std::string_view str);
    /// The text inside a Base64 ciphertext; none for bad Base64, a wrong length, bad padding or non-UTF-8.
    static std::optional<std::string> Decrypt(std::string_view str, std::string_view key);
};
