/*
 * Runs the settings screen: switches for sound, vibration and music, a store button and a way back
 * home. Init takes the starting states from SoundManager, so its settings must be loaded by then.
 * A click on a switch goes through ClickSelf, which updates the icons, the stored preference,
 * SoundManager and the copies in GameZone, in that order.
 */
#include "game/screens/ui_setting.h"

#include <memory>

#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "game/gameplay/game_zone.h"
#include "game/profile/keys_helper.h"
#include "game/runtime/plexo_utils.h"
#include "game/screens/my_button.h"
#include "game/screens/ui_home.h"
#include "game/screens/url_opener.h"
#include "screen_wiring.h"

namespace {

std::unique_ptr<UISetting>& SettingSlot() {
    static std::unique_ptr<UISetting> inst;
    return inst;
}

}  // namespace

void UISettingSwitch::Init(engine::GameObject* obj, SettingSwitchType type, bool on,
                           const std::string& prefsKey) {
    if (obj) {
        // The listener keeps a pointer to this switch, so the switch must stay at the same address
        // for as long as the button can be clicked.
        if (auto* button = obj->GetComponent<MyButton>())
            button->onClick.AddListener([this] { ClickSelf(); });
    }
    offObj = PlexoUtils::GetChild("officon", obj);
    onObj = PlexoUtils::GetChild("onicon", obj);
    thisType = type;
    thisPrefsKey = prefsKey;
    isOn = on;
    // Brings the icons in line with the starting state without storing or applying anything.
    StateShow();
}

// Shows one icon and hides the other, so the two cannot appear together.
void UISettingSwitch::StateShow() {
    PlexoUtils::SetActive(offObj, !isOn);
    PlexoUtils::SetActive(onObj, isOn);
}

void UISettingSwitch::ClickSelf() {
    isOn = !isOn;
    StateShow();
    engine::PlayerPrefs::SetInt(thisPrefsKey, isOn ? 1 : 0);
    // Must come before the copies below, which read SoundManager's values and would otherwise take
    // the old state.
    SoundManager::GetInstance().SetSetting(thisType, isOn);
    // Gameplay keeps its own copy of the two switches; the sound manager sits below it and cannot set them.
    GameZone::SoundEnable = SoundManager::SoundEnable;
    GameZone::VibrateEnable = SoundManager::VibrateEnable;
}

UISetting& UISetting::Instance() {
    if (!SettingSlot())
        SettingSlot() = std::make_unique<UISetting>();
    return *SettingSlot();
}

void UISetting::ResetForTests() {
    SettingSlot().reset();
}
const engine::ResetHook kResetUISetting{engine::ResetStage::Game, &UISetting::ResetForTests};

void UISetting::Init(engine::GameObject* root) {
    thisObj = root;
    screens::OnClick("TopLeft/back", root, [] { Instance().ClickBack(); });
    soundSwitch.Init(PlexoUtils::GetChild("Top/soundbtn", root), SettingSwitchType::Sound,
                     SoundManager::SoundEnable, KeysHelper::KEY_SoundEnable);
    vibrationSwitch.Init(PlexoUtils::GetChild("Top/vibrationbtn", root), SettingSwitchType::Vibration,
                         SoundManager::VibrateEnable, KeysHelper::KEY_VibrateEnable);
    musicSwitch.Init(PlexoUtils::GetChild("Top/musicbtn", root), SettingSwitchType::Music,
                     SoundManager::MusicEnable, KeysHelper::KEY_MusicEnable);
    screens::OnClick("Top/appstarbtn", root, [] { Instance().ClickAppStars(); });
}

void UISetting::Show() {
    Visible(true);
}

void UISetting::Visible(bool visible) {
    PlexoUtils::SetActive(thisObj, visible);
}

void UISetting::ClickAppStars() {
    UrlOpener::OpenURL(GameZone::APP_STORE_URL);
}

void UISetting::ClickBack() {
    // UIHome::ClickSetting hid the home screen, so it is shown again here, with its level and
    // coins refreshed.
    UIHome::Instance().Show();
    Visible(false);
}
