/*
 * Registers the gameplay components by name, each with a factory that makes a new instance. Only
 * the GameManager factory uses its inputs: it passes on the screens and copies the reference
 * paths.
 */
#include "game/gameplay/gameplay_components.h"

#include "engine/content/component_registry.h"
#include "game/gameplay/bomb_collision.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/sensors.h"
#include "game/gameplay/sphere_ctrls.h"

namespace {

constexpr const char* kReferences[] = {
    "EmojisPoolObj", "UIHomeObj",     "UISettingObj",   "UIGameingObj",   "UIGameResultObj",
    "UIAppStarsObj", "UINetErrorObj", "UISaveErrorObj", "fireWorkEffect", "noCompleteDropSmoke"};

template <class T>
void Plain(const char* name) {
    engine::content::RegisterComponent(
        name, [](const engine::content::Properties&) { return std::make_unique<T>(); });
}

}  // namespace

void RegisterGameplayComponents(SessionScreens& screens) {
    // The factory keeps a reference to screens, so that object must outlive each later creation of
    // a GameManager, not just this call.
    engine::content::RegisterComponent("GameManager", [&screens](const engine::content::Properties& p) {
        auto manager = std::make_unique<GameManager>();
        manager->screens = &screens;
        for (const char* key : kReferences) {
            // An absent key leaves no entry in referencePaths, rather than an empty path.
            if (p.Has(key))
                manager->referencePaths[key] = p.RequireString(key);
        }
        return manager;
    });
    Plain<SphereEndCollision>("SphereEndCollision");
    Plain<BoxNeckCollision>("BoxNeckCollision");
    Plain<StructureOutCollision>("StructureOutCollision");
    Plain<SphereCtrls>("SphereCtrls");
    Plain<BombCollision>("BombCollision");
}
