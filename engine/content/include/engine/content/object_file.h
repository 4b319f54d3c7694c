#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.h"
#include "engine/core/scene.h"

namespace engine {
class GameObject;
}

namespace engine::content {

/// Builds the template tree of a prefab file in the engine's template scene, returning its root.
/// On error nothing of the file is left in the engine.
Result<GameObject*> LoadPrefabFile(const std::filesystem::path& file);

/// A scene builder for a scene file, parsed and checked whole before the first object is made.
Result<std::unique_ptr<SceneBuilder>> MakeSceneBuilder(const std::filesystem::path& file);

/// The sprites that components of a scene file's active objects name, in file order without
/// repeats: the pictures the scene draws as it opens. Empty when the file cannot be read.
std::vector<std::string> SceneSprites(const std::filesystem::path& file);
/// Registers the scene file `<root>/<path>.json` under `name`; bad content goes to Resources::ReportError.
void RegisterSceneFile(const std::string& name, const std::filesystem::path& file);

/// Reads layer names and tags ({"layers": {"8": "Pin"}, "tags": ["Sphere"]}) into the engine's table.
Result<void> LoadTagsAndLayers(const std::filesystem::path& file);

}  // namespace engine::content
