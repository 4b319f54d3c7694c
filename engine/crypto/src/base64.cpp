/*
 * Converts between bytes and padded Base64 with OpenSSL's block calls. Decoding checks the text
 * strictly first, because the library call is more lenient, and afterwards trims the bytes that
 * stand for padding.
 */
#include "engine/crypto/base64.h"

#include <openssl/evp.h>

#include <limits>

#include "fail.h"

namespace engine::crypto {
namespace {

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    if (bytes.empty())
        return {};
    // Four characters for each started group of three bytes: 4 bytes make 2 groups and so 8
    // characters.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    // EVP_EncodeBlock writes no line breaks, unlike the streaming EVP_Encode* calls.
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

Result<std::string> Base64Decode(std::string_view text) {
    if (text.empty())
        return std::string();
    if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return BadBase64();
    }
    // At most two trailing "=" count as padding; one further forward fails the alphabet check
    // below.
    std::size_t padding = 0;
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!IsAlphabet(text[i]))
            return BadBase64();
    }
    // EVP_DecodeBlock also skips white space and counts padding as zero bytes; both are ruled out above.
    std::string out(3 * (text.size() / 4), '\0');
    const int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0 || static_cast<std::size_t>(written) != out.size())
        return BadBase64();
    // For "Zg==" the decoder writes 3 bytes and padding is 2, which leaves the single byte "f".
    out.resize(out.size() - padding);
    return out;
}

}  // namespace engine::crypto
