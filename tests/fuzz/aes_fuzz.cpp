// AES decryption: 16 bytes of key, 16 of IV, then a Base64 ciphertext.
#include "engine/crypto/aes.h"
#include "engine/crypto/base64.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine::crypto;
    const std::string_view input = fuzz::Text(data, size);
    if (input.size() < 2 * kAesBlockBytes)
        return 0;
    const std::string_view key = input.substr(0, kAesBlockBytes);
    const std::string_view iv = input.substr(kAesBlockBytes, kAesBlockBytes);
    const std::string_view rest = input.substr(2 * kAesBlockBytes);

    const auto opened = DecryptFromBase64(rest, key, iv);
    if (opened) {
        FUZZ_CHECK(IsValidUtf8(opened.value()));
        const auto sealed = EncryptAes128Cbc(opened.value(), key, iv);
        FUZZ_CHECK(sealed && sealed.value() == Base64Decode(rest).value());
    }
    // The bytes themselves as a ciphertext: what decrypts encrypts back to them.
    const auto plain = DecryptAes128Cbc(rest, key, iv);
    if (plain) {
        const auto sealed = EncryptAes128Cbc(plain.value(), key, iv);
        FUZZ_CHECK(sealed && sealed.value() == rest);
    } else {
        FUZZ_CHECK(plain.error().code == "BadLength" || plain.error().code == "BadPadding");
    }
    return 0;
}
