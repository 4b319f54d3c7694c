#pragma once

#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace startup {

/// The object at `path` from the scene root ("Canvas/Loading/bar"), or nullptr.
inline engine::GameObject* FindByScenePath(std::string_view path) {
    const std::size_t slash = path.find('/');
    engine::GameObject* root = engine::engine().FindRoot(path.substr(0, slash));
    if (!root || slash == std::string_view::npos)
        return root;
    engine::Transform* found = root->transform().Find(path.substr(slash + 1));
    return found ? &found->gameObject() : nullptr;
}

}  // namespace startup
