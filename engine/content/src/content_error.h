#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine::content {

/// Raised inside the loader for bad content and caught at its entry points.
struct ContentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PropertiesData {
    std::string file;
    nlohmann::json doc;
    // (node, key) pairs read so far, to reject properties nobody reads (usually typos).
    mutable std::set<std::pair<const void*, std::string>> read;
};

}  // namespace engine::content
