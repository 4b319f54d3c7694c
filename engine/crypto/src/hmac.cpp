/*
 * Computes an HMAC-SHA-256 through OpenSSL and writes bytes as hexadecimal. The two are separate
 * steps: the digest comes back raw, and a caller wanting text passes it to ToHex.
 */
#include "engine/crypto/hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "fail.h"

namespace engine::crypto {

Result<std::string> HmacSha256(std::string_view key, std::string_view data) {
    // Sized for the largest digest OpenSSL has, then cut to the reported length.
    std::string out(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(),
              reinterpret_cast<unsigned char*>(out.data()), &length)) {
        return LibraryFailure();
    }
    out.resize(length);
    return out;
}

std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // char may be signed; without the cast a byte such as 0xAF could shift to a negative
        // index.
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace engine::crypto
