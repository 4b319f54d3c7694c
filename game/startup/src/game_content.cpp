#include "game/startup/game_content.h"

#include "engine/audio/audio_content.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics/register_components.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/render_content.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_content.h"
#include "engine/ui/event_system.h"
#include "engine/ui/localization.h"
#include "engine/ui/ui_content.h"
#include "game/backend/http_client.h"
#include "game/backend/nimbo_event_call.h"
#include "game/gameplay/bomb_explorer_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/game_zone.h"
#include "game/gameplay/gameplay_components.h"
#include "game/profile/user_info.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/pool_utils.h"
#include "game/runtime/resources_utils.h"
#include "game/runtime/runtime_components.h"
#include "game/runtime/sound_manager.h"
#include "game/screens/game_screens.h"
#include "game/screens/screen_components.h"
#include "game/screens/ui_app_stars.h"
#include "game/screens/ui_game_result.h"
#include "game/screens/ui_gaming.h"
#include "game/screens/ui_home.h"
#include "game/screens/ui_net_error.h"
#include "game/screens/ui_save_error.h"
#include "game/screens/ui_setting.h"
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
    RegisterGameplayComponents(GameScreens());
    RegisterScreenComponents();
    RegisterStartupComponents();
}

void ResetGameSingletons() {
    GameManager::ResetForTests();
    GameZone::ResetForTests();
    BombExplorerManager::ResetForTests();
    UIHome::ResetForTests();
    UISetting::ResetForTests();
    UIGaming::ResetForTests();
    UIGameResult::ResetForTests();
    UIAppStars::ResetForTests();
    UINetError::ResetForTests();
    UISaveError::ResetForTests();
    PoolUtils::ResetForTests();
    ResourcesUtils::ResetForTests();
    SoundManager::ResetForTests();
    UserInfo::ResetForTests();
    NimboEventCall::ResetForTests();
    HTTPClient::ResetForTests();
    CoroutineUtils::ResetForTests();
    engine::tween::ResetForTests();
    engine::Input::ResetForTests();
    engine::EventSystem::ResetForTests();
    engine::Localization::ResetForTests();
    engine::PlayerPrefs::ResetForTests();
    engine::content::Resources::ResetForTests();
    engine::Engine::ResetForTests();
}
