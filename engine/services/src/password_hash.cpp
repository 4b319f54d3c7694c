/*
 * Turns a password into a text that holds everything needed to check it later, and does that
 * check. Both directions share Derive: hashing feeds it a fresh random salt, verifying feeds it
 * the salt and round count read back from the text. Hashes made with different round counts can
 * therefore be verified side by side.
 */
#include "password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

#include "engine/core/log.h"

namespace engine::services {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

std::string ToBase64(const std::vector<unsigned char>& bytes) {
    // Four characters for every three bytes, rounded up: the 16-byte salt takes 24 and the 32-byte
    // hash 44. EVP_EncodeBlock's closing NUL falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::vector<unsigned char> FromBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0)
        return {};
    std::vector<unsigned char> out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return {};
    std::size_t size = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts padding as bytes. A 16-byte salt ends in "==" and decodes to 18
    // bytes, so two are taken off.
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        --size;
    out.resize(size);
    return out;
}

std::vector<unsigned char> Derive(std::string_view password, const std::vector<unsigned char>& salt,
                                  int iterations, std::size_t length) {
    std::vector<unsigned char> out(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), static_cast<int>(length),
                          out.data()) != 1) {
        return {};
    }
    return out;
}

}  // namespace

std::string HashPassword(std::string_view password, int iterations) {
    std::vector<unsigned char> salt(kSaltBytes);
    TX_ASSERT(RAND_bytes(salt.data(), kSaltBytes) == 1, "the system's random generator failed");
    const auto hash = Derive(password, salt, iterations, kHashBytes);
    TX_ASSERT(!hash.empty(), "PBKDF2 failed");
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + ToBase64(salt) + "$" +
           ToBase64(hash);
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
    // Cuts the part before the next "$" off the front of `stored`. After the last part it yields
    // empty views, so a text with too few parts fails the checks below.
    auto next = [&stored]() {
        const auto cut = stored.find('$');
        std::string_view part = stored.substr(0, cut);
        stored = cut == std::string_view::npos ? std::string_view{} : stored.substr(cut + 1);
        return part;
    };
    if (next() != kScheme)
        return false;
    const std::string_view roundsText = next();
    int iterations = 0;
    if (std::from_chars(roundsText.data(), roundsText.data() + roundsText.size(), iterations).ec !=
            std::errc{} ||
        iterations < 1) {
        return false;
    }
    const auto salt = FromBase64(next());
    const auto expected = FromBase64(next());
    if (salt.empty() || expected.empty())
        return false;
    const auto actual = Derive(password, salt, iterations, expected.size());
    // The sizes are compared first because a failed derivation returns an empty vector and
    // CRYPTO_memcmp reads the same count from both sides.
    return actual.size() == expected.size() &&
           CRYPTO_memcmp(actual.data(), expected.data(), actual.size()) == 0;
}

}  // namespace engine::services
