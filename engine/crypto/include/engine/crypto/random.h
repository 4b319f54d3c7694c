#pragma once

#include <cstddef>

#include "engine/crypto/result.h"

namespace engine::crypto {

/// `count` bytes from the system's cryptographic random generator.
Result RandomBytes(std::size_t count);

}  // namespace engine::crypto
