#pragma once

#include <string>

#include "engine/core/result.h"

namespace testing_support {

/// The error's text of a failed result, empty for one that holds a value; for test messages.
template <class T>
std::string ErrorText(const engine::Result<T>& result) {
    return result ? std::string() : result.error().Text();
}

}  // namespace testing_support
