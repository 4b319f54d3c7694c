#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

/// Small helpers over the scene graph and the clock.
class PlexoUtils {
  public:
    using GameObjectRef = engine::Handle<engine::GameObject>;

    /// 1970-01-01 00:00:00 with no time zone attached.
    static const std::chrono::sys_seconds TimeStart;

    /// A new empty object under `parent` (keeping its world position) when the parent exists,
    /// otherwise at the scene root.
    static engine::GameObject* Create(const std::string& name, GameObjectRef parent);
    /// Destroys the object at the end of the frame.
    static void Destroy(GameObjectRef game_object);
    /// Destroys the component of type T on the object, if it has one.
    template <class T>
    static void DestoryT(GameObjectRef game_object) {
        if (auto* go = game_object.get()) {
            if (T* component = go->GetComponent<T>())
                engine::engine().Destroy(component);
        }
    }
    /// Shows or hides an existing object whose own flag differs from `state`.
    static void SetActive(GameObjectRef go, bool state);
    /// The child at `name` (a direct child's name or a "/" path); logs an error line when absent.
    static engine::GameObject* GetChild(std::string_view name, GameObjectRef obj);
    /// A T component of the descendant called `name`.
    template <class T>
    static T* GetChild(std::string_view name, GameObjectRef obj, int index);
    /// The local date as year, month and day without leading zeros: 5 March 2024 gives "202435".
    static std::string GetNowDay();
    /// Milliseconds from TimeStart to the local wall-clock time, as the game's records count them.
    static std::int64_t NowTimeStamp_MillSeconds();

  private:
    static engine::GameObject* FindChild(std::string_view name, engine::GameObject& obj);
};

template <class T>
T* PlexoUtils::GetChild(std::string_view name, GameObjectRef obj, int index) {
    engine::GameObject* root = obj.get();
    if (!root)
        return nullptr;
    auto named = [name](T* c) { return c->gameObject().name() == name; };
    auto at = [&](const std::vector<T*>& list) -> T* {
        if (index < 0 || static_cast<std::size_t>(index) >= list.size())
            return nullptr;
        T* c = list[static_cast<std::size_t>(index)];
        return named(c) ? c : nullptr;
    };
    engine::GameObject* found = FindChild(name, *root);
    if (!found) {
        for (T* c : root->GetComponentsInChildren<T>(true)) {
            if (named(c))
                return c;
        }
        return nullptr;
    }
    if (found->transform().childCount() == 0)
        return found->GetComponent<T>();
    std::vector<T*> own;
    found->GetComponents(own);
    if (T* c = at(own))
        return c;
    return at(found->GetComponentsInChildren<T>(true));
}
