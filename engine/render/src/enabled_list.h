#pragma once

#include <algorithm>
#include <vector>

namespace engine {

// Components of one kind that are enabled on active objects, kept by their OnEnable/OnDisable
// (and destructor, since an engine shutting down destroys without disabling).
template <class T>
struct EnabledList {
    static std::vector<T*>& Get() {
        // Never destroyed: components of an engine that outlives main leave the list during exit.
        static auto* list = [] {
            // Room for the effects of a scene, so that enabling one in play takes no memory.
            auto* made = new std::vector<T*>();
            made->reserve(64);
            return made;
        }();
        return *list;
    }
    static void Add(T* item) {
        auto& list = Get();
        if (std::find(list.begin(), list.end(), item) == list.end())
            list.push_back(item);
    }
    static void Remove(T* item) { std::erase(Get(), item); }
};

}  // namespace engine
