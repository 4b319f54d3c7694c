/*
 * Fills a string with random bytes from OpenSSL, or returns an error and no bytes.
 */
#include "engine/crypto/random.h"

#include <openssl/rand.h>

#include <limits>
#include <string>

#include "fail.h"

namespace engine::crypto {

Result<std::string> RandomBytes(std::size_t count) {
    // RAND_bytes takes an int, so a larger count is refused before anything is allocated.
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return BadLength();
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        return LibraryFailure();
    }
    return out;
}

}  // namespace engine::crypto
