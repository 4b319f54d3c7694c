/*
 * Runs the launch sequence on the component's first frame and relays the app's pause state to the
 * SDKs. Start begins the background scene load before it brings up sound, SDKs and vibration, and
 * starts the gameplay data last. The bar's target links these steps: it is 0.8 while that data
 * loads and 1.0 once GameZone calls back.
 */
#include "game/startup/launcher.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "game/gameplay/game_zone.h"
#include "game/runtime/sound_manager.h"
#include "game/sdk/sdk_manager.h"
#include "game/startup/pre_loading.h"

namespace {

constexpr int kTargetFrameRate = 60;

// Returns the first loading screen among all objects, or null. A scene without one still launches,
// because both users of the handle check it.
PreLoading* FindPreLoading() {
    for (engine::GameObject* object : engine::engine().AllObjects()) {
        if (auto* loading = object->GetComponent<PreLoading>())
            return loading;
    }
    return nullptr;
}

}  // namespace

void ScreenSettings::ResetForTests() {
    portrait = false;
    neverSleep = false;
    multiTouchEnabled = true;
    targetFrameRate = 0;
}
const engine::ResetHook kResetScreenSettings{engine::ResetStage::Game, &ScreenSettings::ResetForTests};

void Launcher::Start() {
    // What the launch stores on its first frame reaches the disk in one commit, not one each.
    engine::PlayerPrefs::Transaction oneCommit;
    GameSetting();
    preLoading = FindPreLoading();
    if (PreLoading* loading = preLoading.get())
        loading->StartProcess();
    SoundManager::GetInstance().Register(&transform());
    // Gameplay keeps its own copy of the two switches; the sound manager sits below it and cannot set them.
    GameZone::SoundEnable = SoundManager::SoundEnable;
    GameZone::VibrateEnable = SoundManager::VibrateEnable;
    OverSeasSDK::SDKManager::Start();
    PhoneVibrationsManager::GetInstance().Init();
    // Set before Init, which may call back at once: in the other order this 0.8 would overwrite
    // the final 1.0.
    SetPreLoaingProcess(TARGET_Loading);
    // The callback can come after this component is gone, so it holds a handle and checks it.
    engine::Handle<Launcher> self(this);
    GameZone::Init([self] {
        if (Launcher* launcher = self.get())
            launcher->SetPreLoaingProcess(1.0f);
    });
}

void Launcher::GameSetting() {
    ScreenSettings::portrait = true;
    ScreenSettings::neverSleep = true;
    ScreenSettings::multiTouchEnabled = false;
    ScreenSettings::targetFrameRate = kTargetFrameRate;
}

void Launcher::OnApplicationPause(bool pause) {
    OverSeasSDK::SDKManager::OnApplicationPause(pause);
}

void Launcher::SetPreLoaingProcess(float target) {
    if (PreLoading* loading = preLoading.get())
        loading->SetTargetProcess(target);
}
