#pragma once

#include <string_view>

#include "engine/core/action.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "game/runtime/plexo_utils.h"

namespace screens {

/// The T component of the child at `path` under `root` ("TopLeft/back"), or of the descendant
/// called `path` at any depth when it is a plain name; nullptr when there is none.
template <class T>
T* ChildComponent(std::string_view path, engine::GameObject* root) {
    if (path.find('/') == std::string_view::npos)
        return PlexoUtils::GetChild<T>(path, root, 0);
    engine::GameObject* child = PlexoUtils::GetChild(path, root);
    return child ? child->GetComponent<T>() : nullptr;
}

/// Adds `handler` to the click of the button at `path` under `root`; false when there is none.
inline bool OnClick(std::string_view path, engine::GameObject* root, engine::Action handler) {
    auto* button = ChildComponent<engine::Button>(path, root);
    if (!button)
        return false;
    button->onClick.AddListener(std::move(handler));
    return true;
}

}  // namespace screens
