/*
 * Writes an object's place in the hierarchy as names joined by slashes, and finds objects by such
 * a path. A search path is matched against the end of an object's full path, so it need not start
 * at the root.
 */
#include "engine/ui/object_path.h"

#include "engine/core/engine.h"

namespace engine {
namespace {

std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // The bound includes the size so that a trailing slash yields an empty last name: "a/" gives
    // "a" and "". The views point into `path`, which must outlive them.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool EndsWith(const GameObject& object, const std::vector<std::string_view>& names) {
    const Transform* t = &object.transform();
    // Compares from the last name upwards: "Menu/Play" fits "Canvas/Menu/Play" but not
    // "Canvas/Menu/Box/Play".
    for (auto name = names.rbegin(); name != names.rend(); ++name, t = t->parent()) {
        if (!t || t->gameObject().name() != *name)
            return false;
    }
    return true;
}

void Collect(GameObject& object, const std::vector<std::string_view>& names, bool includeInactive,
             std::vector<GameObject*>& out) {
    // Skips the whole branch, children included.
    if (object.IsMarkedForDestroy() || (!includeInactive && !object.activeInHierarchy()))
        return;
    if (EndsWith(object, names))
        out.push_back(&object);
    for (Transform* child : object.transform().children())
        Collect(child->gameObject(), names, includeInactive, out);
}

}  // namespace

std::string ObjectPath(const GameObject& object) {
    std::string path = object.name();
    for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
        path = t->gameObject().name() + "/" + path;
    }
    return path;
}

std::vector<GameObject*> FindObjectsByPath(std::string_view path, bool includeInactive) {
    std::vector<GameObject*> found;
    if (path.empty())
        return found;
    const std::vector<std::string_view> names = SplitPath(path);
    for (GameObject* object : engine::engine().AllObjects()) {
        const Scene* scene = object->scene();
        // Walks start at roots alone, otherwise a nested object would be collected once for each
        // ancestor.
        if (object->transform().parent() || !scene || !scene->activated())
            continue;
        Collect(*object, names, includeInactive, found);
    }
    return found;
}

GameObject* FindObjectByPath(std::string_view path) {
    const std::vector<GameObject*> found = FindObjectsByPath(path);
    // Among several matches the first in walk order wins.
    return found.empty() ? nullptr : found.front();
}

}  // namespace engine
