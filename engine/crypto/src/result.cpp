/*
 * Maps each crypto error code to a fixed English text. The views point to string literals, so they
 * stay valid for the whole run.
 */
#include "engine/crypto/result.h"

namespace engine::crypto {

std::string_view Describe(Error error) {
    switch (error) {
        case Error::None:
            return "no error";
        case Error::BadKey:
            return "the key is not 16 bytes";
        case Error::BadIv:
            return "the IV is not 16 bytes";
        case Error::BadBase64:
            return "the text is not valid Base64";
        case Error::BadLength:
            return "the ciphertext is not a whole number of blocks";
        case Error::BadPadding:
            return "the padding does not check out";
        case Error::NotUtf8:
            return "the plaintext is not UTF-8";
        case Error::LibraryFailure:
            return "OpenSSL refused the operation";
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new one lacks a case.
    return "unknown error";
}

}  // namespace engine::crypto
