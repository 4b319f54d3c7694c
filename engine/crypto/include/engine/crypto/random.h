#pragma once

#include <cstddef>

#include "engine/core/result.h"

namespace engine::crypto {

/// `count` bytes from the system's cryptographic random generator.
Result<std::string> RandomBytes(std::size_t count);

}  // namespace engine::crypto
