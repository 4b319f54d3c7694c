#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/result.h"

namespace engine::content {

/// Raised inside the loader for bad content and caught at its entry points, which return its error.
struct ContentError : std::runtime_error {
    explicit ContentError(Error e) : std::runtime_error(e.Text()), error(std::move(e)) {}
    Error error;
};

struct PropertiesData {
    std::string file;
    nlohmann::json doc;
    // (node, key) pairs read so far, to reject properties nobody reads (usually typos).
    mutable std::set<std::pair<const void*, std::string>> read;
};

}  // namespace engine::content
