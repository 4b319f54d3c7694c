#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene.h"

namespace engine {
class GameObject;
}

namespace engine::content {

/// Builds the template tree of a prefab file in the engine's template scene.
/// On error returns nullptr and sets `error`; nothing of the file is left in the engine.
GameObject* LoadPrefabFile(const std::filesystem::path& file, std::string& error);

/// A scene builder for a scene file, parsed and checked whole before the first object is made.
/// On error returns nullptr and sets `error`.
std::unique_ptr<SceneBuilder> MakeSceneBuilder(const std::filesystem::path& file, std::string& error);

/// Registers the scene file `<root>/<path>.json` under `name`; bad content goes to Resources::ReportError.
void RegisterSceneFile(const std::string& name, const std::filesystem::path& file);

/// Reads layer names and tags ({"layers": {"8": "Pin"}, "tags": ["Sphere"]}) into the engine's table.
bool LoadTagsAndLayers(const std::filesystem::path& file, std::string& error);

}  // namespace engine::content
