/*
 * Passes a component's enabled changes and coroutines on to the engine, and takes its transform
 * and active state from its owner.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Without an owner only the flag is stored, and the engine is not told.
    if (owner_)
        Engine::Instance().OnComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}

void Component::StartCoroutine(Routine routine) {
    Engine::Instance().StartCoroutine(*this, std::move(routine));
}

}  // namespace engine
