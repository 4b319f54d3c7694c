/*
 * Keeps a process-wide list of enabled canvases and sorts the ones with no canvas above them from
 * back to front for the event system's walk.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/event_system.h"

namespace engine {
namespace {

struct Registry {
    std::vector<Canvas*> enabled;
    std::uint64_t sequence = 0;
};

Registry& GetRegistry() {
    // Never destroyed: canvases owned by an engine that outlives main unregister during exit.
    static Registry* registry = new Registry();
    return *registry;
}

}  // namespace

Canvas::~Canvas() {
    // Erasing an absent pointer does nothing, so this also holds when OnDisable has already run.
    std::erase(GetRegistry().enabled, this);
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (t->gameObject().GetComponent<Canvas>())
            return false;
    }
    return true;
}

void Canvas::RootCanvases(std::vector<Canvas*>& roots) {
    roots.clear();
    for (Canvas* c : GetRegistry().enabled) {
        if (c->isActiveAndEnabled() && c->isRootCanvas())
            roots.push_back(c);
    }
    // Orders 0, 5, 0 enabled in that sequence come out as first, third, second: the sequence
    // number settles ties.
    std::sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder_ != b->sortingOrder_)
            return a->sortingOrder_ < b->sortingOrder_;
        return a->enabledSequence_ < b->enabledSequence_;
    });
}

void Canvas::OnEnable() {
    EventSystem::Install();
    Registry& r = GetRegistry();
    // Enabling a canvas again gives it a higher number, which moves it in front of others with the
    // same sortingOrder.
    enabledSequence_ = ++r.sequence;
    r.enabled.push_back(this);
}

void Canvas::OnDisable() {
    std::erase(GetRegistry().enabled, this);
}

}  // namespace engine
