/*
 * Keeps component factories in one process-wide map, filled by RegisterComponent and searched by
 * FindComponent.
 */
#include "engine/content/component_registry.h"

#include <map>

namespace engine::content {
namespace {

std::map<std::string, ComponentFactory, std::less<>>& Registry() {
    static std::map<std::string, ComponentFactory, std::less<>> registry;
    return registry;
}

}  // namespace

void RegisterComponent(std::string typeName, ComponentFactory factory) {
    // A name registered twice keeps the later factory; pointers already handed out by
    // FindComponent stay valid and see the new one.
    Registry()[std::move(typeName)] = std::move(factory);
}

const ComponentFactory* FindComponent(std::string_view typeName) {
    auto& registry = Registry();
    auto it = registry.find(typeName);
    return it == registry.end() ? nullptr : &it->second;
}

}  // namespace engine::content
