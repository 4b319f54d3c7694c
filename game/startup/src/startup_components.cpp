/*
 * Ties three type names used in content files to the factories that build them. Launcher and
 * DontDestroyMe read no properties, while PreLoading takes the paths of its three images.
 */
#include "game/startup/startup_components.h"

#include "engine/content/component_registry.h"
#include "engine/content/properties.h"
#include "game/startup/dont_destroy_me.h"
#include "game/startup/launcher.h"
#include "game/startup/pre_loading.h"

void RegisterStartupComponents() {
    engine::content::RegisterComponent(
        "Launcher", [](const engine::content::Properties&) { return std::make_unique<Launcher>(); });
    engine::content::RegisterComponent("DontDestroyMe", [](const engine::content::Properties&) {
        return std::make_unique<DontDestroyMe>();
    });
    engine::content::RegisterComponent("PreLoading", [](const engine::content::Properties& p) {
        auto loading = std::make_unique<PreLoading>();
        // The properties bear the names of the image handles but fill the path fields; Start turns
        // the paths into objects later. An absent property leaves an empty path and so no image.
        loading->logoPath = p.String("PUSH_Logo", "");
        loading->iconPath = p.String("PUSH_LivingImg", "");
        loading->processPath = p.String("process", "");
        return loading;
    });
}
