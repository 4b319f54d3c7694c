#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Names of the 32 layers and the known tags; content and game code use the names.
class TagLayerTable {
  public:
    TagLayerTable();
    /// Names layer `index` (0 to 31).
    void DefineLayer(int index, std::string name);
    /// The layer's index, or -1 for an unknown name.
    int NameToLayer(std::string_view name) const;
    /// The layer's name, or the empty text.
    const std::string& LayerToName(int index) const;
    /// Bit mask of the named layers; unknown names add nothing.
    std::uint32_t GetMask(std::initializer_list<std::string_view> names) const;

    void DefineTag(std::string name);
    bool HasTag(std::string_view name) const;
    /// The tag's index in definition order, or -1.
    int TagIndex(std::string_view name) const;

  private:
    std::array<std::string, 32> layers_;
    std::vector<std::string> tags_;
};

}  // namespace engine
