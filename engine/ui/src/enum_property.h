#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "engine/content/properties.h"

namespace engine {

// Reads an enumeration written as one of its names; any other text fails the load.
template <class E, std::size_t N>
E EnumProperty(const content::Properties& p, std::string_view key, E fallback,
               const std::array<std::pair<std::string_view, E>, N>& names) {
    if (!p.Has(key))
        return fallback;
    const std::string value = p.String(key, "");
    std::string expected = "one of";
    for (const auto& [name, e] : names) {
        if (name == value)
            return e;
        expected += std::string(" \"") + std::string(name) + "\"";
    }
    p.Fail(key, expected);
}

}  // namespace engine
