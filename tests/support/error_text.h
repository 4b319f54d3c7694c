#pragma once

#include <optional>
#include <string>

#include "engine/core/result.h"

namespace test_support {

/// The error's text of a failed result, empty for one that holds a value; for test messages.
template <class T>
std::string ErrorText(const engine::Result<T>& result) {
    return result ? std::string() : result.error().Text();
}

/// The text of an error, empty when there is none; for test messages.
inline std::string ErrorText(const std::optional<engine::Error>& error) {
    return error ? error->Text() : std::string();
}

}  // namespace test_support
