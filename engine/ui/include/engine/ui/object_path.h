#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

/// The names from the scene root down to `object`, joined by "/" ("Canvas/UIHome/Bg").
std::string ObjectPath(const GameObject& object);

/// Objects of the running scenes whose path ends with `path` at a name boundary ("UIHome/Bg"
/// matches "Canvas/UIHome/Bg", not "Canvas/MyUIHome/Bg"), in hierarchy order; objects inactive
/// in the hierarchy only with `includeInactive`.
std::vector<GameObject*> FindObjectsByPath(std::string_view path, bool includeInactive = false);

/// The first object active in the hierarchy whose path ends with `path`, or nullptr.
GameObject* FindObjectByPath(std::string_view path);

}  // namespace engine
