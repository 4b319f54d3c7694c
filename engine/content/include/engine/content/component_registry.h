#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/properties.h"
#include "engine/core/component.h"

namespace engine::content {

/// Makes a component from its properties in a content file.
using ComponentFactory = std::function<std::unique_ptr<Component>(const Properties&)>;

/// Registers a component type under the name content files use ("type": "Rigidbody").
void RegisterComponent(std::string typeName, ComponentFactory factory);
/// The factory of a registered type, or nullptr.
const ComponentFactory* FindComponent(std::string_view typeName);

}  // namespace engine::content
