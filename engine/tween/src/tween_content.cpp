/*
 * Registers the factory that builds a TweenAnimation from a content file, reading its properties
 * before the component is handed over.
 */
#include "engine/tween/tween_content.h"

#include "engine/content/component_registry.h"
#include "engine/tween/tween_animation.h"

namespace engine {

void RegisterTweenComponents() {
    content::RegisterComponent("TweenAnimation", [](const content::Properties& p) {
        auto animation = std::make_unique<TweenAnimation>();
        animation->ReadProperties(p);
        return animation;
    });
}

}  // namespace engine
