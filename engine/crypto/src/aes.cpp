/*
 * Encrypts and decrypts with AES-128-CBC through OpenSSL's EVP interface, on raw bytes or with
 * Base64 text on the outside. Both directions share RunCipher, and the wrappers add the checks
 * that belong to one direction. Text decryption runs key and IV check, Base64, cipher, then UTF-8,
 * and the first step to fail gives the error returned.
 */
#include "engine/crypto/aes.h"

#include <openssl/evp.h>

#include <limits>
#include <memory>
#include <optional>

#include "engine/crypto/base64.h"
#include "fail.h"

namespace engine::crypto {
namespace {

// Lets unique_ptr free the context on every return path of RunCipher.
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::optional<Error> CheckKeyAndIv(std::string_view key, std::string_view iv) {
    if (key.size() != kAesBlockBytes)
        return BadKey();
    if (iv.size() != kAesBlockBytes)
        return BadIv();
    return std::nullopt;
}

// One pass of EVP_CipherInit/Update/Final; `encrypt` picks the direction. PKCS#7 padding is
// EVP's default, so Final fails exactly when a decrypted last block is not validly padded.
Result<std::string> RunCipher(std::string_view input, std::string_view key, std::string_view iv,
                              bool encrypt) {
    if (auto e = CheckKeyAndIv(key, iv))
        return *e;
    // EVP takes lengths as int; keeping one block in reserve makes the padded size fit as well.
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - kAesBlockBytes) {
        return BadLength();
    }
    Context ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return LibraryFailure();
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, Bytes(key), Bytes(iv), encrypt ? 1 : 0) !=
        1) {
        return LibraryFailure();
    }
    // One spare block is enough because padding adds 1 to 16 bytes: 20 bytes of plaintext grow to
    // 32, and 16 bytes also grow to 32, a full block of padding.
    std::string out(input.size() + kAesBlockBytes, '\0');
    auto* cursor = reinterpret_cast<unsigned char*>(out.data());
    int updated = 0;
    if (EVP_CipherUpdate(ctx.get(), cursor, &updated, Bytes(input), static_cast<int>(input.size())) != 1) {
        return LibraryFailure();
    }
    int finished = 0;
    // Final writes behind what Update produced. For 20 bytes encrypted, Update yields 16 and Final
    // the other 16, and the resize below cuts the buffer of 36 to 32.
    if (EVP_CipherFinal_ex(ctx.get(), cursor + updated, &finished) != 1) {
        return encrypt ? LibraryFailure() : BadPadding();
    }
    out.resize(static_cast<std::size_t>(updated) + static_cast<std::size_t>(finished));
    return out;
}

}  // namespace

Result<std::string> EncryptAes128Cbc(std::string_view plaintext, std::string_view key, std::string_view iv) {
    return RunCipher(plaintext, key, iv, true);
}

Result<std::string> DecryptAes128Cbc(std::string_view ciphertext, std::string_view key, std::string_view iv) {
    // RunCipher checks these again; doing it here first makes a wrong key or IV win over a wrong
    // ciphertext length.
    if (auto e = CheckKeyAndIv(key, iv))
        return *e;
    // Padding is added even to empty plaintext, so a valid ciphertext has at least one block.
    if (ciphertext.empty() || ciphertext.size() % kAesBlockBytes != 0)
        return BadLength();
    return RunCipher(ciphertext, key, iv, false);
}

Result<std::string> EncryptToBase64(std::string_view text, std::string_view key, std::string_view iv) {
    Result<std::string> sealed = EncryptAes128Cbc(text, key, iv);
    if (!sealed)
        return sealed.error();
    return Base64Encode(sealed.value());
}

Result<std::string> DecryptFromBase64(std::string_view base64, std::string_view key, std::string_view iv) {
    // Checked before decoding, so a bad key is reported as such even when the Base64 is bad too.
    if (auto e = CheckKeyAndIv(key, iv))
        return *e;
    Result<std::string> raw = Base64Decode(base64);
    if (!raw)
        return raw.error();
    Result<std::string> plain = DecryptAes128Cbc(raw.value(), key, iv);
    if (!plain)
        return plain.error();
    if (!IsValidUtf8(plain.value()))
        return NotUtf8();
    return plain;
}

// Reads a lead byte, which tells how many continuation bytes follow, and gathers six bits from
// each of those. Empty input is valid.
bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            // A continuation byte in lead position, or a lead of 0xF8 and above, ends up here.
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the input is refused before it is read.
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by the number of continuation bytes, the smallest code that needs that many. The
        // bytes C0 AF decode to 0x2F, below 0x80, and are refused as overlong; E2 82 AC give
        // 0x20AC, above 0x800, and pass.
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace engine::crypto
