#include "engine/crypto/random.h"

#include <openssl/rand.h>

#include <limits>
#include <string>

namespace engine::crypto {

Result RandomBytes(std::size_t count) {
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return Result::Fail(Error::BadLength);
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        return Result::Fail(Error::LibraryFailure);
    }
    return Result::Ok(std::move(out));
}

}  // namespace engine::crypto
