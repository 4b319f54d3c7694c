/*
 * Calls each module's registration in turn: asset types go to the given loader first, then
 * component types are registered, the engine's ahead of the game's. A new module that brings its
 * own types needs its call added here.
 */
#include "game/startup/game_content.h"

#include "engine/audio/audio_content.h"
#include "engine/content/resources.h"
#include "engine/physics/register_components.h"
#include "engine/render/render_content.h"
#include "engine/tween/tween_content.h"
#include "engine/ui/ui_content.h"
#include "game/gameplay/gameplay_components.h"
#include "game/runtime/runtime_components.h"
#include "game/screens/game_screens.h"
#include "game/screens/screen_components.h"
#include "game/sdk/sdk_test.h"
#include "game/startup/startup_components.h"

void RegisterGameContent(engine::content::FileResourceLoader& loader) {
    engine::RegisterUiAssets(loader);
    engine::RegisterRenderAssets(loader);
    engine::RegisterAudioAssets(loader);
    engine::RegisterPhysicsComponents();
    engine::RegisterUiComponents();
    engine::RegisterTweenComponents();
    engine::RegisterRenderComponents();
    engine::RegisterAudioComponents();
    RegisterRuntimeComponents();
    OverSeasSDK::RegisterSdkComponents();
    // The one component registration that takes an argument: the gameplay code is handed the
    // game's screens from here.
    RegisterGameplayComponents(GameScreens());
    RegisterScreenComponents();
    RegisterStartupComponents();
}
