#pragma once

#include <string>

#include "engine/core/result.h"

namespace engine::crypto {

/// The crypto failures: a code callers can test and a short text fit for a log line (no data).
inline Error BadKey() {
    return {"BadKey", "", "the key is not 16 bytes"};
}
inline Error BadIv() {
    return {"BadIv", "", "the IV is not 16 bytes"};
}
inline Error BadBase64() {
    return {"BadBase64", "", "the text is not valid Base64"};
}
inline Error BadLength() {
    return {"BadLength", "", "the ciphertext is not a whole number of blocks"};
}
inline Error BadPadding() {
    return {"BadPadding", "", "the padding does not check out"};
}
inline Error NotUtf8() {
    return {"NotUtf8", "", "the plaintext is not UTF-8"};
}
inline Error LibraryFailure() {
    return {"LibraryFailure", "", "OpenSSL refused the operation"};
}

}  // namespace engine::crypto
