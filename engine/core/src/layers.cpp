/*
 * Maps layer names to indices 0 to 31 and keeps the list of known tags, starting from a built-in
 * set. Lookups compare names exactly, scan from the front and give -1 when nothing matches.
 */
#include "engine/core/layers.h"

#include <algorithm>

namespace engine {

TagLayerTable::TagLayerTable() {
    layers_[0] = "Default";
    layers_[1] = "TransparentFX";
    layers_[2] = "Ignore Raycast";
    layers_[4] = "Water";
    layers_[5] = "UI";
    for (const char* tag : {"Untagged", "MainCamera"})
        tags_.emplace_back(tag);
}

void TagLayerTable::DefineLayer(int index, std::string name) {
    if (index >= 0 && index < 32)
        layers_[static_cast<std::size_t>(index)] = std::move(name);
}

int TagLayerTable::NameToLayer(std::string_view name) const {
    // Unnamed layers hold an empty string, so without this an empty name would find one, such as
    // 3.
    if (name.empty())
        return -1;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

const std::string& TagLayerTable::LayerToName(int index) const {
    // Static, so the returned reference outlives the call.
    static const std::string kNone;
    return index >= 0 && index < 32 ? layers_[static_cast<std::size_t>(index)] : kNone;
}

// Unknown names add no bit. "Default" and "UI" are layers 0 and 5, giving 1 + 32 = 33.
std::uint32_t TagLayerTable::GetMask(std::initializer_list<std::string_view> names) const {
    std::uint32_t mask = 0;
    for (auto name : names) {
        if (const int layer = NameToLayer(name); layer >= 0)
            mask |= 1u << layer;
    }
    return mask;
}

void TagLayerTable::DefineTag(std::string name) {
    if (!HasTag(name))
        tags_.push_back(std::move(name));
}

bool TagLayerTable::HasTag(std::string_view name) const {
    return TagIndex(name) >= 0;
}

int TagLayerTable::TagIndex(std::string_view name) const {
    const auto it = std::find(tags_.begin(), tags_.end(), name);
    return it == tags_.end() ? -1 : static_cast<int>(it - tags_.begin());
}

}  // namespace engine
