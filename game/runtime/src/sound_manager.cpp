#include "game/runtime/sound_manager.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/plexo_assets.h"
#include "game/runtime/plexo_utils.h"
#include "game/runtime/resources_utils.h"

namespace {

// Preference keys of the two switches; the profile module names them too, but sits above this one.
constexpr std::string_view kKeySoundEnable = "gamesound";
constexpr std::string_view kKeyVibrateEnable = "gamevibrate";

}  // namespace

std::unique_ptr<PhoneVibrationsManager> PhoneVibrationsManager::instance;
std::unique_ptr<SoundManager> SoundManager::instance;

PhoneVibrationsManager& PhoneVibrationsManager::GetInstance() {
    if (!instance)
        instance = std::make_unique<PhoneVibrationsManager>();
    return *instance;
}

void PhoneVibrationsManager::ResetForTests() {
    instance.reset();
}

void PhoneVibrationsManager::Init() {
    engine::services::Services::Haptic().Init();
}

void PhoneVibrationsManager::TriggerLightImpact() {
    engine::services::Services::Haptic().LightImpact();
}

void PhoneVibrationsManager::TriggerMediumImpact() {
    engine::services::Services::Haptic().MediumImpact();
}

SoundManager& SoundManager::GetInstance() {
    if (!instance)
        instance = std::make_unique<SoundManager>();
    return *instance;
}

void SoundManager::ResetForTests() {
    instance.reset();
    SoundEnable = true;
    VibrateEnable = true;
}

void SoundManager::Register(engine::Transform* stageTransform) {
    stage = stageTransform ? &stageTransform->gameObject() : nullptr;
    // Anything stored other than 1 counts as off.
    SetSound(engine::PlayerPrefs::GetInt(kKeySoundEnable, 1) == 1);
    SetVibration(engine::PlayerPrefs::GetInt(kKeyVibrateEnable, 1) == 1);
}

void SoundManager::SetSound(bool enable) {
    SoundEnable = enable;
}

void SoundManager::SetVibration(bool enable) {
    VibrateEnable = enable;
}

void SoundManager::SetSetting(SettingSwitchType type, bool isOn) {
    switch (type) {
        case SettingSwitchType::Vibration:
            SetVibration(isOn);
            break;
        case SettingSwitchType::Sound:
            SetSound(isOn);
            break;
    }
}

void SoundManager::PlayBtnClick() {
    PlaySound(PlexoAssets::SOUND_BtnClick);
}

void SoundManager::PlaySound(const std::string& name) {
    if (!SoundEnable)
        return;
    std::shared_ptr<engine::AudioClip>& clip = list[name];
    if (!clip)
        clip = ResourcesUtils::GetInstance().Load<engine::AudioClip>(name);
    engine::GameObject* go = PlexoUtils::Create(name, stage);
    auto* source = go->AddComponent<engine::AudioSource>();
    source->SetClip(clip);
    source->SetLoop(false);
    source->SetVolume(1.0f);
    source->Play();
    const float length = clip ? clip->length() : 0.0f;
    engine::Handle<engine::GameObject> handle(go);
    if (CoroutineUtils* scheduler = CoroutineUtils::Instance()) {
        scheduler->Delay(length, [handle] { PlexoUtils::Destroy(handle); });
    } else {
        // Without the scheduler the object would never go away; drop it with its frame instead.
        PlexoUtils::Destroy(handle);
    }
}

void SoundManager::PlayVibration() {
    if (VibrateEnable)
        PhoneVibrationsManager::GetInstance().TriggerLightImpact();
}
