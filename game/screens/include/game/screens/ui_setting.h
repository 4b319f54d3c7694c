#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/runtime/sound_manager.h"

/// One on/off switch of the settings screen, stored under its preference key.
class UISettingSwitch {
  public:
    /// Wires the MyButton on `obj`, finds "officon" and "onicon", shows the state.
    void Init(engine::GameObject* obj, SettingSwitchType type, bool isOn, const std::string& prefsKey);
    /// Shows "officon" exactly when off and "onicon" exactly when on.
    void StateShow();
    /// Inverts the state, stores it at once and applies it to the running game.
    void ClickSelf();

    /// Shown while off.
    engine::Handle<engine::GameObject> offObj;
    /// Shown while on.
    engine::Handle<engine::GameObject> onObj;
    /// Which setting it drives.
    SettingSwitchType thisType = SettingSwitchType::Sound;
    /// Preference key written on each toggle (1 on, 0 off).
    std::string thisPrefsKey;
    /// Current state.
    bool isOn = true;
};

/// The settings screen: sound and vibration switches, store page, back.
class UISetting {
  public:
    /// The controller, created on first use.
    static UISetting& Instance();
    static void ResetForTests();

    /// Wires the buttons and builds both switches from the current flags.
    void Init(engine::GameObject* root);
    /// Shows the screen.
    void Show();
    /// Shows or hides the screen's root.
    void Visible(bool visible);

    /// Opens the store page.
    void ClickAppStars();
    /// Back to home.
    void ClickBack();

    /// The screen's root.
    engine::Handle<engine::GameObject> thisObj;
    /// The sound switch.
    UISettingSwitch soundSwitch;
    /// The vibration switch.
    UISettingSwitch vibrationSwitch;
    /// The music switch.
    UISettingSwitch musicSwitch;
};
