/*
 * Registers a factory for CoroutineUtils under that name; the properties passed to it are ignored.
 */
#include "game/runtime/runtime_components.h"

#include "engine/content/component_registry.h"
#include "game/runtime/coroutine_utils.h"

void RegisterRuntimeComponents() {
    engine::content::RegisterComponent("CoroutineUtils", [](const engine::content::Properties&) {
        return std::make_unique<CoroutineUtils>();
    });
}
